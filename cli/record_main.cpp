// corvane-record: the radiometer without a window, for a night on a small computer. It measures
// from an rtl_tcp server, a SoapySDR device or a recording, records total power and spectra (and
// raw I/Q when asked), prints a status line a minute on standard error, and ends cleanly on
// SIGINT or SIGTERM with every row on disk.
//
// Exit status: 0 when the run ended as asked, 1 when the measurement could not be made (the
// source never came or failed), 2 on bad usage or an unreadable input (a setup file, a recording
// to replay), 3 when the recording could not be written or go on.
#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <cmath>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

#include "analysis/pointing_recording.h"
#include "analysis/utc_time.h"
#include "files/setup_file.h"
#include "measure/measure_error.h"
#include "measure/radiometer_texts.h"
#include "measure/recording.h"
#include "measure/run_texts.h"
#include "pointing/observation.h"
#include "pointing/pointing_texts.h"
#include "pointing/sky_target_text.h"
#include "revision.h"

namespace {

using namespace corvane;
using namespace corvane::measure;
using namespace corvane::analysis;

// Exit statuses other than 0, matching the usage text in main.
constexpr int kMeasurementFailed = 1;
constexpr int kBadUsage = 2;
constexpr int kOutputFailed = 3;

// Set by the signal handler and by the pointing sink; Follow polls it, so a stop takes effect
// within one 50 ms poll.
std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }

std::string StatusLine(const RunStatus& s) { return FormatUtc(UtcNow_s(), 0) + "  " + StatusText(s); }

// Strings stay empty when not given, so ApplyOptions can tell "not given" from a value and leave
// the setup's text in place. The numeric fields have their defaults here instead.
struct Options {
    std::string setupPath, rtlTcp, soapy, replay, frequency, rate, gain, ppm, tau, channels, spectrum, out, switchBy,
        switchEvery, start, rotator, track, onOff, cross, map, strip, frame = "az/el", site, scanHalfLength, sunRadius,
                                                                      minEl, dwell, offAzimuth, off;
    double duration = 0, statusEvery = 60, mapSize = 0, mapHeight = 0, mapStep = 0, dish = 3;
    bool raw = false, biasTee = false, park = false;
};

void AddOptions(CLI::App& app, Options& o) {
    app.set_version_flag("--version", std::string("corvane-record ") + kVersion);
    app.add_option("SETUP", o.setupPath, "a setup file (.corvane) whose Radiometer settings to use");
    auto* rtl = app.add_option("--rtl-tcp", o.rtlTcp, "an rtl_tcp server, HOST:PORT (default 127.0.0.1:1234)");
    auto* soapy = app.add_option("--soapy", o.soapy, "a SoapySDR device, e.g. driver=rtlsdr");
    auto* replay = app.add_option("--replay", o.replay, "a SigMF recording (.sigmf-meta) to measure again");
    // The three sources exclude one another, so ApplyOptions sees at most one of them.
    rtl->excludes(soapy)->excludes(replay);
    soapy->excludes(replay);
    app.add_option("--frequency", o.frequency,
                   "centre frequency, MHz (default: the setup's, or 1420.405751768); for --replay, the centre of "
                   "captures that do not say theirs");
    app.add_option("--start", o.start,
                   "for --replay: UTC of the recording's first sample, e.g. 2026-12-13T21:00:00Z (default: the "
                   "recording's own core:datetime)");
    app.add_option("--rate", o.rate, "sample rate, MS/s (default 2.4)");
    app.add_option("--gain", o.gain,
                   "tuner gain, dB (default automatic); set to the tuner's nearest step, which the recording gives");
    app.add_option("--ppm", o.ppm, "frequency correction of the receiver's crystal, -200 to 200 ppm (default 0)");
    app.add_flag("--bias-tee", o.biasTee,
                 "switch the receiver's bias tee on: it puts DC on the antenna socket to power an LNA; a short or "
                 "a DC-coupled antenna there can be damaged");
    app.add_option("--duration", o.duration, "seconds to measure (default: until SIGINT or SIGTERM)")
        ->check(CLI::PositiveNumber);
    app.add_option("--tau", o.tau, "integration time of each power row, s (default 1)");
    app.add_option("--channels", o.channels, "channels of the spectrum, 256 to 65536 (default 4096)");
    app.add_option("--spectrum", o.spectrum, "seconds averaged into each spectrum row (default 10)");
    app.add_option("--out", o.out, "folder to record into (default ~/Corvane/recordings/DATE)");
    app.add_option("--switch-by", o.switchBy,
                   "frequency switching for a line: the reference centre's offset, MHz (default: no switching)");
    app.add_option("--switch-every", o.switchEvery, "seconds on each centre when switching (default 2)");
    app.add_flag("--raw", o.raw, "also record the raw I/Q as SigMF (2.4 MS/s is 17 GB an hour)");
    auto* rotator = app.add_option("--rotator", o.rotator,
                                   "Hamlib's rotctld driving the dish, HOST:PORT (default port 4533), for --track, "
                                   "--on-off, --cross or --map");
    auto* track = app.add_option("--track", o.track,
                                 "follow a source with the rotator for --duration: Cas A, Cyg A, Tau A, Vir A, Sun, "
                                 "Moon, RA,DEC (deg) or l=L,b=B");
    auto* cross = app.add_option("--cross", o.cross,
                                 "a cross scan through a source: slews through it in azimuth, then in elevation, and "
                                 "ends");
    auto* map = app.add_option("--map", o.map,
                               "a map round a source: rows across it in azimuth, --size square, --step apart in "
                               "elevation, driven on the fly");
    auto* onOff = app.add_option("--on-off", o.onOff,
                                 "the source and a reference beside it in turn, --dwell s on each, for --duration; "
                                 "analysed as on - off");
    app.add_option("--dwell", o.dwell,
                   "for --on-off and --strip: seconds tracking each position (the source, then the reference; each "
                   "longitude), default 30");
    app.add_option("--off-azimuth", o.offAzimuth,
                   "for --on-off: the reference's offset from the source in azimuth on the sky, deg (default 5)")
        ->needs(onOff);
    app.add_option("--off", o.off, "for --on-off: a reference place instead of the offset (as --track's)")
        ->needs(onOff);
    auto* strip = app.add_option("--strip", o.strip,
                                 "L1,L2: a strip along the Galactic plane from longitude L1 to L2 (deg), --step apart, "
                                 "dwelling --dwell s on each for the hydrogen line's spectra");
    // Only one observing mode may be given, and each needs --rotator. --size and --step are not
    // tied to --map because --strip uses --step too.
    track->excludes(onOff)->excludes(cross)->excludes(map)->excludes(strip)->needs(rotator);
    onOff->excludes(cross)->excludes(map)->excludes(strip)->needs(rotator);
    cross->excludes(map)->excludes(strip)->needs(rotator);
    map->excludes(strip)->needs(rotator);
    strip->needs(rotator);
    app.add_option("--height", o.mapHeight, "the map's height on the sky, deg (default: as --size)")
        ->check(CLI::PositiveNumber)
        ->needs(map);
    app.add_option("--frame", o.frame,
                   "the map's rows: az/el (across the elevation axis), RA/Dec (in right ascension) or l/b (in "
                   "Galactic longitude); default az/el")
        ->check(CLI::IsMember({"az/el", "RA/Dec", "l/b"}))
        ->needs(map);
    app.add_option("--size", o.mapSize, "the map's width and height on the sky, deg")->check(CLI::PositiveNumber);
    app.add_option("--step", o.mapStep,
                   "the map's row spacing, deg (default lambda/2D for --dish: the sky sampled completely)")
        ->check(CLI::PositiveNumber);
    app.add_option("--dish", o.dish, "the dish's diameter for the map's default step, m (default 3)")
        ->check(CLI::PositiveNumber);
    app.add_option("--site", o.site, "the dish's LAT,LON,HEIGHT (deg, deg, m; default the setup's Planner site)");
    app.add_option("--scan-half-length", o.scanHalfLength,
                   "how far a cross scan runs either side of the source on the sky, deg (default 10)");
    app.add_option("--sun-radius", o.sunRadius,
                   "keep the dish this far from the Sun, deg (default 10; 0 for none, as to observe the Sun)");
    app.add_option("--min-el", o.minEl, "the lowest elevation the dish may go to, deg (default 5)");
    app.add_flag("--park", o.park, "park the rotator (rotctld's K) when the observation ends");
    // An empty group hides the option from --help while it still parses.
    app.add_option("--status-every", o.statusEvery, "seconds between status lines (default 60)")
        ->check(CLI::PositiveNumber)
        ->group("");
}

// The options given on the command line over the setup's Radiometer texts.
void ApplyOptions(const Options& o, ToolTexts& texts) {
    if (!o.rtlTcp.empty()) {
        // rfind splits at the last colon, so "localhost:1234" gives host "localhost" and port
        // "1234". Text with no colon becomes the host whole, and the setup's port stays.
        const auto colon = o.rtlTcp.rfind(':');
        texts["radiometer.source"] = kRtlTcp;
        texts["radiometer.host"] = o.rtlTcp.substr(0, colon);
        if (colon != std::string::npos) texts["radiometer.port"] = o.rtlTcp.substr(colon + 1);
    }
    if (!o.soapy.empty()) {
        texts["radiometer.source"] = kSoapy;
        texts["radiometer.device"] = o.soapy;
    }
    if (!o.replay.empty()) {
        texts["radiometer.source"] = kRecording;
        texts["radiometer.recording"] = o.replay;
    }
    // Each pair maps a string option to its setup key; only options actually given overwrite the
    // setup's texts.
    for (const auto& [key, value] : {std::pair{"radiometer.centre", &o.frequency},
                                     {"radiometer.rate", &o.rate},
                                     {"radiometer.gain", &o.gain},
                                     {"radiometer.ppm", &o.ppm},
                                     {"radiometer.tau", &o.tau},
                                     {"radiometer.channels", &o.channels},
                                     {"radiometer.spectrum", &o.spectrum},
                                     {"radiometer.folder", &o.out},
                                     {"radiometer.switchBy", &o.switchBy},
                                     {"radiometer.switchEvery", &o.switchEvery}})
        if (!value->empty()) texts[key] = *value;
    // Flags can only turn these on; a "yes" in the setup cannot be turned off from the command
    // line.
    if (o.raw) texts["radiometer.raw"] = "yes";
    if (o.biasTee) texts["radiometer.biasTee"] = "yes";
    for (const auto& [key, value] : {std::pair{"pointing.rotator", &o.rotator},
                                     {"pointing.scanHalfLength", &o.scanHalfLength},
                                     {"pointing.sunRadius", &o.sunRadius},
                                     {"pointing.minEl", &o.minEl},
                                     {"pointing.dwell", &o.dwell},
                                     {"pointing.offAzimuth", &o.offAzimuth},
                                     {"pointing.offTarget", &o.off}})
        if (!value->empty()) texts[key] = *value;
    if (o.park) texts["pointing.park"] = "yes";
}

// --start: a replay's first sample's UTC, over what the recording says or in place of it.
bool GiveStart(const std::string& text, RadiometerPlan& plan) {
    // No --start leaves the recording's own start, which may be unknown.
    if (text.empty()) return true;
    const std::optional<double> utc = ParseUtc(text);
    if (!utc) {
        std::cerr << "corvane-record: --start \"" << text
                  << "\" is not a UTC time: give it as 2026-12-13T21:00:00Z (seconds may have a fraction)\n";
        return false;
    }
    // The time is parsed before the source is checked, so bad text is reported as such even
    // without --replay.
    if (plan.source != kRecording) {
        std::cerr << "corvane-record: --start is the start of a recording to replay (--replay); a live run starts "
                     "when its first samples come\n";
        return false;
    }
    plan.given.startUtc_s = *utc;
    return true;
}

// What a replay will not know, said before it starts: no velocities without a centre, no UTC
// without a start.
void SayWhatTheRecordingLeavesOut(const RadiometerPlan& plan) {
    // Opens the recording only to read what it says. A non-finite centre or start means the
    // recording does not give it, and a recording that cannot be opened throws here, before the
    // run.
    const std::unique_ptr<SampleSource> source = MakeSource(plan);
    if (!std::isfinite(source->Centre_Hz()))
        std::cerr << "corvane-record: the recording does not say its centre frequency: the spectra have the "
                     "channels' offsets from it and no velocities; give it with --frequency\n";
    if (!std::isfinite(source->RecordedStart_s()))
        std::cerr << "corvane-record: the recording does not say when it was made: its rows have no UTC, their "
                     "elapsed_s counts from its first sample; give the start with --start\n";
}

// The run the setup and the options describe, or nothing when they do not make one (said on
// standard error).
std::optional<RadiometerPlan> PlanOf(const Options& o, ToolTexts& texts) {
    // The centre used when no setup file is given; a setup replaces it with its own main
    // frequency.
    std::string mainFrequency = "1420.405751768";
    if (!o.setupPath.empty()) {
        try {
            const SetupFileContents contents = LoadSetupFile(o.setupPath);
            // The setup's tool texts replace texts as a whole, and ApplyOptions then lays the
            // command line over them.
            texts = contents.setup.tools;
            mainFrequency = contents.setup.Text(InputField::OprFreq);
        } catch (const ESetupFile& e) {
            std::cerr << "corvane-record: " << e.Message() << "\n";
            return std::nullopt;
        }
    }
    ApplyOptions(o, texts);
    std::vector<TextProblem> problems;
    RadiometerPlan plan = RadiometerOf(texts, mainFrequency, UtcNow_s(), problems);
    for (const TextProblem& p : problems) std::cerr << "corvane-record: " << p.key << ": " << p.message << "\n";
    // Every problem is printed before giving up, so one try shows all that is wrong.
    if (!problems.empty() || !GiveStart(o.start, plan)) return std::nullopt;
    if (plan.source == kRecording) try {
            SayWhatTheRecordingLeavesOut(plan);  // and an unreadable recording is said before anything starts
        } catch (const MeasureError& e) {
            std::cerr << "corvane-record: " << e.Message() << "\n";
            return std::nullopt;
        }
    if (o.duration > 0) plan.run.duration_s = o.duration;
    plan.run.recorder = std::string("corvane-record ") + kVersion;
    plan.run.keepHistory = false;  // its rows go to the disk: its memory stays flat however long the night
    // Raw I/Q size follows from the sample rate and the source's native sample type; working that
    // type out can throw for a source that cannot be opened.
    if (plan.run.recording.raw) try {
            std::cerr << "corvane-record: raw I/Q takes "
                      << SizeText(RawBytesPerHour(plan.run.source.sampleRate_Hz, NativeTypeOf(plan))) << " an hour\n";
        } catch (const MeasureError& e) {
            std::cerr << "corvane-record: " << e.Message() << "\n";
            return std::nullopt;
        }
    return plan;
}

// An observation with the rotator, as the options and the setup describe it; nothing, said on
// standard error, when they do not make one.
struct Pointed {
    // The observation to run plus the rotctld address it is sent to; the port default is
    // overwritten from the pointing setup.
    pointing::ObservationPlan plan;
    std::string host;
    std::uint16_t port = 4533;
};
std::optional<Pointed> PointedOf(const Options& o, const ToolTexts& texts, double centre_Hz) {
    std::vector<TextProblem> problems;
    const pointing::PointingSetup setup = pointing::PointingOf(texts, problems);
    for (const TextProblem& p : problems) std::cerr << "corvane-record: " << p.key << ": " << p.message << "\n";
    if (!problems.empty()) return std::nullopt;
    Pointed p;
    p.host = setup.host;
    p.port = setup.port;
    std::string why;
    double stripFrom = 0, stripTo = 0;
    if (!o.strip.empty()) {
        char more = 0;
        // A trailing %c makes sscanf return 3 when anything follows the two numbers, so only
        // exactly "L1,L2" gives 2. For example, "10,30x" is refused, and so are equal ends such as
        // "20,20".
        if (std::sscanf(o.strip.c_str(), "%lf,%lf%c", &stripFrom, &stripTo, &more) != 2 || !std::isfinite(stripFrom) ||
            !std::isfinite(stripTo) || stripFrom == stripTo) {
            std::cerr << "corvane-record: --strip \"" << o.strip
                      << "\" is not L1,L2: two Galactic longitudes in degrees\n";
            return std::nullopt;
        }
    }
    // Built even when there is no strip, but used only then, as the strip's middle on the plane;
    // "10,30" gives "l=20.000000,b=0".
    const std::string stripMiddle = "l=" + std::to_string((stripFrom + stripTo) / 2) + ",b=0";
    // The option that was given names the target; the exclusions set in AddOptions ensure only one
    // of these is non-empty.
    const std::string& named = !o.track.empty()   ? o.track
                               : !o.onOff.empty() ? o.onOff
                               : !o.cross.empty() ? o.cross
                               : !o.map.empty()   ? o.map
                                                  : stripMiddle;
    const auto target = pointing::ParseSkyTarget(named, why);
    if (!target) {
        std::cerr << "corvane-record: "
                  << (!o.track.empty()   ? "--track "
                      : !o.onOff.empty() ? "--on-off "
                      : !o.cross.empty() ? "--cross "
                      : !o.map.empty()   ? "--map "
                                         : "--strip ")
                  << why << "\n";
        return std::nullopt;
    }
    p.plan.mode = !o.track.empty()   ? pointing::ObservingMode::kTrack
                  : !o.onOff.empty() ? pointing::ObservingMode::kOnOff
                  : !o.cross.empty() ? pointing::ObservingMode::kCrossScan
                  : !o.map.empty()   ? pointing::ObservingMode::kMap
                                     : pointing::ObservingMode::kStrip;
    // Nyquist for the dish at the run's centre: lambda / (2 D).
    const double nyquist = 299792458.0 / centre_Hz / (2 * o.dish) * 180 / 3.14159265358979323846;
    if (p.plan.mode == pointing::ObservingMode::kStrip) {
        p.plan.stripFrom_l_deg = stripFrom;
        p.plan.stripTo_l_deg = stripTo;
        p.plan.mapStep_deg = o.mapStep > 0 ? o.mapStep : nyquist;
        // A strip parses --dwell here with its own range, 1 to 3600 s; on/off reads its dwell from
        // the pointing texts instead.
        p.plan.dwell_s = 30;
        if (!o.dwell.empty()) {
            const auto dwell = DecimalNumber(o.dwell);
            if (!dwell || *dwell < 1 || *dwell > 3600) {
                std::cerr << "corvane-record: --dwell \"" << o.dwell << "\" is not 1 to 3600 s\n";
                return std::nullopt;
            }
            p.plan.dwell_s = *dwell;
        }
    }
    if (p.plan.mode == pointing::ObservingMode::kOnOff) {
        // A copy of the texts with the mode and target set lets ObservationOf check dwell, offset
        // and reference as it would for a setup's on/off. This copy leaves the caller's texts
        // unchanged.
        ToolTexts onOff = texts;
        onOff["pointing.observe"] = "on/off";
        onOff["pointing.target"] = named;
        // problems is empty here, because any earlier problem already returned, so only this
        // call's problems are printed.
        const auto request = pointing::ObservationOf(onOff, p.plan.site, problems);
        for (const TextProblem& problem : problems)
            std::cerr << "corvane-record: " << problem.key << ": " << problem.message << "\n";
        if (!request) return std::nullopt;
        p.plan.dwell_s = request->plan.dwell_s;
        p.plan.offAzimuth_deg = request->plan.offAzimuth_deg;
        p.plan.offTarget = request->plan.offTarget;
    }
    if (p.plan.mode == pointing::ObservingMode::kMap) {
        if (!(o.mapSize > 0)) {
            std::cerr << "corvane-record: --map needs the map's --size in degrees\n";
            return std::nullopt;
        }
        p.plan.mapSize_deg = o.mapSize;
        if (o.mapHeight > 0) p.plan.mapHeight_deg = o.mapHeight;
        p.plan.mapFrame = o.frame == "RA/Dec" ? pointing::MapFrame::kEquatorial
                          : o.frame == "l/b"  ? pointing::MapFrame::kGalactic
                                              : pointing::MapFrame::kAzEl;
        p.plan.mapStep_deg = o.mapStep > 0 ? o.mapStep : nyquist;
        // The small tolerance keeps a step given as the rounded Nyquist value from raising the
        // warning.
        if (p.plan.mapStep_deg > nyquist * 1.0001)
            std::cerr << "corvane-record: warning: rows " << p.plan.mapStep_deg << " deg apart undersample a " << o.dish
                      << " m dish's sky (lambda/2D = " << nyquist << " deg)\n";
    }
    p.plan.target = target->target;
    p.plan.targetName = target->name;
    std::vector<TextProblem> ignored;
    // The Planner site's problems are ignored because --site can replace it below.
    p.plan.site = PlannerOf(texts, ignored).site;
    if (!o.site.empty()) {
        double lat = 0, lon = 0, height = 0;
        char tail = 0;
        // As with --strip, a trailing character makes sscanf return 4 and is refused. Latitude and
        // longitude are range-checked, but height is not.
        if (std::sscanf(o.site.c_str(), "%lf,%lf,%lf%c", &lat, &lon, &height, &tail) != 3 || std::fabs(lat) > 90 ||
            std::fabs(lon) > 180) {
            std::cerr << "corvane-record: --site \"" << o.site << "\" is not LAT,LON,HEIGHT (deg, deg, m)\n";
            return std::nullopt;
        }
        p.plan.site = {lat, lon, height};
    }
    p.plan.refraction = setup.refraction;
    p.plan.limits.user = setup.limits;
    p.plan.scanHalfLength_deg = setup.scanHalfLength_deg;
    p.plan.stuckAfter_s = setup.stuckAfter_s;
    p.plan.parkAtEnd = setup.park;
    p.plan.model = setup.model;
    // --duration bounds how long a track or on/off runs; without it the plan's own value stands.
    if (o.duration > 0) p.plan.trackFor_s = o.duration;
    return p;
}

// The pointing recording beside the run's others: "<UTC>-pointing.csv" in its folder, with the
// run's identifier.
std::unique_ptr<analysis::PointingRecorder> PointingRecorderFor(const Pointed& p, const RadiometerPlan& plan) {
    // The folder may not exist yet this early, before the run has made it, and the recorder needs
    // it to open its file.
    std::filesystem::create_directories(plan.run.recording.folder);
    // The file is named by the UTC at creation, before the run's own files exist, so its time can
    // differ slightly from theirs.
    const std::string path = plan.run.recording.folder + "/" + FormatUtcCompact(UtcNow_s()) + "-pointing.csv";
    return std::make_unique<analysis::PointingRecorder>(path, plan.run.recorder, plan.run.run,
                                                        pointing::PointingHeader(p.plan, p.host, p.port, UtcNow_s()));
}

// Runs until the run ends or a signal asks it to, with a status line every so often. With an
// observation, the run ends when it does.
void Follow(RadiometerRun& run, double statusEvery_s, pointing::Observation* observation) {
    // statusEvery_s is a double, so a fractional interval such as 0.5 s converts to steady_clock
    // ticks without truncating to whole seconds.
    const auto every =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(statusEvery_s));
    bool announced = false;
    auto nextStatus = std::chrono::steady_clock::now() + every;
    while (!run.Ended()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto s = run.Latest();
        // A signal stops both the run and the observation; an observation that has ended stops the
        // run, so a cross scan's end ends the recording.
        if (gStop) run.RequestStop();
        if (observation && gStop) observation->RequestStop();
        if (observation && observation->Ended()) run.RequestStop();
        // Announced once, when the run first reports where it records.
        if (!announced && !s->status.recordingPath.empty()) {
            announced = true;
            std::cerr << "corvane-record: measuring " << s->status.source << ", recording into "
                      << s->status.recordingPath << "\n";
        }
        if (!s->status.recordingError.empty()) run.RequestStop();  // a night not recorded is lost
        if (std::chrono::steady_clock::now() >= nextStatus) {
            // Adding the interval to the last due time, rather than to now, keeps status lines on
            // a fixed schedule despite the 50 ms polling.
            nextStatus += every;
            std::cerr << StatusLine(s->status) << "\n";
        }
    }
    // Ended only says the run has finished; Wait joins it, so the status read afterwards is final.
    run.Wait();
}

// The last status line and how the run ended, as the exit status.
int Ending(const RunStatus& s) {
    std::cerr << StatusLine(s) << "\n";
    // A failed measurement is reported ahead of a recording error, so when both happen the status
    // is 1, not 3.
    if (s.state == RunState::kFailed) {
        std::cerr << "corvane-record: " << s.message << "\n";
        return kMeasurementFailed;
    }
    if (!s.recordingError.empty()) {
        std::cerr << "corvane-record: " << s.recordingError << "\n";
        return kOutputFailed;
    }
    std::cerr << "corvane-record: " << s.message << "; " << s.samplesReceived << " samples, " << s.samplesLost
              << " lost\n";
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Measures total power and spectra from an SDR and records them, without a window.\n"
        "Exit status 0 when the run ended as asked, 1 when the measurement could not be made,\n"
        "2 on bad usage or an unreadable input, 3 when the recording could not be written.",
        "corvane-record"};
    Options options;
    AddOptions(app, options);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        // app.exit prints help, version or the parse error; help and version return 0, and
        // anything else becomes status 2.
        return app.exit(e) == 0 ? 0 : kBadUsage;
    }
    ToolTexts texts;
    std::optional<RadiometerPlan> plan = PlanOf(options, texts);
    if (!plan) return kBadUsage;
    std::optional<Pointed> pointed;
    // Any observing mode needs the rotator plan, which is built from the same texts PlanOf filled.
    if (!options.track.empty() || !options.onOff.empty() || !options.cross.empty() || !options.map.empty() ||
        !options.strip.empty()) {
        pointed = PointedOf(options, texts, plan->run.source.centre_Hz);
        if (!pointed) return kBadUsage;
        plan->run.run = NewRunIdentifier();  // the pointing recording's and the power's
    }

    // Handlers are installed only after planning, so an interrupt while the setup is read still
    // ends the process at once.
    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    // With SIGPIPE ignored, a write to a closed network peer fails with an error instead of
    // killing the process mid-night.
    std::signal(SIGPIPE, SIG_IGN);
    std::unique_ptr<analysis::PointingRecorder> pointingRecorder;
    std::unique_ptr<pointing::Observation> observation;
    std::string pointingFailure;
    // Guards pointingFailure, which the sink writes on the observation's thread and main reads
    // after Wait.
    std::mutex pointingMutex;
    try {
        if (pointed) {
            pointingRecorder = PointingRecorderFor(*pointed, *plan);
            // On the observation's control thread: a reading the disk will not take ends it.
            auto sink = [&](const pointing::PointingReading& r) {
                try {
                    pointingRecorder->Write({r.utc_s, r.reported.az_deg, r.reported.el_deg, r.commanded.az_deg,
                                             r.commanded.el_deg, r.source.az_deg, r.source.el_deg, r.mark,
                                             r.beam.icrs.ra_deg, r.beam.icrs.dec_deg, r.beam.galactic.l_deg,
                                             r.beam.galactic.b_deg});
                } catch (const Exception& e) {
                    // Setting gStop lets Follow stop both run and observation on its next poll, so
                    // power is not recorded without its pointing rows.
                    std::lock_guard lock(pointingMutex);
                    pointingFailure = e.Message();
                    gStop = true;
                }
            };
            observation =
                std::make_unique<pointing::Observation>(pointed->plan, pointed->host, pointed->port, sink, UtcNow_s);
            std::cerr << "corvane-record: " << pointing::ModeName(pointed->plan.mode) << " of "
                      << pointed->plan.targetName << " through rotctld " << pointed->host << ":" << pointed->port
                      << ", rows in " << pointingRecorder->Path() << "\n";
        }
        // The lambda copies the plan by value, so the source can be made on the run's own thread
        // after this scope's plan changes.
        RadiometerRun run([plan = *plan] { return MakeSource(plan); }, plan->run);
        run.Start();
        // The radiometer starts first, so it is already recording when the dish begins to move.
        if (observation) observation->Start();
        Follow(run, options.statusEvery, observation.get());
        int status = Ending(run.Latest()->status);
        if (observation) {
            // The observation is stopped and joined before its message and pointingFailure are
            // read. A failure from the sink wins over the observation's own message. An early end
            // turns status 0 into 1, but a status of 1 or 3 from Ending stays.
            observation->RequestStop();
            observation->Wait();
            std::lock_guard lock(pointingMutex);
            const std::string why = !pointingFailure.empty() ? pointingFailure : observation->Message();
            if (!why.empty()) {
                std::cerr << "corvane-record: the " << pointing::ModeName(pointed->plan.mode) << " ended early: " << why
                          << "\n";
                if (status == 0) status = kMeasurementFailed;
            }
        }
        return status;
    } catch (const MeasureError& e) {
        std::cerr << "corvane-record: " << e.Message() << "\n";
        return kBadUsage;
    } catch (const Exception& e) {  // the rotator refused the plan or could not be reached
        std::cerr << "corvane-record: " << e.Message() << "\n";
        return kMeasurementFailed;
    }
}
