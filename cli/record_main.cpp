// corvane-record: the radiometer without a window, for a night on a small computer. It measures
// from an rtl_tcp server, a SoapySDR device or a recording, records total power and spectra (and
// raw I/Q when asked), prints a status line a minute on standard error, and ends cleanly on
// SIGINT or SIGTERM with every row on disk.
//
// Exit status: 0 when the run ended as asked, 1 on a measurement error (the source never came,
// the recording could not go on), 2 on bad usage.
#include <CLI/CLI.hpp>
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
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

std::atomic<bool> gStop{false};
void OnSignal(int) { gStop = true; }

std::string StatusLine(const RunStatus& s) { return FormatUtc(UtcNow_s(), 0) + "  " + StatusText(s); }

}  // namespace

int main(int argc, char** argv) {
    CLI::App app{
        "Measures total power and spectra from an SDR and records them, without a window.\n"
        "Exit status 0 when the run ended as asked, 1 on a measurement error, 2 on bad usage.",
        "corvane-record"};
    app.set_version_flag("--version", std::string("corvane-record ") + kVersion);
    std::string setupPath, rtlTcp, soapy, replay, frequency, rate, gain, tau, channels, spectrum, out, switchBy,
        switchEvery;
    double duration = 0, statusEvery = 60;
    bool raw = false;
    app.add_option("SETUP", setupPath, "a setup file (.corvane) whose Radiometer settings to use");
    auto* oRtl = app.add_option("--rtl-tcp", rtlTcp, "an rtl_tcp server, HOST:PORT (default 127.0.0.1:1234)");
    auto* oSoapy = app.add_option("--soapy", soapy, "a SoapySDR device, e.g. driver=rtlsdr");
    auto* oReplay = app.add_option("--replay", replay, "a SigMF recording (.sigmf-meta) to measure again");
    oRtl->excludes(oSoapy)->excludes(oReplay);
    oSoapy->excludes(oReplay);
    app.add_option("--frequency", frequency, "centre frequency, MHz (default: the setup's, or 1420.405751768)");
    app.add_option("--rate", rate, "sample rate, MS/s (default 2.4)");
    app.add_option("--gain", gain, "tuner gain, dB (default automatic)");
    app.add_option("--duration", duration, "seconds to measure (default: until SIGINT or SIGTERM)")
        ->check(CLI::PositiveNumber);
    app.add_option("--tau", tau, "integration time of each power row, s (default 1)");
    app.add_option("--channels", channels, "channels of the spectrum, 256 to 65536 (default 4096)");
    app.add_option("--spectrum", spectrum, "seconds averaged into each spectrum row (default 10)");
    app.add_option("--out", out, "folder to record into (default ~/Corvane/recordings/DATE)");
    app.add_option("--switch-by", switchBy,
                   "frequency switching for a line: the reference centre's offset, MHz (default: no switching)");
    app.add_option("--switch-every", switchEvery, "seconds on each centre when switching (default 2)");
    app.add_flag("--raw", raw, "also record the raw I/Q as SigMF (2.4 MS/s is 17 GB an hour)");
    app.add_option("--status-every", statusEvery, "seconds between status lines (default 60)")
        ->check(CLI::PositiveNumber)
        ->group("");
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kBadUsage;
    }

    ToolTexts texts;
    std::string mainFrequency = "1420.405751768";
    if (!setupPath.empty()) {
        try {
            const SetupFileContents contents = LoadSetupFile(setupPath);
            texts = contents.setup.tools;
            mainFrequency = contents.setup.Text(InputField::OprFreq);
        } catch (const ESetupFile& e) {
            std::cerr << "corvane-record: " << e.Message() << "\n";
            return kBadUsage;
        }
    }
    if (!rtlTcp.empty()) {
        const auto colon = rtlTcp.rfind(':');
        texts["radiometer.source"] = kRtlTcp;
        texts["radiometer.host"] = rtlTcp.substr(0, colon);
        if (colon != std::string::npos) texts["radiometer.port"] = rtlTcp.substr(colon + 1);
    }
    if (!soapy.empty()) {
        texts["radiometer.source"] = kSoapy;
        texts["radiometer.device"] = soapy;
    }
    if (!replay.empty()) {
        texts["radiometer.source"] = kRecording;
        texts["radiometer.recording"] = replay;
    }
    for (const auto& [key, value] : {std::pair{"radiometer.centre", &frequency},
                                     {"radiometer.rate", &rate},
                                     {"radiometer.gain", &gain},
                                     {"radiometer.tau", &tau},
                                     {"radiometer.channels", &channels},
                                     {"radiometer.spectrum", &spectrum},
                                     {"radiometer.folder", &out},
                                     {"radiometer.switchBy", &switchBy},
                                     {"radiometer.switchEvery", &switchEvery}})
        if (!value->empty()) texts[key] = *value;
    if (raw) texts["radiometer.raw"] = "yes";

    std::vector<TextProblem> problems;
    RadiometerPlan plan = RadiometerOf(texts, mainFrequency, UtcNow_s(), problems);
    if (!problems.empty()) {
        for (const TextProblem& p : problems) std::cerr << "corvane-record: " << p.key << ": " << p.message << "\n";
        return kBadUsage;
    }
    if (duration > 0) plan.run.duration_s = duration;
    plan.run.recorder = std::string("corvane-record ") + kVersion;
    if (plan.run.recording.raw) try {
            std::cerr << "corvane-record: raw I/Q takes "
                      << SizeText(RawBytesPerHour(plan.run.source.sampleRate_Hz, NativeTypeOf(plan))) << " an hour\n";
        } catch (const MeasureError& e) {
            std::cerr << "corvane-record: " << e.Message() << "\n";
            return kBadUsage;
        }

    std::signal(SIGINT, OnSignal);
    std::signal(SIGTERM, OnSignal);
    std::signal(SIGPIPE, SIG_IGN);
    try {
        RadiometerRun run([plan] { return MakeSource(plan); }, plan.run);
        run.Start();
        bool announced = false;
        auto nextStatus = std::chrono::steady_clock::now() + std::chrono::duration<double>(statusEvery);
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
                nextStatus += std::chrono::duration_cast<std::chrono::steady_clock::duration>(
                    std::chrono::duration<double>(statusEvery));
                std::cerr << StatusLine(s->status) << "\n";
            }
        }
        run.Wait();
        const RunStatus s = run.Latest()->status;
        std::cerr << StatusLine(s) << "\n";
        if (s.state == RunState::kFailed) {
            std::cerr << "corvane-record: " << s.message << "\n";
            return kMeasurementFailed;
        }
        if (!s.recordingError.empty()) {
            std::cerr << "corvane-record: " << s.recordingError << "\n";
            return kMeasurementFailed;
        }
        std::cerr << "corvane-record: " << s.message << "; " << s.samplesReceived << " samples, " << s.samplesLost
                  << " lost\n";
    } catch (const MeasureError& e) {
        std::cerr << "corvane-record: " << e.Message() << "\n";
        return kBadUsage;
    }
    return 0;
}
