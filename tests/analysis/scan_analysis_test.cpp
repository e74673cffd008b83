// A recording analysed for what is in it: a drift scan only where a bump of the predicted beam's
// width stands clear of the loads, the calibration a result of its own, and the words beside a
// measurement only as strong as its numbers.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/recording_analysis.h"

namespace corvane::analysis {
namespace {

// A 5 deg beam at 1420 MHz: an equatorial source drifts through it in 5 deg at 15.041 deg an
// hour of sidereal rate, 1196.7 s.
constexpr double kDrift_s = 5.0 / (15 * 1.00273781191135448) * 3600;
constexpr double kFourLn2 = 2.772588722239781;

CalculationFigures Station() {
    CalculationFigures f;
    f.inputs.F0 = 1420;
    f.inputs.Eff = 50;
    f.inputs.DetBW = 2;
    f.inputs.IntTime = 1;
    f.inputs.NumRecords = 1;
    f.antenna.HPBW = 5;
    f.antenna.Aeff = 4;
    f.antenna.Tsys = 100;
    return f;
}

// 4800 s read every 2 s on a baseline of 1000 that rises 0.01 % an hour, with 0.2 % of noise:
// a bump of `peak` times the baseline, a gain step after `step_s`, a hot load at twice the
// baseline and a cold load at it.
struct Sky {
    double peak = 0, fwhm_s = kDrift_s, centre_s = 2400;
    double step_s = 1e9, stepRatio = 1;
    TimeInterval hot{}, cold{};
    double late_s = 0;  // how much later than the scan's transit the recording starts
    double every_s = 2;
};

PowerRecording Recorded(const Sky& sky) {
    PowerRecording r;
    // 2026-12-12T00:58:00Z: the bump at 2400 s is the transit of the catalogue's "Scan".
    r.startUtc_s = 1797037080 + sky.late_s;
    std::mt19937 random(5);
    std::normal_distribution<double> noise(0, 0.002);
    for (double t = 0; t < 4800; t += sky.every_s) {
        const double u = (t - sky.centre_s) / sky.fwhm_s;
        const bool load = sky.hot.Holds(t) || sky.cold.Holds(t);  // in front of the feed, hiding the sky's bump
        double p = 1000 * (1 + 1e-4 * t / 3600 + (load ? 0 : sky.peak * std::exp(-kFourLn2 * u * u)) + noise(random));
        if (t >= sky.step_s) p *= sky.stepRatio;
        if (sky.hot.Holds(t)) p *= 2;
        r.readings.push_back({r.startUtc_s + t, t, p, 10, 0});
    }
    return r;
}

ToolTexts Texts(const Sky& sky) {
    ToolTexts texts{{"planner.date", "2026-12-12"},
                    {"planner.latitude", "40"},
                    {"planner.longitude", "-105"},
                    {"planner.user", "Scan,1000,1420,-0.7,0,0,0"},
                    {"radiometer.scanSource", "Scan"}};
    if (sky.hot.to_s > 0) {
        const auto interval = [](TimeInterval i) {
            return std::to_string(int(i.from_s)) + "-" + std::to_string(int(i.to_s));
        };
        texts["radiometer.hot"] = interval(sky.hot);
        texts["radiometer.cold"] = interval(sky.cold);
        texts["radiometer.tHot"] = "290";
        texts["radiometer.tCold"] = "10";
    }
    return texts;
}

RecordingAnalysis Analysed(const Sky& sky) {
    std::vector<TextProblem> problems;
    const auto a = AnalyseRecording(Recorded(sky), nullptr, Texts(sky), Station(), problems);
    EXPECT_TRUE(problems.empty()) << problems.front().key << ": " << problems.front().message;
    if (!a) throw AnalysisError("not analysed");
    return *a;
}

const Comparison& Row(const RecordingAnalysis& a, const std::string& name) {
    for (const Comparison& c : a.rows)
        if (c.name == name) return c;
    throw AnalysisError("no row " + name);
}

// A bump 1.2 times the predicted drift wide and 5 % high comes back as that width and height
// within three of its standard errors, and as a beam of 6 deg; the loads are left out of the fit.
TEST(ScanAnalysis, AKnownBumpIsReportedWithinItsErrors) {
    const RecordingAnalysis a = Analysed({.peak = 0.05, .fwhm_s = 1.2 * kDrift_s, .hot = {0, 200}, .cold = {200, 400}});
    ASSERT_TRUE(a.scan) << a.noScan;
    const DriftScanFit& f = a.scan->fit;
    EXPECT_NEAR(f.fwhm_s, 1.2 * kDrift_s, 3 * f.fwhmError_s);
    EXPECT_NEAR(f.centre_s, 2400, 3 * f.centreError_s);
    const double baseline = f.baseline + f.slope * f.centre_s;
    EXPECT_NEAR(f.peak / baseline, 0.05, 3 * f.peakError / baseline);
    EXPECT_LT(f.chance, kBumpChance);
    EXPECT_NEAR(a.scan->predictedFwhm_s, kDrift_s, 0.01 * kDrift_s);
    EXPECT_GE(a.fitted.front().elapsed_s, 400);  // neither load in the fit
    const Comparison& hpbw = Row(a, "hpbw");
    EXPECT_NEAR(*hpbw.measured, 6, 3 * *hpbw.uncertainty);
    EXPECT_NEAR(*Row(a, "y").measured, 2, 3 * *Row(a, "y").uncertainty);
}

// Read 40 times as often, 96,000 readings are fitted as means of consecutive ones: the bump
// comes back within its errors, and they are the readings' own (smaller by the square root of 40
// than every 2 s), the loads still left out.
TEST(ScanAnalysis, ALongRecordingIsFittedOnMeansWithTheReadingsErrors) {
    const Sky every2s{.peak = 0.05, .fwhm_s = 1.2 * kDrift_s, .hot = {0, 200}, .cold = {200, 400}};
    Sky every50ms = every2s;
    every50ms.every_s = 0.05;
    const RecordingAnalysis coarse = Analysed(every2s), fine = Analysed(every50ms);
    ASSERT_TRUE(coarse.scan && fine.scan) << fine.noScan;
    const DriftScanFit& f = fine.scan->fit;
    EXPECT_LE(fine.fitted.size(), kMostFitted);
    EXPECT_GE(fine.fitted.front().elapsed_s, 400);
    EXPECT_NEAR(f.fwhm_s, 1.2 * kDrift_s, 3 * f.fwhmError_s);
    EXPECT_NEAR(f.centre_s, 2400, 3 * f.centreError_s);
    for (const auto& [a, b] : {std::pair{coarse.scan->fit.fwhmError_s, f.fwhmError_s},
                               std::pair{coarse.scan->fit.centreError_s, f.centreError_s},
                               std::pair{coarse.scan->fit.peakError, f.peakError}})
        EXPECT_NEAR(a / b, std::sqrt(40.0), 0.2 * std::sqrt(40.0));
}

// Recordings with no drift scan in them: a calibration alone, a gain step, a bump too narrow or
// too broad for the beam, and a bump against a load. Each says why there is none and keeps its
// calibration: Y = 2 between loads of 290 K and 10 K is a receiver of 270 K.
TEST(ScanAnalysis, ARecordingWithoutAScanKeepsItsCalibration) {
    const TimeInterval hot{0, 200}, cold{200, 400};
    const struct {
        const char* what;
        Sky sky;
        const char* why;
    } cases[] = {
        {"the loads and the sky", {.hot = hot, .cold = cold}, "no bump"},
        {"a gain step", {.step_s = 2400, .stepRatio = 1.05, .hot = hot, .cold = cold}, ""},
        {"a narrow bump", {.peak = 0.05, .fwhm_s = 0.3 * kDrift_s, .hot = hot, .cold = cold}, "times the drift"},
        {"a broad bump", {.peak = 0.05, .fwhm_s = 2.5 * kDrift_s, .hot = hot, .cold = cold}, ""},
        {"a bump at a load", {.peak = 0.05, .hot = {1900, 2000}, .cold = {2000, 2100}}, "load's interval"},
        {"a bump far from the source's transit",
         {.peak = 0.05, .hot = hot, .cold = cold, .late_s = 3 * 3600},
         "after the transit of Scan"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const RecordingAnalysis a = Analysed(c.sky);
        EXPECT_FALSE(a.scan);
        EXPECT_EQ(a.noScan.rfind("No drift scan in this recording: ", 0), 0u) << a.noScan;
        EXPECT_NE(a.noScan.find(c.why), std::string::npos) << a.noScan;
        ASSERT_FALSE(a.notes.empty());
        EXPECT_EQ(a.notes.front(), a.noScan);
        ASSERT_EQ(a.rows.size(), 3u);
        const Comparison& receiver = Row(a, "receiver");
        EXPECT_NEAR(*receiver.measured, 270, 3 * *receiver.uncertainty);
        EXPECT_NEAR(*Row(a, "tsys_cold").measured, *receiver.measured + 10, 1e-9);
    }
}

// Without a calibration or a line there is nothing to report, and that is the error.
TEST(ScanAnalysis, ARecordingWithNothingInItIsAnError) {
    try {
        Analysed({.step_s = 2400, .stepRatio = 1.05});
        ADD_FAILURE() << "a gain step was analysed";
    } catch (const AnalysisError& e) {
        EXPECT_EQ(e.Message().rfind("No drift scan in this recording: ", 0), 0u) << e.Message();
    }
}

// The words beside a measurement of 100 against a prediction of 100 +- 3: agreement within two
// combined standard errors (here 5), a marginal difference to three, beyond it the meaning of
// its side; a width measured no better than its own size says nothing of the prediction.
TEST(ScanAnalysis, WordsMatchTheNumbers) {
    const struct {
        double measured, uncertainty;
        bool magnitude;
        const char* says;
    } cases[] = {
        {109.9, 4, true, "Measurement and prediction agree."},
        {90.1, 4, true, "Measurement and prediction agree."},
        {112, 4, true, "Marginal: 2.4 combined standard errors above"},
        {87, 4, true, "Marginal: 2.6 combined standard errors below"},
        {116, 4, true, "More (3.2 combined standard errors above)"},
        {80, 4, true, "Less (4.0 combined standard errors below)"},
        {3, 4, true, "Not measured well enough"},
        {3, 4, false, "Less ("},  // an offset, not a magnitude: small values are measured too
    };
    for (const auto& c : cases)
        EXPECT_EQ(AgreementText(c.measured, c.uncertainty, 100, 3, "More", "Less", c.magnitude).rfind(c.says, 0), 0u)
            << c.measured << ": " << AgreementText(c.measured, c.uncertainty, 100, 3, "More", "Less", c.magnitude);
}

// Spectra are read only beside the power recording of their own run; recordings from before
// runs were named are taken as they are.
TEST(RecordingAnalysis, AnotherRunsSpectraAreRefused) {
    Sky sky;
    PowerRecording recording = Recorded(sky);
    recording.header["run"] = "0123456789abcdef";
    AveragedSpectrum spectra;
    spectra.frequency_Hz = {1420e6, 1420.001e6};
    spectra.power = {1, 1};
    spectra.spectra = 1;
    std::vector<TextProblem> problems;
    for (const std::string run : {"0123456789abcdef", ""}) try {
            spectra.run = run;
            AnalyseRecording(recording, &spectra, Texts(sky), Station(), problems);
        } catch (const AnalysisError& e) {
            EXPECT_EQ(e.Message().find("another run"), std::string::npos) << e.Message();
        }
    spectra.run = "fedcba9876543210";
    try {
        AnalyseRecording(recording, &spectra, Texts(sky), Station(), problems);
        ADD_FAILURE() << "another run's spectra were read";
    } catch (const AnalysisError& e) {
        EXPECT_NE(e.Message().find("The spectra are of another run (fedcba9876543210)"), std::string::npos)
            << e.Message();
    }
}

}  // namespace
}  // namespace corvane::analysis
