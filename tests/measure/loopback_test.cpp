// Known answers through the real rtl_tcp protocol on loopback: the simulated receiver's noise,
// drift scan and line measured by a whole run, its recording and its replay.
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <numeric>

#include "hydrogen_line.h"
#include "loopback.h"
#include "sigmf_source.h"

namespace corvane::measure {
namespace {

using testing::AllIntegrations;
using testing::RunToEnd;
using testing::ServedSky;
using testing::TemporaryFolder;

SimulatorSettings Sky(double rate, double rms) {
    SimulatorSettings s;
    s.sky.sampleRate_Hz = rate;
    s.sky.noiseRms = rms;
    return s;
}

RunSettings Measure(double rate, double tau, double duration, const std::filesystem::path& folder) {
    RunSettings r;
    r.source.sampleRate_Hz = rate;
    r.tau_s = tau;
    r.duration_s = duration;
    r.channels = 1024;
    r.framesPerSpectrum = 64;
    r.recording.folder = folder.string();
    return r;
}

double Mean(const std::vector<double>& x) {
    return std::accumulate(x.begin(), x.end(), 0.0) / static_cast<double>(x.size());
}

double RelativeScatter(const std::vector<double>& x) {
    const double m = Mean(x);
    double s = 0;
    for (double v : x) s += (v - m) * (v - m);
    return std::sqrt(s / static_cast<double>(x.size() - 1)) / m;
}

// Noise of RMS sigma per component, quantised to 8 bits, has mean power 2 (sigma^2 + 1/12);
// tau-averages scatter by 1/sqrt(fs tau).
TEST(Loopback, NoisePowerAndItsScatterAreTheRadiometerEquations) {
    struct Case {
        double rate, rms, tau;
    };
    for (const Case c : {Case{1.024e6, 10.0, 0.01}, Case{2.4e6, 4.0, 0.005}}) {
        SCOPED_TRACE(::testing::Message() << "fs " << c.rate << ", sigma " << c.rms << ", tau " << c.tau);
        ServedSky sky(Sky(c.rate, c.rms));
        TemporaryFolder folder;
        RadiometerRun run(sky.Factory(), Measure(c.rate, c.tau, 1.5, folder.Path()));
        const auto snapshot = RunToEnd(run);
        ASSERT_EQ(snapshot->status.state, RunState::kFinished) << snapshot->status.message;
        std::vector<double> power;
        std::uint64_t n = 0;
        for (const Integration& i : AllIntegrations(*snapshot)) {
            power.push_back(i.power);
            n += i.samples;
        }
        ASSERT_GT(power.size(), 100u);
        const double expected = 2 * (c.rms * c.rms + 1.0 / 12.0);
        EXPECT_NEAR(Mean(power) / expected, 1.0, 3.0 / std::sqrt(static_cast<double>(n)));
        EXPECT_NEAR(RelativeScatter(power) * std::sqrt(c.rate * c.tau), 1.0, 0.10);
        EXPECT_EQ(snapshot->status.samplesLost, 0u);
    }
}

// K non-overlapping Hann frames averaged scatter by 1/sqrt(K) in every channel, whatever the
// window. The simulated noise is white, so one spectrum's channels show that scatter.
TEST(Loopback, SpectrumChannelsScatterByOneOverRootK) {
    ServedSky sky(Sky(1.024e6, 10.0));
    TemporaryFolder folder;
    RunSettings settings = Measure(1.024e6, 0.1, 0.3, folder.Path());
    settings.recording.enabled = false;
    settings.halfOverlap = false;
    RadiometerRun run(sky.Factory(), settings);
    const auto snapshot = RunToEnd(run);
    ASSERT_TRUE(snapshot->spectrum);
    const auto& power = snapshot->spectrum->power;
    ASSERT_EQ(power.size(), 1024u);
    EXPECT_EQ(snapshot->spectrum->frames, 64u);
    // The DC channel and its neighbours lose the removed offset.
    std::vector<double> p(power.begin(), power.begin() + 510);
    p.insert(p.end(), power.begin() + 515, power.end());
    EXPECT_NEAR(RelativeScatter(p), 1.0 / std::sqrt(64.0), 0.1 / std::sqrt(64.0));
    EXPECT_NEAR(Mean(p), 2 * (100 + 1.0 / 12.0), 0.03 * 200);
}

}  // namespace
}  // namespace corvane::measure
