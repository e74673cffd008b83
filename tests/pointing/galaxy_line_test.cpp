// The test Galaxy's hydrogen line through the real programs and protocols: Hamlib's dummy rotator
// (rotctld -m 1) tracking l = 30 deg, b = 0 from a site where that place stands 55 deg high in the
// north now, corvane-sim following it with --galaxy, and corvane-record measuring spectra over
// rtl_tcp. The averaged spectrum, read back with the analysis library and put in the LSRK frame,
// must end at the tangent point's velocity V0 (1 - sin 30 deg) = 110 km/s (flat rotation curve,
// V0 = 220 km/s: Kerr & Lynden-Bell 1986) within one channel.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include "analysis/channel_averages.h"
#include "analysis/terminal_velocity.h"
#include "dummy_rotator_process.h"
#include "planning/hydrogen_line.h"
#include "planning/lsr_frame.h"
#include "pointing/rotctld_client.h"
#include "pointing/where_to_point.h"
#include "sim/galactic_line.h"

extern char** environ;

namespace corvane::pointing {
namespace {

namespace fs = std::filesystem;

double UtcNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// A program run with its output into a file; ended with SIGINT by the destructor if still running.
class Program {
public:
    Program(const std::vector<std::string>& args, const fs::path& output) {
        std::vector<char*> argv;
        for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        ::posix_spawn_file_actions_init(&actions);
        ::posix_spawn_file_actions_addopen(&actions, 1, output.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        ::posix_spawn_file_actions_adddup2(&actions, 1, 2);
        if (::posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
        ::posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGINT);
            Wait();
        }
    }
    Program(const Program&) = delete;
    Program& operator=(const Program&) = delete;

    bool Started() const { return pid_ > 0; }
    // Ends it with SIGINT, as a user would; its exit status (a sanitizer's report makes it fail).
    int Stop() {
        if (pid_ > 0) ::kill(pid_, SIGINT);
        return Wait();
    }
    // Its exit status, once it has ended.
    int Wait() {
        int status = 0;
        if (pid_ > 0 && ::waitpid(pid_, &status, 0) == pid_) pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

private:
    pid_t pid_ = -1;
};

std::string Contents(const fs::path& path) {
    std::ifstream in(path);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// The azimuth the dummy is sent to: north kept round 0 (-180..180), so that tracking across north
// never sends it the long way round.
Position Commanded(Position p) {
    if (p.az_deg > 180) p.az_deg -= 360;
    return p;
}

TEST(GalaxyLine, SpectrumEndsAtTheTangentPointVelocity) {
    const fs::path work = fs::temp_directory_path() / ("corvane-galaxy-" + std::to_string(::getpid()));
    fs::create_directories(work);
    const Galactic target{30, 0};
    // A site where the target stands about 55 deg high in the north now: its declination less
    // 35 deg, at the longitude (of 72 tried) where it stands highest.
    const Icrs place = IcrsOf(target);
    Site site{place.dec_deg - 35, 0, 100};
    double best = -90;
    for (double lon = -180; lon < 180; lon += 5) {
        const Position p = ApparentAzEl(target, {site.latitude_deg, lon, site.height_m}, UtcNow());
        if (p.el_deg > best) {
            best = p.el_deg;
            site.longitude_deg = lon;
        }
    }
    ASSERT_GT(best, 50);
    std::ostringstream siteText;
    siteText << site.latitude_deg << "," << site.longitude_deg << "," << site.height_m;

    DummyRotatorProcess rotctld;
    ASSERT_TRUE(rotctld.Started());
    const std::string rotator = "127.0.0.1:" + std::to_string(rotctld.Port());
    Program sim({CORVANE_SIM, "--port", "0", "--rate", "256000", "--rotator", rotator, "--site", siteText.str(),
                 "--galaxy", "--tsys", "100"},
                work / "sim.out");
    ASSERT_TRUE(sim.Started());
    std::smatch listening;
    std::string said;
    for (int i = 0; i < 200; ++i) {
        said = Contents(work / "sim.out");
        static const std::regex kListening("listening on 127\\.0\\.0\\.1:([0-9]+)");
        if (std::regex_search(said, listening, kListening)) break;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    ASSERT_FALSE(listening.empty()) << said;
    const std::string simPort = listening[1].str();

    // The dummy slews to the target and follows it, commanded twice a second.
    RotctldClient dish("127.0.0.1", rotctld.Port());
    std::atomic<bool> tracking{true};
    std::thread tracker([&] {
        RotctldClient commander("127.0.0.1", rotctld.Port());
        while (tracking) {
            commander.SetPosition(Commanded(ApparentAzEl(target, site, UtcNow())));
            std::this_thread::sleep_for(std::chrono::milliseconds(500));
        }
    });
    bool arrived = false;
    for (int i = 0; i < 300 && !arrived; ++i) {
        const Position want = Commanded(ApparentAzEl(target, site, UtcNow())), at = dish.GetPosition();
        arrived = std::fabs(at.az_deg - want.az_deg) < 0.1 && std::fabs(at.el_deg - want.el_deg) < 0.1;
        if (!arrived) std::this_thread::sleep_for(std::chrono::milliseconds(100));
    }
    ASSERT_TRUE(arrived) << "the dummy rotator did not reach l = 30, b = 0";

    // 256 channels over 256 kHz: 1 kHz, 0.211 km/s each (a narrow band, so that the simulator
    // keeps up with the clock under ThreadSanitizer too), centred where v_LSRK = 125 km/s is now:
    // the edge at 110 km/s with the tangent feature below it and line-free sky above it.
    const double channel_kms = hi::VelocityResolution_kms(1000);
    const auto lsrkNow = [&](double utc) {
        const double days = std::floor(utc / 86400);
        return hi::LsrkCorrection(place.ra_deg, place.dec_deg, site, 2440587.5 + days, (utc - days * 86400) / 86400)
            .total_kms;
    };
    std::ostringstream centre;
    centre.precision(12);
    centre << hi::FrequencyForRadioVelocity_Hz(125 - lsrkNow(UtcNow())) / 1e6;
    Program record(
        {CORVANE_RECORD, "--rtl-tcp", "127.0.0.1:" + simPort, "--rate", "0.256", "--frequency", centre.str(),
         "--channels", "256", "--spectrum", "4", "--tau", "1", "--duration", "20", "--out", (work / "run").string()},
        work / "record.out");
    ASSERT_TRUE(record.Started());
    const int status = record.Wait();
    tracking = false;
    tracker.join();
    ASSERT_EQ(status, 0) << Contents(work / "record.out");
    ASSERT_EQ(sim.Stop(), 0) << Contents(work / "sim.out");

    std::string spectra;
    for (const auto& entry : fs::directory_iterator(work / "run"))
        if (entry.path().string().ends_with("-spectra.csv")) spectra = entry.path().string();
    ASSERT_FALSE(spectra.empty());
    const analysis::AveragedSpectrum averaged = analysis::ReadSpectraRecording(spectra);
    ASSERT_GE(averaged.spectra, 3u);
    // The channels' velocities in the LSRK frame toward the target, at the middle of the run.
    const double middle = (averaged.firstUtc_s + averaged.lastUtc_s) / 2;
    const double lsrk = lsrkNow(middle);
    // The band's outermost channels (2 % each side, where a receiver's filters fall and the FFT's
    // band edge lies) are left out.
    const std::size_t edge = averaged.frequency_Hz.size() / 50;
    std::vector<double> velocity, power;
    for (std::size_t i = edge; i + edge < averaged.frequency_Hz.size(); ++i) {
        velocity.push_back(hi::RadioVelocity_kms(averaged.frequency_Hz[i]) + lsrk);
        power.push_back(averaged.power[i]);
    }
    // Over the line-free sky above the edge: the profile in units of the system's noise, T_B / Tsys.
    double baseline = 0;
    int free = 0;
    for (std::size_t i = 0; i < velocity.size(); ++i)
        if (velocity[i] > 128) {
            baseline += power[i];
            ++free;
        }
    ASSERT_GT(free, 80);
    baseline /= free;
    std::vector<double> profile;
    for (double p : power) profile.push_back(p / baseline - 1);

    const analysis::TerminalVelocity t = analysis::FindTerminalVelocity(velocity, profile);
    std::cout << "channel " << channel_kms << " km/s; terminal velocity " << t.velocity_kms << " km/s (dispersion "
              << t.dispersion_kms << " km/s, half the peak at " << t.halfPeak_kms << " km/s, peak " << t.peak
              << " of Tsys, noise " << t.noise << ")\n";
    RecordProperty("terminal_velocity_kms", std::to_string(t.velocity_kms));
    EXPECT_NEAR(t.velocity_kms, 110.0, channel_kms);
    // The line's strength is the test Galaxy's T_B over Tsys at the tangent feature's peak.
    measure::GalacticLineSettings model;
    model.tsys_K = 100;
    model.site = site;
    const measure::HiProfile expected = measure::GalacticSpectrumToward(model, target, middle)->Profile();
    double expectedPeak = 0;
    for (double v = 90; v < 115; v += 0.05) expectedPeak = std::max(expectedPeak, expected.At(v) / 100);
    EXPECT_NEAR(t.peak, expectedPeak, 0.05 * expectedPeak);
    fs::remove_all(work);
}

}  // namespace
}  // namespace corvane::pointing
