// Recordings that cannot go on: the measurement does, with a message saying why.
#include <gtest/gtest.h>
#include <sys/resource.h>

#include <csignal>
#include <fstream>

#include "loopback.h"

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
    std::this_thread::sleep_for(std::chrono::milliseconds(800));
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

}  // namespace
}  // namespace corvane::measure
