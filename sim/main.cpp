// corvane-sim: a simulated receiver for tests and demonstrations. It listens as rtl_tcp does and
// streams a synthetic sky: Gaussian noise, an optional source drifting through the beam, a gain
// drift, a hydrogen line that stays at its sky frequency when the client retunes, a receiver's
// passband and a hot/cold switch; and with --galaxy the hydrogen line of a test Galaxy where the
// dish points. It prints where it listens on the first line and
// how many samples it sent on the last.
//
// Exit status: 0 after a stop (SIGINT, SIGTERM or --stop-after), 1 when it cannot listen, 2 on
// bad usage.
#include <CLI/CLI.hpp>
#include <algorithm>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>
#include <thread>
#include <vector>

#include "measure/measure_error.h"
#include "measure/tuner_gains.h"
#include "revision.h"
#include "sim/galactic_line.h"
#include "sim/number_list.h"
#include "sim/pointed_sky.h"
#include "sim/rtl_tcp_server.h"

namespace {

using namespace corvane::measure;

// Lets the signal handler reach the server; set only while Run executes.
RtlTcpServer* gServer = nullptr;

void OnSignal(int) {
    // Only asks for a stop; Run returns and main still prints the totals.
    if (gServer) gServer->RequestStop();
}

}  // namespace

int main(int argc, char** argv) {
    SimulatorSettings s;
    PointedSkySettings pointed;
    std::string rotator, pointingError, site, beamLb;
    bool galaxy = false;
    CLI::App app{"A simulated receiver behind the rtl_tcp protocol, for tests and demonstrations without hardware.",
                 "corvane-sim"};
    app.set_version_flag("--version", std::string("corvane-sim ") + corvane::kVersion);
    app.add_option("--address", s.address, "IPv4 address to listen on")->capture_default_str();
    app.add_option("--port", s.port, "TCP port (0: any free one, printed on the first line)")->capture_default_str();
    app.add_option("--rate", s.sky.sampleRate_Hz, "sample rate until a client sets one, Hz")
        ->check(CLI::Range(1e3, 1e8))
        ->capture_default_str();
    app.add_option("--rms", s.sky.noiseRms, "noise RMS per component at the cold level, in LSB")
        ->check(CLI::Range(0.0, 200.0))
        ->capture_default_str();
    app.add_option("--seed", s.sky.seed, "seed of the noise")->capture_default_str();
    app.add_option("--bump-amplitude", s.sky.bumpAmplitude, "a source's peak rise over the sky (1: power doubles)")
        ->check(CLI::Range(-1.0, 1e6));
    app.add_option("--bump-fwhm", s.sky.bumpFwhm_s, "its FWHM as it drifts through the beam, s")
        ->check(CLI::PositiveNumber)
        ->capture_default_str();
    app.add_option("--bump-centre", s.sky.bumpCentre_s, "its transit, s after the first sample")->capture_default_str();
    // Taken in percent and turned into a fraction per hour after parsing.
    double drift_percent = 0;
    app.add_option("--drift", drift_percent, "linear gain drift, % per hour");
    app.add_option("--hot-ratio", s.sky.hotRatio, "P_hot / P_cold of the switch")->check(CLI::PositiveNumber);
    app.add_option("--switch-at", s.sky.switchTimes_s, "times (s) at which the level switches cold -> hot -> cold ...")
        ->delimiter(',');
    app.add_option("--line-offset", s.sky.lineOffset_Hz, "a spectral line's offset from the centre, Hz");
    app.add_option("--line-fwhm", s.sky.lineFwhm_Hz, "its FWHM, Hz")->check(CLI::PositiveNumber);
    app.add_option("--line-amplitude", s.sky.lineAmplitude, "its peak over the noise floor (1: doubles it)")
        ->check(CLI::Range(0.0, 1e6));
    app.add_option("--bandpass", s.sky.bandpass,
                   "a receiver's passband falling towards the edges, y = x + a x[n-1]: the a (0: flat)")
        ->check(CLI::Range(-0.9, 0.9));
    app.add_option("--tuner", s.tunerType, "the tuner type its greeting names (1 E4000 ... 5 R820T, 6 R828D)")
        ->capture_default_str();
    app.add_option("--command-log", s.commandLog,
                   "append each rtl_tcp command a client sends to this file, one a line");
    app.add_option("--stop-after", s.stopAfter, "stop after sending this many samples");
    app.add_option("--disconnect-at", s.disconnectAt_s, "drop the client once, this many seconds into the signal");
    app.add_option("--stall-at", s.stallAt_s,
                   "stop sending once, this many seconds into the signal, and hold the connection");
    app.add_option("--queue", s.queueLimit, "buffers a slow client may fall behind before the oldest are dropped")
        ->capture_default_str();
    app.add_option("--rotator", rotator,
                   "HOST:PORT of the rotctld the observing program commands: the sky answers where it points "
                   "(the Sun, the Moon, the calibrators and the Galactic plane through a Gaussian beam)");
    app.add_option("--site", site, "LAT,LON,HEIGHT of the dish for --rotator (deg north, deg east, m)");
    app.add_option("--pointing-error", pointingError,
                   "DAZ,DEL: the beam looks this far (deg) from where the rotator reports, in azimuth and elevation");
    app.add_option("--collimation", pointed.collimation_deg, "a collimation error across the elevation axis, deg");
    app.add_option("--dish", pointed.dish_m, "the dish's diameter for --rotator, m")->capture_default_str();
    app.add_option("--hpbw", pointed.hpbw_deg, "the beam's FWHM, deg (default 1.2 lambda/D)");
    std::vector<std::string> testSources;
    app.add_option("--test-source", testSources,
                   "RA,DEC,JY: a point source of the test's own at a fixed place (deg, deg, Jy) for --rotator "
                   "(repeatable)");
    app.add_option("--tsys", pointed.tsys_K, "the system temperature the sky's rise is over, K")
        ->capture_default_str()
        ->check(CLI::PositiveNumber);
    // Kept so --beam-lb can require --galaxy.
    auto* galaxyFlag =
        app.add_flag("--galaxy", galaxy,
                     "the hydrogen line of a test Galaxy (a flat rotation curve) where the beam looks: with --rotator, "
                     "where the rotator points; otherwise toward --beam-lb");
    app.add_option("--beam-lb", beamLb,
                   "L,B: a fixed direction of the beam for --galaxy without a rotator, Galactic deg")
        ->needs(galaxyFlag);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints the help, version or error; it returns 0 for --help and --version, so
        // those exit 0 and real parse errors exit 2.
        return app.exit(e) == 0 ? 0 : 2;
    }
    // E.g. --drift 5 gives 0.05 per hour.
    s.sky.gainDrift_perHour = drift_percent / 100.0;
    // Reused by every NumberList call below, which clears it first.
    std::vector<double> numbers;
    if (!pointingError.empty()) {
        // Exactly two finite numbers: "0.5,-0.2" gives 0.5 deg in azimuth and -0.2 deg in
        // elevation.
        if (!NumberList(pointingError, numbers, 2)) {
            std::cerr << "corvane-sim: --pointing-error \"" << pointingError << "\" is not DAZ,DEL in degrees\n";
            return 2;
        }
        pointed.azError_deg = numbers[0];
        pointed.elError_deg = numbers[1];
    }
    for (const std::string& source : testSources) {
        // Each source must give RA in [0, 360), |Dec| ≤ 90 and a flux above zero; the first bad
        // one ends the program with status 2.
        if (!NumberList(source, numbers, 3) || numbers[0] < 0 || numbers[0] >= 360 || std::fabs(numbers[1]) > 90 ||
            !(numbers[2] > 0)) {
            std::cerr << "corvane-sim: --test-source \"" << source << "\" is not RA,DEC,JY (deg 0-360, deg, Jy > 0)\n";
            return 2;
        }
        pointed.testSources.push_back({numbers[0], numbers[1], numbers[2]});
    }
    if (!site.empty()) {
        // Latitude and longitude are range-checked; the height is taken as given.
        if (!NumberList(site, numbers, 3) || std::fabs(numbers[0]) > 90 || std::fabs(numbers[1]) > 180) {
            std::cerr << "corvane-sim: --site \"" << site << "\" is not LAT,LON,HEIGHT (deg, deg, m)\n";
            return 2;
        }
        // Without --site, PointedSkySettings keeps its default site, which the Galaxy also uses
        // below.
        pointed.site = {numbers[0], numbers[1], numbers[2]};
    }
    std::optional<corvane::pointing::Galactic> fixedBeam;
    if (!beamLb.empty()) {
        // Only the latitude is range-checked; any finite longitude is accepted.
        if (!NumberList(beamLb, numbers, 2) || std::fabs(numbers[1]) > 90) {
            std::cerr << "corvane-sim: --beam-lb \"" << beamLb << "\" is not L,B in degrees\n";
            return 2;
        }
        fixedBeam = corvane::pointing::Galactic{numbers[0], numbers[1]};
    }
    // True when both --rotator and --beam-lb are missing or both are given: --galaxy needs exactly
    // one source of direction.
    if (galaxy && rotator.empty() == !fixedBeam) {
        std::cerr << "corvane-sim: --galaxy needs where the beam looks: --rotator, or --beam-lb without one\n";
        return 2;
    }
    // The client is told as many gain steps as the chosen tuner's table has.
    s.gainCount = static_cast<std::uint32_t>(corvane::measure::RtlTunerGains_dB(s.tunerType).size());
    try {
        std::unique_ptr<PointedSky> sky;
        if (!rotator.empty()) {
            // rfind takes the last colon: "dish:4533" gives host "dish" and port 4533; with no
            // colon the whole text is the host and the default port stays.
            const auto colon = rotator.rfind(':');
            pointed.rotatorHost = rotator.substr(0, colon);
            if (colon != std::string::npos) {
                // The port must be a number from 1 to 65535, else usage status 2.
                if (!NumberList(rotator.substr(colon + 1), numbers, 1) || numbers[0] < 1 || numbers[0] > 65535) {
                    std::cerr << "corvane-sim: --rotator \"" << rotator << "\" is not HOST:PORT\n";
                    return 2;
                }
                pointed.rotatorPort = static_cast<std::uint16_t>(numbers[0]);
            }
            // Connects to rotctld here; a failure throws a corvane::Exception caught below, giving
            // status 1.
            sky = std::make_unique<PointedSky>(pointed);
            // Holds a raw pointer: sky is declared before server in this block, so the server is
            // destroyed first and the callback never outlives it.
            s.sky.pointedRise = [sky = sky.get()](double steady_s) { return sky->RiseAt(steady_s); };
            std::cout << "corvane-sim: the sky follows the rotator at " << rotator << ", beam " << sky->Hpbw_deg()
                      << " deg" << std::endl;
        }
        std::unique_ptr<GalacticLine> line;
        if (galaxy) {
            GalacticLineSettings g;
            // The line shares the pointed sky's site and Tsys, so its rise has the same scale as
            // the continuum's.
            g.site = pointed.site;
            g.tsys_K = pointed.tsys_K;
            if (sky) {
                // The redesign threshold follows the real beam width; a fixed beam keeps the
                // default and is redesigned only on the designEvery_s timer.
                g.hpbw_deg = sky->Hpbw_deg();
                line = std::make_unique<GalacticLine>(g, *sky);
            } else {
                // fixedBeam is set here, as the check above rejects --galaxy without a rotator and
                // without --beam-lb.
                line = std::make_unique<GalacticLine>(g, *fixedBeam);
            }
            // Called by the streaming thread for the newest spectrum; line, like sky, outlives the
            // server.
            s.sky.pointedLine = [line = line.get()] { return line->Latest(); };
            std::cout << "corvane-sim: the test Galaxy's hydrogen line where the beam looks" << std::endl;
        }
        RtlTcpServer server(s);
        // Set before the handlers are installed, so a signal always finds the server.
        gServer = &server;
        std::signal(SIGINT, OnSignal);
        std::signal(SIGTERM, OnSignal);
        // With SIGPIPE ignored, writing to a client that has gone returns an error instead of
        // ending the process.
        std::signal(SIGPIPE, SIG_IGN);
        // Port() is the bound port, so with --port 0 the chosen one is printed on this first line.
        std::cout << "corvane-sim: listening on " << s.address << ":" << server.Port() << std::endl;
        // Blocks until a stop is requested or --stop-after is reached.
        server.Run();
        gServer = nullptr;
        std::cout << "corvane-sim: sent " << server.SamplesSent() << " samples, dropped " << server.SamplesDropped()
                  << ", to " << server.Connections() << " connection(s)" << std::endl;
    } catch (const corvane::Exception& e) {
        std::cerr << "corvane-sim: " << e.Message() << "\n";
        return 1;
    }
    return 0;
}
