// Known answers through the real rtl_tcp protocol on loopback: the simulated receiver's noise,
// drift scan and line measured by a whole run, its recording and its replay.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <fstream>
#include <numeric>
#include <optional>
#include <sstream>

#include "analysis/channel_averages.h"
#include "analysis/line_analysis.h"
#include "analysis/switched_difference.h"
#include "analysis/utc_time.h"
#include "loopback.h"
#include "measure/frequency_switching.h"
#include "measure/rtl_tcp_protocol.h"
#include "measure/sigmf_source.h"
#include "planning/hydrogen_line.h"

namespace corvane::measure {
using namespace corvane::analysis;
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

// A line injected 150 kHz above the rest frequency reads v_radio = -c 150 kHz / f0 = -31.659 km/s.
TEST(Loopback, LineAboveTheRestFrequencyReadsItsRadioVelocity) {
    SimulatorSettings s = Sky(1.024e6, 10.0);
    s.sky.lineOffset_Hz = 150e3;
    s.sky.lineFwhm_Hz = 50e3;
    s.sky.lineAmplitude = 4.0;
    ServedSky sky(s);
    TemporaryFolder folder;
    RunSettings settings = Measure(1.024e6, 0.1, 0.6, folder.Path());
    settings.source.centre_Hz = hi::kRestFrequency_Hz;
    settings.recording.enabled = false;
    settings.framesPerSpectrum = 512;
    RadiometerRun run(sky.Factory(), settings);
    const auto snapshot = RunToEnd(run);
    ASSERT_TRUE(snapshot->spectrum) << snapshot->status.message;
    const auto& p = snapshot->spectrum->power;
    const auto& v = *snapshot->velocities_kms;
    // The line's centre: the power-weighted mean velocity of the channels above half its peak.
    const double floor = 2 * (100 + 1.0 / 12.0);
    const double peak = *std::max_element(p.begin(), p.end()) - floor;
    double weight = 0, sum = 0;
    for (std::size_t k = 0; k < p.size(); ++k) {
        if (p[k] - floor < peak / 2) continue;
        weight += p[k] - floor;
        sum += (p[k] - floor) * v[k];
    }
    const double channel_kms = hi::VelocityResolution_kms(1.024e6 / 1024);
    EXPECT_NEAR(sum / weight, -31.659, channel_kms);
    EXPECT_NEAR(peak / floor, 4.0, 0.4);
}

// Frequency switching through rtl_tcp against a receiver whose passband falls to a third at the
// band's edges: the line 150 kHz above the rest frequency, as strong as the noise, comes
// back folded at its radio velocity within a channel and with its integral within 2 %, and the
// baseline is flat where the signal's own spectrum is bent by the passband.
TEST(Loopback, FrequencySwitchingTakesOutThePassbandAndKeepsTheLine) {
    SimulatorSettings s = Sky(1.024e6, 10.0);
    s.sky.lineOffset_Hz = 150e3;
    s.sky.lineFwhm_Hz = 50e3;
    s.sky.lineAmplitude = 1.0;
    s.sky.bandpass = 0.3;
    ServedSky sky(s);
    TemporaryFolder folder;
    RunSettings settings = Measure(1.024e6, 0.5, 12.0, folder.Path());
    settings.source.centre_Hz = hi::kRestFrequency_Hz;
    settings.framesPerSpectrum = 256;
    settings.switching = {300e3, 1.0, 0};
    RadiometerRun run(sky.Factory(), settings);
    const auto snapshot = RunToEnd(run);
    ASSERT_EQ(snapshot->status.state, RunState::kFinished) << snapshot->status.message;
    ASSERT_TRUE(snapshot->spectrum && snapshot->reference);
    EXPECT_EQ(snapshot->spectrum->tuning, Tuning::kSignal);
    EXPECT_EQ(snapshot->referenceOffset_Hz, 300e3);

    const AveragedSpectrum spectra = ReadSpectraRecording(SpectraPathOf(snapshot->status.recordingPath));
    ASSERT_TRUE(spectra.Switched());
    EXPECT_GE(spectra.referenceSpectra, 3u);
    const SwitchedSpectrum d = SwitchedSpectrumOf(spectra.frequency_Hz, spectra.power, spectra.referencePower,
                                                  spectra.referenceFrequency_Hz[0] - spectra.frequency_Hz[0]);
    ASSERT_TRUE(d.folded);
    EXPECT_EQ(d.shift, 300);
    // The line at -31.7 km/s, its folded images at +31.7 and -95.0 km/s; both bands cover
    // -108..+45 km/s, the signal's alone +45..+108.
    const std::vector<VelocityRange> free{{-80, -50}, {-12, 15}};
    const LineAnalysis line = AnalyseLine(ChannelVelocities_kms(d.frequency_Hz), d.ratio, free, 1);
    const double channel_kms = hi::VelocityResolution_kms(1000);
    EXPECT_NEAR(line.centre_kms, -31.659, channel_kms);
    EXPECT_NEAR(line.peak, 1.0, 0.03);
    const double fwhm_kms = hi::VelocityResolution_kms(50e3);
    EXPECT_NEAR(line.integral / (1.0 * fwhm_kms * std::sqrt(std::acos(-1.0) / (4 * std::log(2.0)))), 1.0, 0.02);

    // Over the two line-free ranges the signal's own spectrum differs by a third, the switched
    // one by nothing but its noise.
    const auto v = ChannelVelocities_kms(d.frequency_Hz);
    const auto meanOver = [&](const std::vector<double>& x, VelocityRange r) {
        double sum = 0;
        int n = 0;
        for (std::size_t k = 0; k < v.size(); ++k)
            if (v[k] >= r.low_kms && v[k] <= r.high_kms) sum += x[k], ++n;
        return sum / n;
    };
    EXPECT_NEAR(meanOver(d.ratio, free[0]), 0, 0.01);
    EXPECT_NEAR(meanOver(d.ratio, free[1]), 0, 0.01);
    EXPECT_GT(meanOver(spectra.power, free[1]) / meanOver(spectra.power, free[0]), 1.3);
    EXPECT_LT(line.baselineRms, 0.03);
}

// A server that goes away, or hangs with its connection open, leaves a gap row of about the
// samples it missed, a recording whose every row reads back, and a run that reconnects by
// itself; the raw recording replays to the same integrations, gap and all.
TEST(Loopback, DisconnectOrSilenceLeavesAGapAndReplayGivesTheSameIntegrations) {
    for (const bool hangs : {false, true}) {
        SCOPED_TRACE(hangs ? "the server hangs" : "the server disconnects");
        SimulatorSettings s = Sky(1.024e6, 10.0);
        (hangs ? s.stallAt_s : s.disconnectAt_s) = 0.8;
        ServedSky sky(s);
        TemporaryFolder folder;
        RunSettings settings = Measure(1.024e6, 0.05, 2.5, folder.Path());
        settings.silenceLimit_s = 0.5;
        settings.recording.raw = true;
        RadiometerRun live(sky.Factory(), settings);
        const auto snapshot = RunToEnd(live);
        ASSERT_EQ(snapshot->status.state, RunState::kFinished) << snapshot->status.message;
        EXPECT_EQ(snapshot->status.reconnections, 1);
        EXPECT_EQ(snapshot->status.gaps, 1u);
        // The loss is timed by the client's clock and counted by the server's: on a loaded
        // machine the two see the reconnection up to a few tens of milliseconds apart. The part
        // of an integration the gap cut short (under 50 ms) is lost too.
        const double lost = static_cast<double>(snapshot->status.samplesLost),
                     missed = static_cast<double>(sky.Server().SamplesMissed());
        EXPECT_GE(lost, missed - 0.1 * 1.024e6);
        EXPECT_LE(lost, missed + (0.1 + settings.tau_s) * 1.024e6);

        // Every row of the power recording reads back; exactly one is a gap row; the rows' lost
        // samples are the status's.
        std::ifstream csv(snapshot->status.recordingPath);
        ASSERT_TRUE(csv) << snapshot->status.recordingPath;
        std::string line;
        int rows = 0, gapRows = 0;
        std::uint64_t lostInRows = 0;
        while (std::getline(csv, line)) {
            if (line.empty() || line[0] == '#' || line.rfind("utc,", 0) == 0) continue;
            ++rows;
            if (line.find(",gap,") != std::string::npos) ++gapRows;
            EXPECT_EQ(std::count(line.begin(), line.end(), ','), 7) << line;
            lostInRows += std::stoull(line.substr(line.rfind(',') + 1));
        }
        const auto integrations = AllIntegrations(*snapshot);
        EXPECT_EQ(gapRows, 1);
        EXPECT_EQ(lostInRows, snapshot->status.samplesLost);
        EXPECT_EQ(rows, static_cast<int>(integrations.size()) + 1);

        const std::string base = snapshot->status.recordingPath.substr(0, snapshot->status.recordingPath.size() - 10);
        RunSettings again = settings;
        again.recording.enabled = false;
        RadiometerRun replay([base] { return std::make_unique<SigmfSource>(base + ".sigmf-meta"); }, again);
        const auto replayed = RunToEnd(replay);
        ASSERT_EQ(replayed->status.state, RunState::kFinished) << replayed->status.message;
        const auto same = AllIntegrations(*replayed);
        ASSERT_EQ(same.size(), integrations.size());
        for (std::size_t k = 0; k < same.size(); ++k) {
            SCOPED_TRACE(k);
            EXPECT_EQ(same[k].firstIndex, integrations[k].firstIndex);
            EXPECT_EQ(same[k].lostBefore, integrations[k].lostBefore);
            EXPECT_NEAR(same[k].power / integrations[k].power, 1.0, 1e-4);
        }
    }
}

// The rows of a recording below its header, each split into its fields.
std::vector<std::vector<std::string>> Rows(const std::string& path) {
    std::ifstream in(path);
    std::vector<std::vector<std::string>> rows;
    std::string line;
    while (std::getline(in, line)) {
        if (line.empty() || line[0] == '#' || line.rfind("utc,", 0) == 0) continue;
        std::vector<std::string>& fields = rows.emplace_back();
        std::istringstream split(line);
        for (std::string field; std::getline(split, field, ',');) fields.push_back(field);
    }
    return rows;
}

// The same rows again: times within the millisecond they are printed to (the raw recording keeps
// its start to the microsecond, so a time may round the other way), everything else as printed.
void ExpectSameRows(const std::string& made, const std::string& again) {
    SCOPED_TRACE(made);
    const auto expected = Rows(made), rows = Rows(again);
    ASSERT_EQ(rows.size(), expected.size());
    for (std::size_t k = 0; k < rows.size(); ++k) {
        ASSERT_EQ(rows[k].size(), expected[k].size()) << "row " << k;
        EXPECT_NEAR(*ParseUtc(rows[k][0]), *ParseUtc(expected[k][0]), 0.0011) << "row " << k;
        EXPECT_TRUE(std::equal(rows[k].begin() + 1, rows[k].end(), expected[k].begin() + 1)) << "row " << k;
    }
}

// A replay that is not told the recording's rate (the plan's default stands) still averages its
// integrations and spectra over the live run's times: the rate is the recording's own, and the
// rows come out as the live run wrote them. A frequency-switched run's recording is parted into
// signal and reference by the run's own schedule, which it carries.
TEST(Loopback, AReplayAveragesOverTheLiveRunsTimesWhateverRateItWasAskedFor) {
    const struct {
        double rate;
        bool switched;
    } cases[] = {{0.25e6, false}, {1.024e6, false}, {2.4e6, false}, {1.024e6, true}, {2.4e6, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::Message() << c.rate << (c.switched ? " switched" : ""));
        ServedSky sky(Sky(c.rate, 10.0));
        TemporaryFolder folder;
        RunSettings settings = Measure(c.rate, 0.05, c.switched ? 2.5 : 1.0, folder.Path());
        settings.spectrum_s = 0.2;
        settings.recording.raw = true;
        if (c.switched) settings.switching = {300e3, 1.0, 0};
        RadiometerRun live(sky.Factory(), settings);
        const auto made = RunToEnd(live);
        ASSERT_EQ(made->status.state, RunState::kFinished) << made->status.message;
        ASSERT_EQ(made->status.samplesLost, 0u);
        ASSERT_TRUE(made->spectrum);
        ASSERT_EQ(made->reference != nullptr, c.switched);

        const std::string base = made->status.recordingPath.substr(0, made->status.recordingPath.size() - 10);
        RunSettings asked = settings;
        asked.recording.folder = (folder.Path() / "replay").string();
        asked.source.sampleRate_Hz = c.rate == 2.4e6 ? 1.024e6 : 2.4e6;
        asked.framesPerSpectrum = FramesPerSpectrum(asked.spectrum_s, asked.source.sampleRate_Hz, asked.channels);
        asked.switching = {};  // a replay cannot switch: the recording brings its own
        RadiometerRun replay([base] { return std::make_unique<SigmfSource>(base + ".sigmf-meta"); }, asked);
        const auto again = RunToEnd(replay);
        ASSERT_EQ(again->status.state, RunState::kFinished) << again->status.message;
        EXPECT_EQ(AllIntegrations(*again).size(), AllIntegrations(*made).size());
        ASSERT_TRUE(again->spectrum);
        EXPECT_EQ(again->spectrum->frames, made->spectrum->frames);
        EXPECT_EQ(again->spectrum->endIndex, made->spectrum->endIndex);
        EXPECT_EQ(again->spectrum->power, made->spectrum->power);
        EXPECT_EQ(again->spectrum->tuning, made->spectrum->tuning);
        ASSERT_EQ(again->reference != nullptr, c.switched);
        if (c.switched) {
            EXPECT_EQ(again->reference->power, made->reference->power);
            EXPECT_EQ(again->referenceOffset_Hz, 300e3);
        }
        ExpectSameRows(made->status.recordingPath, again->status.recordingPath);
        ExpectSameRows(SpectraPathOf(made->status.recordingPath), SpectraPathOf(again->status.recordingPath));
    }
}

}  // namespace
}  // namespace corvane::measure

namespace corvane::measure {
namespace {

// A bare rtl_tcp client on loopback: the greeting, then commands and samples as they come.
class BareClient {
public:
    explicit BareClient(std::uint16_t port) : fd_(::socket(AF_INET, SOCK_STREAM, 0)) {
        sockaddr_in address{};
        address.sin_family = AF_INET;
        address.sin_port = htons(port);
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        connected_ = ::connect(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
        std::vector<std::uint8_t> greeting(rtltcp::kHeaderSize);
        connected_ = connected_ && Read(greeting);
    }
    ~BareClient() { ::close(fd_); }
    bool Connected() const { return connected_; }
    void Rate(double rate_Hz) {
        const auto command = rtltcp::EncodeCommand(rtltcp::Command::kSampleRate, static_cast<std::uint32_t>(rate_Hz));
        ::send(fd_, command.data(), command.size(), MSG_NOSIGNAL);
    }
    // Fills `bytes`, or false when nothing comes for two seconds (a stalled stream).
    bool Read(std::span<std::uint8_t> bytes) {
        for (std::size_t got = 0; got < bytes.size();) {
            pollfd p{fd_, POLLIN, 0};
            if (::poll(&p, 1, 2000) <= 0) return false;
            const ssize_t n = ::recv(fd_, bytes.data() + got, bytes.size() - got, 0);
            if (n <= 0) return false;
            got += static_cast<std::size_t>(n);
        }
        return true;
    }

private:
    int fd_;
    bool connected_ = false;
};

// corvane-sim follows a client that lowers its rate mid-stream and raises it again: the samples
// keep coming at each rate, and the sky keeps its own time, paced by the clock, so that a bump
// due 2 s into the stream comes 2 s after its first sample however the rate changed before. (The
// samples still in flight at a change cannot be told from those after it, so the bump is timed
// by the clock, not by counting samples.)
TEST(Simulator, FollowsAClientsRateDownAndUpOnTheSkysOwnClock) {
    SimulatorSettings s;
    s.sky.sampleRate_Hz = 1.024e6;
    s.sky.noiseRms = 10;
    s.sky.bumpAmplitude = 1;
    s.sky.bumpFwhm_s = 0.3;
    s.sky.bumpCentre_s = 2.0;
    ServedSky sky(s);
    BareClient client(sky.Port());
    ASSERT_TRUE(client.Connected());
    using Clock = std::chrono::steady_clock;
    std::optional<Clock::time_point> first;  // when the first sample was due
    double brightest = 0, brightestAt_s = 0;
    for (const auto& [rate, lasting_s] : {std::pair{1.024e6, 0.6}, std::pair{0.25e6, 0.9}, std::pair{1.024e6, 1.5}}) {
        SCOPED_TRACE(::testing::Message() << rate << " S/s");
        client.Rate(rate);
        const std::size_t block = static_cast<std::size_t>(0.05 * rate);  // 50 ms of samples
        std::vector<std::uint8_t> bytes(2 * block);
        for (double t = 0; t < lasting_s; t += 0.05) {
            ASSERT_TRUE(client.Read(bytes)) << "the stream stalled";
            const auto now = Clock::now();
            if (!first) first = now - std::chrono::milliseconds(50);
            double power = 0;
            for (const std::uint8_t b : bytes) power += (b - 127.4) * (b - 127.4);
            if (power / static_cast<double>(block) > brightest) {
                brightest = power / static_cast<double>(block);
                brightestAt_s = std::chrono::duration<double>(now - *first).count() - 0.025;
            }
        }
    }
    EXPECT_NEAR(brightestAt_s, 2.0, 0.15);
}

}  // namespace
}  // namespace corvane::measure
