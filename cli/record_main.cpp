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
#include <iostream>
#include <optional>
#include <thread>

#include "analysis/utc_time.h"
#include "files/setup_file.h"
#include "measure/measure_error.h"
#include "measure/radiometer_texts.h"
#include "measure/recording.h"
#include "measure/run_texts.h"
#include "revision.h"

namespace {

using namespace corvane;
using namespace corvane::measure;
using namespace corvane::analysis;

constexpr int kMeasurementFailed = 1;
constexpr int kBadUsage = 2;
constexpr int kOutputFailed = 3;

std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }

std::string StatusLine(const RunStatus& s) { return FormatUtc(UtcNow_s(), 0) + "  " + StatusText(s); }

struct Options {
    std::string setupPath, rtlTcp, soapy, replay, frequency, rate, gain, ppm, tau, channels, spectrum, out, switchBy,
        switchEvery, start;
    double duration = 0, statusEvery = 60;
    bool raw = false, biasTee = false;
};

void AddOptions(CLI::App& app, Options& o) {
    app.set_version_flag("--version", std::string("corvane-record ") + kVersion);
    app.add_option("SETUP", o.setupPath, "a setup file (.corvane) whose Radiometer settings to use");
    auto* rtl = app.add_option("--rtl-tcp", o.rtlTcp, "an rtl_tcp server, HOST:PORT (default 127.0.0.1:1234)");
    auto* soapy = app.add_option("--soapy", o.soapy, "a SoapySDR device, e.g. driver=rtlsdr");
    auto* replay = app.add_option("--replay", o.replay, "a SigMF recording (.sigmf-meta) to measure again");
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
    app.add_option("--status-every", o.statusEvery, "seconds between status lines (default 60)")
        ->check(CLI::PositiveNumber)
        ->group("");
}

// The options given on the command line over the setup's Radiometer texts.
void ApplyOptions(const Options& o, ToolTexts& texts) {
    if (!o.rtlTcp.empty()) {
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
    if (o.raw) texts["radiometer.raw"] = "yes";
    if (o.biasTee) texts["radiometer.biasTee"] = "yes";
}

// --start: a replay's first sample's UTC, over what the recording says or in place of it.
bool GiveStart(const std::string& text, RadiometerPlan& plan) {
    if (text.empty()) return true;
    const std::optional<double> utc = ParseUtc(text);
    if (!utc) {
        std::cerr << "corvane-record: --start \"" << text
                  << "\" is not a UTC time: give it as 2026-12-13T21:00:00Z (seconds may have a fraction)\n";
        return false;
    }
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
std::optional<RadiometerPlan> PlanOf(const Options& o) {
    ToolTexts texts;
    std::string mainFrequency = "1420.405751768";
    if (!o.setupPath.empty()) {
        try {
            const SetupFileContents contents = LoadSetupFile(o.setupPath);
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
    if (plan.run.recording.raw) try {
            std::cerr << "corvane-record: raw I/Q takes "
                      << SizeText(RawBytesPerHour(plan.run.source.sampleRate_Hz, NativeTypeOf(plan))) << " an hour\n";
        } catch (const MeasureError& e) {
            std::cerr << "corvane-record: " << e.Message() << "\n";
            return std::nullopt;
        }
    return plan;
}

// Runs until the run ends or a signal asks it to, with a status line every so often.
void Follow(RadiometerRun& run, double statusEvery_s) {
    const auto every =
        std::chrono::duration_cast<std::chrono::steady_clock::duration>(std::chrono::duration<double>(statusEvery_s));
    bool announced = false;
    auto nextStatus = std::chrono::steady_clock::now() + every;
    while (!run.Ended()) {
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        const auto s = run.Latest();
        if (gStop) run.RequestStop();
        if (!announced && !s->status.recordingPath.empty()) {
            announced = true;
            std::cerr << "corvane-record: measuring " << s->status.source << ", recording into "
                      << s->status.recordingPath << "\n";
        }
        if (!s->status.recordingError.empty()) run.RequestStop();  // a night not recorded is lost
        if (std::chrono::steady_clock::now() >= nextStatus) {
            nextStatus += every;
            std::cerr << StatusLine(s->status) << "\n";
        }
    }
    run.Wait();
}

// The last status line and how the run ended, as the exit status.
int Ending(const RunStatus& s) {
    std::cerr << StatusLine(s) << "\n";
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
        return app.exit(e) == 0 ? 0 : kBadUsage;
    }
    const std::optional<RadiometerPlan> plan = PlanOf(options);
    if (!plan) return kBadUsage;

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        RadiometerRun run([plan = *plan] { return MakeSource(plan); }, plan->run);
        run.Start();
        Follow(run, options.statusEvery);
        return Ending(run.Latest()->status);
    } catch (const MeasureError& e) {
        std::cerr << "corvane-record: " << e.Message() << "\n";
        return kBadUsage;
    }
}
