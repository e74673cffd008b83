// Replays of recordings made elsewhere: captures at several centres, and recordings that do not
// say their centre or when they were made. The metadata is written here as SigMF has it, the
// samples are generated noise of a known level per capture.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>

#include "analysis/channel_averages.h"
#include "analysis/power_recording.h"
#include "analysis/utc_time.h"
#include "loopback.h"
#include "measure/measure_error.h"
#include "measure/radiometer_texts.h"
#include "measure/run_texts.h"
#include "measure/sigmf_source.h"

namespace corvane::measure {
namespace {

using testing::AllIntegrations;
using testing::RunToEnd;
using testing::TemporaryFolder;

constexpr double kRate = 250e3;
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// ci8 samples of Gaussian noise, `samples` of each RMS in turn.
void WriteNoise(const std::string& path, const std::vector<std::pair<std::size_t, double>>& pieces) {
    std::ofstream data(path, std::ios::binary);
    std::mt19937 random(7);
    for (const auto& [samples, rms] : pieces) {
        std::normal_distribution<double> noise(0, rms);
        for (std::size_t k = 0; k < 2 * samples; ++k)
            data.put(static_cast<char>(static_cast<std::int8_t>(std::clamp(std::lround(noise(random)), -127L, 127L))));
    }
}

std::string Meta(const std::string& captures) {
    return R"({"global": {"core:datatype": "ci8", "core:sample_rate": 250000, "core:version": "1.0.0"},
               "captures": [)" +
           captures + "]}";
}

std::string Text(const std::string& path) {
    std::ifstream in(path);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

RunSettings Replay(const TemporaryFolder& folder, double tau_s) {
    RunSettings r;
    r.tau_s = tau_s;
    r.channels = 256;
    r.spectrum_s = 0.25;
    r.recording.folder = (folder.Path() / "out").string();
    return r;
}

// Each capture's read says whether its centre is another, the centre a capture leaves out being
// the one given, or else unknown.
TEST(SigmfReplay, EachCaptureSaysItsCentreFromItsFirstSample) {
    TemporaryFolder folder;
    const std::string base = (folder.Path() / "sweep").string();
    std::ofstream(base + ".sigmf-meta") << Meta(R"({"core:sample_start": 0, "core:frequency": 1420e6},
        {"core:sample_start": 100}, {"core:sample_start": 250, "core:frequency": 1421e6},
        {"core:sample_start": 300, "core:frequency": 1421e6})");
    WriteNoise(base + ".sigmf-data", {{400, 10}});
    const struct {
        double given_Hz;
        double centres[3];  // of captures 2, 3 and 4 as read
        bool retuned[3];
    } cases[] = {
        {kNaN, {kNaN, 1421e6, 1421e6}, {true, true, false}},
        {1419e6, {1419e6, 1421e6, 1421e6}, {true, true, false}},
        {1420e6, {1420e6, 1421e6, 1421e6}, {false, true, false}},  // the same centre goes on
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.given_Hz);
        SigmfSource source(base, ReplayGiven{c.given_Hz, kNaN});
        EXPECT_EQ(source.Centre_Hz(), 1420e6);  // the recording's own stands
        source.Start(SourceSettings{});
        std::array<Sample, 4096> out;
        const ReadResult first = source.Read(out);
        EXPECT_EQ(first.count, 100u);
        EXPECT_FALSE(first.retuned);
        for (int k = 0; k < 3; ++k) {
            const ReadResult r = source.Read(out);
            EXPECT_EQ(r.retuned, c.retuned[k]) << k;
            if (std::isnan(c.centres[k]))
                EXPECT_TRUE(std::isnan(r.centre_Hz)) << k;
            else
                EXPECT_EQ(r.centre_Hz, c.centres[k]) << k;
            EXPECT_EQ(r.lostBefore, 0u);  // no times: nothing is known to be missing
        }
        EXPECT_TRUE(source.AtEnd());
    }
}

// Two captures at two centres of noise at two levels: every integration and every spectrum lies
// within one capture (one that straddled would read between the levels), the spectra are written
// under each centre's channels, and the power rows say where the centre changes.
TEST(SigmfReplay, TwoCapturesAreTwoTuningsWithNoIntegrationAcrossTheChange) {
    TemporaryFolder folder;
    const std::string base = (folder.Path() / "two").string();
    constexpr std::uint64_t kBoundary = 300000;  // not a whole number of integrations or spectra
    std::ofstream(base + ".sigmf-meta") << Meta(
        R"({"core:sample_start": 0, "core:frequency": 1420000000, "core:datetime": "2026-12-13T21:00:00Z"},
           {"core:sample_start": 300000, "core:frequency": 1421000000, "core:datetime": "2026-12-13T21:00:01.2Z"})");
    WriteNoise(base + ".sigmf-data", {{kBoundary, 4}, {250000, 16}});
    RadiometerRun run([base] { return std::make_unique<SigmfSource>(base); }, Replay(folder, 0.07));
    const auto snapshot = RunToEnd(run);
    ASSERT_EQ(snapshot->status.state, RunState::kFinished) << snapshot->status.message;
    EXPECT_EQ(snapshot->status.samplesLost, 0u);
    EXPECT_EQ(snapshot->status.centre_Hz, 1421e6);
    EXPECT_EQ(snapshot->frequencies_Hz->front(), 1421e6 - kRate / 2);

    const double level[2] = {2 * (16 + 1.0 / 12), 2 * (256 + 1.0 / 12)};
    const auto integrations = AllIntegrations(*snapshot);
    ASSERT_GT(integrations.size(), 30u);
    std::uint64_t counted = 0;
    for (const Integration& i : integrations) {
        SCOPED_TRACE(i.firstIndex);
        const bool second = i.firstIndex >= kBoundary;
        EXPECT_TRUE(second || i.firstIndex + i.samples <= kBoundary);
        EXPECT_NEAR(i.power / level[second], 1.0, 0.1);
        counted += i.samples;
    }
    // The part before the change is a row of its own, not lost; the end of the recording drops
    // the integration it cuts short, as ever.
    EXPECT_EQ(counted, kBoundary + 250000 / 17500 * 17500);

    const std::string powerText = Text(snapshot->status.recordingPath);
    EXPECT_NE(powerText.find("\n# centre_Hz: 1421000000\n2026-12-13T21:00:01.2"), std::string::npos) << powerText;
    std::istringstream spectra(Text(analysis::SpectraPathOf(snapshot->status.recordingPath)));
    std::string line;
    int centre = -1, rows[2] = {0, 0};
    while (std::getline(spectra, line)) {
        if (line.rfind("# frequency_Hz,", 0) == 0) {
            ++centre;
            EXPECT_EQ(line.substr(15, line.find(',', 15) - 15), centre == 0 ? "1419875000.0" : "1420875000.0");
        } else if (line[0] != '#' && line.rfind("utc,", 0) != 0) {
            ASSERT_GE(centre, 0);
            ++rows[centre];
            double sum = 0;
            int n = 0;
            std::istringstream fields(line);
            std::string field;
            for (int k = 0; std::getline(fields, field, ','); ++k)
                if (k >= 3) sum += std::stod(field), ++n;
            EXPECT_NEAR(sum / n / level[centre], 1.0, 0.1) << line.substr(0, 40);
        }
    }
    EXPECT_EQ(centre, 1);
    EXPECT_EQ(rows[0], 5);  // four whole spectra and the rest of the capture's
    EXPECT_EQ(rows[1], 4);
    // The line's average is of the first centre's spectra alone.
    const analysis::AveragedSpectrum averaged =
        analysis::ReadSpectraRecording(analysis::SpectraPathOf(snapshot->status.recordingPath));
    EXPECT_EQ(averaged.spectra, 5u);
    EXPECT_EQ(averaged.otherCentreSpectra, 4u);
}

// A recording that does not say when it was made, or at what centre, is replayed all the same:
// the files say what is not known and are named after the recording, the status says it, and
// what is given stands in for it (a start given stands over the recording's own).
TEST(SigmfReplay, AMissingStartOrCentreIsSaidAndWhatIsGivenStandsIn) {
    const double start = *analysis::ParseUtc("2026-12-13T21:00:00Z");
    const struct {
        const char* what;
        std::string capture;
        ReplayGiven given;
        const char* file;  // the power recording's name
        const char* centreLine;
        const char* startLine;
    } cases[] = {
        {"nothing said, nothing given",
         R"({"core:sample_start": 0})",
         {},
         "night-replay-power.csv",
         "# centre_Hz: unknown",
         "# start_utc: unknown"},
        {"nothing said, both given",
         R"({"core:sample_start": 0})",
         {1420.5e6, start},
         "20261213T210000Z-power.csv",
         "# centre_Hz: 1420500000\n",
         "# start_utc: 2026-12-13T21:00:00.000000Z\n"},
        {"both said, both given",
         R"({"core:sample_start": 0, "core:frequency": 1e9, "core:datetime": "2020-01-01T00:00:00Z"})",
         {1420.5e6, start},
         "20261213T210000Z-power.csv",
         "# centre_Hz: 1000000000\n",
         "# start_utc: 2026-12-13T21:00:00.000000Z\n"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        TemporaryFolder folder;
        const std::string base = (folder.Path() / "night").string();
        std::ofstream(base + ".sigmf-meta") << Meta(c.capture);
        WriteNoise(base + ".sigmf-data", {{100000, 8}});
        RunSettings settings = Replay(folder, 0.05);
        settings.recording.raw = true;
        RadiometerRun run([base, given = c.given] { return std::make_unique<SigmfSource>(base, given); }, settings);
        const auto snapshot = RunToEnd(run);
        ASSERT_EQ(snapshot->status.state, RunState::kFinished) << snapshot->status.message;
        const std::string& path = snapshot->status.recordingPath;
        EXPECT_EQ(std::filesystem::path(path).filename(), c.file);
        const std::string power = Text(path);
        EXPECT_NE(power.find(c.centreLine), std::string::npos) << power.substr(0, 900);
        EXPECT_NE(power.find(c.startLine), std::string::npos) << power.substr(0, 900);

        const bool utcKnown = std::isfinite(snapshot->status.startUtc_s);
        const bool centreKnown = std::isfinite(snapshot->status.centre_Hz);
        EXPECT_EQ(utcKnown, !std::isnan(c.given.startUtc_s));
        EXPECT_EQ(snapshot->centreKnown, centreKnown);
        EXPECT_EQ(snapshot->velocities_kms != nullptr, centreKnown);
        EXPECT_EQ(snapshot->frequencies_Hz->front(), (centreKnown ? snapshot->status.centre_Hz : 0.0) - kRate / 2);
        const std::string status = StatusText(snapshot->status);
        EXPECT_EQ(status.find("UTC unknown") != std::string::npos, !utcKnown) << status;
        EXPECT_EQ(status.find("centre frequency unknown") != std::string::npos, !centreKnown) << status;
        EXPECT_EQ(AllIntegrations(*snapshot).size(), 8u);

        // The analysis reads what it can and says what is missing for the rest.
        const auto refusal = [](const auto& read) -> std::string {
            try {
                read();
            } catch (const analysis::AnalysisError& e) {
                return e.Message();
            }
            return "";
        };
        EXPECT_EQ(refusal([&] { analysis::ReadPowerRecording(path); }).find("has no UTC times") != std::string::npos,
                  !utcKnown);
        EXPECT_EQ(refusal([&] { analysis::ReadSpectraRecording(analysis::SpectraPathOf(path)); }).empty(),
                  utcKnown && centreKnown);

        // Its raw recording leaves out what it does not know, and replays to the same rows.
        const std::string raw = path.substr(0, path.size() - 10) + ".sigmf-meta";
        const SigmfMeta meta = ParseSigmfMeta(Text(raw));
        EXPECT_EQ(meta.captures.front().frequency_Hz.has_value(), centreKnown);
        EXPECT_EQ(meta.captures.front().utc_s.has_value(), utcKnown);
    }
}

// A replay is told the centre only where its recording gives none: the Radiometer's centre text,
// when given, stands in; left empty, the centre stays unknown rather than the main window's.
TEST(SigmfReplay, TheCentreGivenForAReplayIsOnlyTheOneTyped) {
    for (const auto& [typed, given] : {std::pair{std::string(""), kNaN}, std::pair{std::string("1420.5"), 1420.5e6}}) {
        ToolTexts texts{
            {"radiometer.source", kRecording}, {"radiometer.recording", "x.sigmf-meta"}, {"radiometer.centre", typed}};
        std::vector<TextProblem> problems;
        const RadiometerPlan plan = RadiometerOf(texts, "1420.405751768", 0, problems);
        EXPECT_TRUE(problems.empty());
        if (std::isnan(given))
            EXPECT_TRUE(std::isnan(plan.given.centre_Hz));
        else
            EXPECT_EQ(plan.given.centre_Hz, given);
    }
}

}  // namespace
}  // namespace corvane::measure
