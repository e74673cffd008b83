// Cross scans through a simulated point source of known offset and beam, with seeded noise: the
// offsets and the width come back within their errors, a pair of scans gives the pointing
// offsets in both axes (an azimuth scan across north included), and every scan that cannot give
// an answer is refused with a reason.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <functional>
#include <random>
#include <string>

#include "analysis/cross_scan.h"
#include "analysis/cross_scan_analysis.h"
#include "analysis/map_analysis.h"
#include "analysis/on_off_analysis.h"

namespace corvane::analysis {
namespace {

constexpr double kBeam_deg = 2.5;

// A scan from -half to +half in steps, through a source `at` degrees off the scan's centre; the
// beam's power pattern is the Gaussian a dish's main lobe is close to, on a sloping baseline,
// with white noise of `noise` on a peak of 1.
CrossScan Simulated(double at_deg, double half_deg, double step_deg, double noise, unsigned seed,
                    bool withErrors = false) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise);
    CrossScan scan;
    for (double x = -half_deg; x <= half_deg + 1e-9; x += step_deg) {
        const double d = (x - at_deg) / kBeam_deg;
        scan.offset_deg.push_back(x);
        scan.power.push_back(3 + 0.02 * x + std::pow(2.0, -4 * d * d) + gauss(random));
        if (withErrors) scan.powerError.push_back(noise);
    }
    return scan;
}

TEST(CrossScan, RecoversInjectedOffsetsAndBeam) {
    struct Case {
        double at_deg;
        bool withErrors;
    };
    for (const Case c : {Case{0.3, false}, Case{-0.2, false}, Case{0.3, true}, Case{-0.2, true}}) {
        SCOPED_TRACE(testing::Message() << "offset " << c.at_deg << (c.withErrors ? " with errors" : ""));
        const CrossScanFit f = FitCrossScan(Simulated(c.at_deg, 7.5, 0.1, 0.01, 7, c.withErrors), kBeam_deg);
        EXPECT_NEAR(f.offset_deg.value, c.at_deg, kBeam_deg / 10);
        EXPECT_NEAR(f.offset_deg.value, c.at_deg, 3 * f.offset_deg.error);
        EXPECT_NEAR(f.fwhm_deg.value / kBeam_deg, 1, 0.02);
        EXPECT_NEAR(f.fwhm_deg.value, kBeam_deg, 3 * f.fwhm_deg.error);
        EXPECT_NEAR(f.peak.value, 1, 3 * f.peak.error);
        EXPECT_LT(f.offset_deg.error, 0.01);
        // White noise of the given size: chi-square per degree of freedom near 1.
        EXPECT_NEAR(f.reducedChiSquare, 1, 0.3);
        EXPECT_EQ(f.degreesOfFreedom, 151 - 5);
        ASSERT_EQ(f.residuals.size(), 151u);
        ASSERT_FALSE(f.curvePower.empty());
        EXPECT_NEAR(f.curveOffset_deg.front(), -7.5, 1e-9);
    }
}

TEST(CrossScan, SamplesInAnyOrderGiveTheSameFit) {
    CrossScan forward = Simulated(0.3, 7.5, 0.1, 0.03, 11), backward;
    for (std::size_t i = forward.power.size(); i-- > 0;) {
        backward.offset_deg.push_back(forward.offset_deg[i]);
        backward.power.push_back(forward.power[i]);
    }
    EXPECT_NEAR(FitCrossScan(backward).offset_deg.value, FitCrossScan(forward).offset_deg.value, 1e-9);
    EXPECT_NEAR(FitCrossScan(backward).residuals.front(), FitCrossScan(forward).residuals.back(), 1e-9);
}

// An azimuth scan at 40 deg elevation centred 1 deg west of north, so that its readings run
// across 360: the source 0.3 deg across and -0.2 deg in elevation from the commanded position.
TEST(CrossScan, PairGivesPointingOffsetsAcrossNorth) {
    const pointing::Position centre{359, 40};
    const double c = std::cos(40 * 0.017453292519943295);
    CrossScan az = Simulated(0.3, 7.5, 0.1, 0.03, 3);
    std::vector<double> readings;
    for (const double x : az.offset_deg) readings.push_back(std::fmod(359 + x / c, 360.0));
    az.offset_deg = CrossElevationOffsets(readings, centre);
    const CrossScan el = Simulated(-0.2, 7.5, 0.1, 0.03, 4);
    const PointingOffsets o = FitCrossScans(az, el, centre, kBeam_deg);
    EXPECT_NEAR(o.crossElevation_deg.value, 0.3, kBeam_deg / 10);
    EXPECT_NEAR(o.crossElevation_deg.value, 0.3, 3 * o.crossElevation_deg.error);
    EXPECT_NEAR(o.elevation_deg.value, -0.2, 3 * o.elevation_deg.error);
    EXPECT_NEAR(o.azimuth_deg.value, o.crossElevation_deg.value / c, 1e-12);
    EXPECT_NEAR(o.azimuthScan.fwhm_deg.value / kBeam_deg, 1, 0.02);
    EXPECT_NEAR(o.elevationScan.fwhm_deg.value / kBeam_deg, 1, 0.02);
}

// Noise alone on the baseline, no source.
CrossScan NoiseOnly(unsigned seed) {
    CrossScan scan = Simulated(0, 7.5, 0.1, 0.03, seed);
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, 0.03);
    for (double& p : scan.power) p = 3 + gauss(random);
    return scan;
}

TEST(CrossScan, RefusesScansThatCannotGiveAnOffset) {
    CrossScan flat = Simulated(0, 7.5, 0.1, 0.03, 5);
    for (double& p : flat.power) p = 3;  // a load, or the receiver off: no noise at all
    CrossScan tooFew = Simulated(0, 1.5, 1.0, 0.01, 6);
    CrossScan notNumber = Simulated(0, 7.5, 0.1, 0.03, 8);
    notNumber.power[20] = NAN;
    CrossScan badError = Simulated(0, 7.5, 0.1, 0.03, 8, true);
    badError.powerError[3] = 0;
    struct Case {
        const char* name;
        CrossScan scan;
        double expected_deg;
        const char* reason;
    };
    const Case cases[] = {
        {"white noise only", NoiseOnly(5), 0, "no peak"},
        {"white noise only, another seed", NoiseOnly(12), 0, "no peak"},
        {"a flat scan", flat, 0, "no peak"},
        {"peak at the scan's end", Simulated(6.8, 7.5, 0.1, 0.03, 9), 0, "edge"},
        {"peak under a beam from the end", Simulated(5.8, 7.5, 0.1, 0.03, 9), 0, "edge"},
        {"four points", tooFew, 0, "at least 6"},
        {"a beam half the one expected", Simulated(0, 7.5, 0.1, 0.03, 10), 2 * kBeam_deg, "wide"},
        {"a reading that is not a number", notNumber, 0, "number"},
        {"an error of zero", badError, 0, "positive"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            const CrossScanFit f = FitCrossScan(c.scan, c.expected_deg);
            ADD_FAILURE() << "fitted an offset of " << f.offset_deg.value << " +- " << f.offset_deg.error;
        } catch (const FitError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
}

TEST(CrossScan, PairNamesTheScanRefused) {
    const CrossScan good = Simulated(0.3, 7.5, 0.1, 0.03, 3), edge = Simulated(7, 7.5, 0.1, 0.03, 3);
    try {
        FitCrossScans(good, edge, {100, 30}, kBeam_deg);
        ADD_FAILURE() << "fitted a scan whose peak lies at its edge";
    } catch (const FitError& e) {
        EXPECT_EQ(std::string(e.what()).rfind("Elevation scan:", 0), 0u) << e.what();
    }
    EXPECT_THROW(FitCrossScans(good, good, {100, 89.5}, kBeam_deg), FitError);
}

}  // namespace
}  // namespace corvane::analysis

namespace corvane::analysis {
namespace {

// A pointed run's recordings are read together only when they are of one run: another run's
// pointing recording, or one without a run, is refused naming both, for a cross scan, a map and
// an on/off run.
TEST(PointedRecordings, AnotherRunsPointingIsRefused) {
    PowerRecording power;
    power.header["run"] = "aaaa";
    for (const char* other : {"bbbb", ""}) {
        PointingRecording pointing;
        pointing.run = other;
        for (const auto& analyse : {std::function<void()>([&] { AnalyseCrossScan(power, pointing, 2.5); }),
                                    std::function<void()>([&] { AnalyseMap(power, pointing, 2.5); }),
                                    std::function<void()>([&] { AnalyseOnOff(power, pointing); })}) {
            try {
                analyse();
                ADD_FAILURE() << "another run's pointing was read";
            } catch (const AnalysisError& e) {
                EXPECT_NE(e.Message().find("the power recording of run aaaa"), std::string::npos) << e.Message();
            }
        }
    }
}

// A pointing recording reads back as written, the beam's RA/Dec and l/b with it (or NaN where
// they could not be computed), and one written before those columns reads without them.
TEST(PointedRecordings, ReadBackWithAndWithoutTheBeamsPlace) {
    const std::string folder = testing::TempDir();
    const std::string path = folder + "/roundtrip-pointing.csv";
    std::remove(path.c_str());
    {
        PointingRecorder recorder(path, "test", "r9", {{"target", "Cas A"}, {"mode", "track"}});
        recorder.Write({1781000000.25, 12.5, 30.25, 12.5, 30.2, 12.4, 30.2, "track", 350.85, 58.815, 111.74, -2.13});
        recorder.Write({1781000000.5, 12.6, 30.25, 12.5, 30.2, 12.4, 30.2, "track"});
    }
    const PointingRecording back = ReadPointingRecording(path);
    ASSERT_EQ(back.rows.size(), 2u);
    EXPECT_EQ(back.run, "r9");
    EXPECT_NEAR(back.rows[0].ra_deg, 350.85, 1e-4);
    EXPECT_NEAR(back.rows[0].b_deg, -2.13, 1e-4);
    EXPECT_TRUE(std::isnan(back.rows[1].dec_deg));
    const std::string old = folder + "/old-pointing.csv";
    {
        std::FILE* f = std::fopen(old.c_str(), "w");
        std::fputs(
            "# Corvane pointing recording (earlier)\n# run: r8\n"
            "utc,az_deg,el_deg,az_commanded_deg,el_commanded_deg,source_az_deg,source_el_deg,mark\n"
            "2026-06-09T10:13:20.000Z,1,2,3,4,5,6,track\n",
            f);
        std::fclose(f);
    }
    const PointingRecording earlier = ReadPointingRecording(old);
    ASSERT_EQ(earlier.rows.size(), 1u);
    EXPECT_EQ(earlier.rows[0].el_deg, 2);
    EXPECT_TRUE(std::isnan(earlier.rows[0].ra_deg));
    std::remove(path.c_str());
    std::remove(old.c_str());
}

}  // namespace
}  // namespace corvane::analysis
