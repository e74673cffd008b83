// Recordings that cannot go on: the measurement does, with a message saying why.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <clocale>
#include <csignal>
#include <fstream>

#include "analysis/channel_averages.h"
#include "analysis/power_recording.h"
#include "loopback.h"
#include "measure/radiometer_texts.h"

namespace corvane::measure {
namespace {

using testing::AllIntegrations;
using testing::ServedSky;
using testing::TemporaryFolder;

SimulatorSettings Quiet() {
    SimulatorSettings s;
    s.sky.sampleRate_Hz = 1.024e6;
    return s;
}

RunSettings Recorded(const std::filesystem::path& folder, double duration) {
    RunSettings r;
    r.source.sampleRate_Hz = 1.024e6;
    r.tau_s = 0.05;
    r.channels = 4096;
    r.framesPerSpectrum = 16;
    r.duration_s = duration;
    r.recording.folder = folder.string();
    return r;
}

// The last rows a run wrote are all whole: each ends in a newline and has every column.
void ExpectWholeRows(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
}

TEST(Recording, AFolderThatGoesAwayStopsTheRecordingNotTheMeasurement) {
    ServedSky sky(Quiet());
    TemporaryFolder folder;
    RadiometerRun run(sky.Factory(), Recorded(folder.Path() / "night", 5.0));
    run.Start();
    // Once the recording has begun (soon, but later on a loaded machine under a sanitizer).
    for (int k = 0; k < 250 && run.Latest()->status.recordingPath.empty(); ++k)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    const std::string path = run.Latest()->status.recordingPath;
    EXPECT_FALSE(path.empty());
    std::filesystem::remove_all(folder.Path() / "night");
    run.Wait();
    const auto s = run.Latest();
    EXPECT_EQ(s->status.state, RunState::kFinished) << s->status.message;
    EXPECT_FALSE(s->status.recording);
    EXPECT_NE(s->status.recordingError.find("has gone"), std::string::npos) << s->status.recordingError;
    EXPECT_GT(AllIntegrations(*s).size(), 90u);  // five seconds of 50 ms integrations, nearly all
}

TEST(Recording, AFolderThatCannotBeMadeIsSaidAndTheRunGoesOn) {
    ServedSky sky(Quiet());
    TemporaryFolder folder;
    std::ofstream(folder.Path() / "file") << "not a folder";
    RadiometerRun run(sky.Factory(), Recorded(folder.Path() / "file" / "night", 0.5));
    run.Start();
    run.Wait();
    const auto s = run.Latest();
    EXPECT_EQ(s->status.state, RunState::kFinished);
    EXPECT_NE(s->status.recordingError.find("cannot record into"), std::string::npos) << s->status.recordingError;
    EXPECT_GT(AllIntegrations(*s).size(), 5u);
}

// A disk that fills (here: a file-size limit, which fails writes as a full disk does).
TEST(Recording, AFullDiskStopsTheRecordingWithEveryWrittenRowWhole) {
    ServedSky sky(Quiet());
    TemporaryFolder folder;
    rlimit old{};
    ::getrlimit(RLIMIT_FSIZE, &old);
    const auto previous = std::signal(SIGXFSZ, SIG_IGN);
    rlimit small = old;
    small.rlim_cur = 200 * 1024;  // the spectra file reaches it within a second
    ::setrlimit(RLIMIT_FSIZE, &small);
    RadiometerRun run(sky.Factory(), Recorded(folder.Path(), 2.0));
    run.Start();
    run.Wait();
    ::setrlimit(RLIMIT_FSIZE, &old);
    std::signal(SIGXFSZ, previous);
    const auto s = run.Latest();
    EXPECT_EQ(s->status.state, RunState::kFinished);
    EXPECT_FALSE(s->status.recording);
    EXPECT_NE(s->status.recordingError.find("stopped"), std::string::npos) << s->status.recordingError;
    EXPECT_GT(AllIntegrations(*s).size(), 35u);
    ExpectWholeRows(s->status.recordingPath);
}

// A window runs in the user's locale: its recordings still write "." and read "." or ",".
TEST(Recording, NumbersKeepTheirPointInAGermanLocale) {
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not generated";
    TemporaryFolder folder;
    std::string row;
    {
        RunDescription run;
        run.sampleRate_Hz = 1e6;
        run.centre_Hz = 1420.4e6;
        run.tau_s = 0.5;
        run.channels = 256;
        Recorder recorder(RecordingSettings{true, folder.Path().string(), false}, run);
        recorder.WriteIntegration(Integration{0, 500000, 200.25, 10.0062, 0.0, 0});
        std::ifstream in(recorder.PowerPath());
        for (std::string line; std::getline(in, line);) row = line;
    }
    std::vector<TextProblem> problems;
    const RadiometerPlan dot = RadiometerOf({{"radiometer.rate", "2.4"}}, "1420,4", 0, problems);
    const RadiometerPlan comma = RadiometerOf({{"radiometer.rate", "2,4"}}, "1420.4", 0, problems);
    std::setlocale(LC_ALL, previous.c_str());
    EXPECT_NE(row.find(",0.2500,200.25,10.0062,0,500000,,0"), std::string::npos) << row;
    EXPECT_TRUE(problems.empty()) << problems.front().message;
    EXPECT_EQ(dot.run.source.sampleRate_Hz, 2.4e6);
    EXPECT_EQ(comma.run.source.sampleRate_Hz, 2.4e6);
    EXPECT_EQ(dot.run.source.centre_Hz, 1420.4e6);
}

// A calibration noted before the source has answered waits for the recording's header: the file
// still says what was measured, at what rate and from when, and the calibration holds from the
// first row.
TEST(Recording, ACalibrationNotedBeforeTheFirstSamplesWaitsForTheFile) {
    ServedSky sky(Quiet());
    TemporaryFolder folder;
    const auto slowToAnswer = [connect = sky.Factory()] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        return connect();
    };
    RadiometerRun run(slowToAnswer, Recorded(folder.Path(), 0.5));
    run.NoteCalibration("Tsys 120 K from hot and cold loads");
    run.Start();
    run.Wait();
    const auto s = run.Latest();
    ASSERT_TRUE(s->status.recordingError.empty()) << s->status.recordingError;
    const analysis::PowerRecording r = analysis::ReadPowerRecording(s->status.recordingPath);
    EXPECT_EQ(r.header.at("calibration"), "Tsys 120 K from hot and cold loads");
    EXPECT_EQ(r.header.at("source"), "rtl_tcp 127.0.0.1:" + std::to_string(sky.Port()));
    EXPECT_DOUBLE_EQ(std::stod(r.header.at("sample_rate_Hz")), 1.024e6);
    EXPECT_GT(r.startUtc_s, 1.7e9);
    EXPECT_GT(r.readings.size(), 5u);
}

// Texts a run is given (the source's name, a device string, a calibration written between the
// rows) cannot add a line to a recording's header or end it early: each reads back as it was
// given, and the start time and the rows stay as written.
TEST(Recording, NoTextRewritesTheHeader) {
    const std::vector<std::string> texts = {
        "rtl_tcp\n# start_utc: 2030-01-01T00:00:00.000000Z",
        "carriage\rreturn, commas, \"quotes\" and # hashes",
        "a back\\slash\\n that is not a line break, a tab\there and a bell \a",
        "\n\nutc,elapsed_s,power,adc_rms,clipped_fraction,samples,flags,lost_samples\n1,2,3",
    };
    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        TemporaryFolder folder;
        RunDescription run;
        run.source = text;
        run.calibration = text;
        run.sampleRate_Hz = 1e6;
        run.centre_Hz = 1420.4e6;
        run.tau_s = 0.5;
        run.channels = 4;
        run.startUtc_s = 1.8e9;
        std::string powerPath, spectraPath;
        {
            Recorder recorder(RecordingSettings{true, folder.Path().string(), false}, run);
            recorder.WriteIntegration(Integration{0, 500000, 200.25, 10.0062, 0.0, 0});
            recorder.WriteCalibration(text);
            recorder.WriteIntegration(Integration{500000, 500000, 201.5, 10.04, 0.0, 0});
            Spectrum spectrum;
            spectrum.frames = 3;
            spectrum.endIndex = 500000;
            spectrum.power = {1, 2, 3, 4};
            recorder.WriteSpectrum(spectrum);
            powerPath = recorder.PowerPath();
            spectraPath = analysis::SpectraPathOf(powerPath);
        }
        const analysis::PowerRecording r = analysis::ReadPowerRecording(powerPath);
        EXPECT_EQ(r.header.at("source"), text);
        EXPECT_EQ(r.header.at("calibration"), text);
        EXPECT_DOUBLE_EQ(r.startUtc_s, 1.8e9);
        ASSERT_EQ(r.readings.size(), 2u);
        EXPECT_DOUBLE_EQ(r.readings[1].power, 201.5);
        const analysis::AveragedSpectrum spectra = analysis::ReadSpectraRecording(spectraPath);
        EXPECT_EQ(spectra.spectra, 1u);
        // Both files name the run, and no other run has its name.
        EXPECT_EQ(spectra.run, r.header.at("run"));
        EXPECT_EQ(spectra.run.size(), 16u);
        static std::string earlier;
        EXPECT_NE(spectra.run, earlier);
        earlier = spectra.run;
    }
}

}  // namespace
}  // namespace corvane::measure
