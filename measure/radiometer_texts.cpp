/*
 * Turns the Radiometer's setup texts, read by key through a ToolTextReader, into a RadiometerPlan:
 * which source to open, its receiver settings, the run's integration and spectrum timing, where to
 * record and any frequency switching. RadiometerOf reads each key in turn. An unusable text
 * becomes a problem under its key while a default is kept, so one call gathers every problem at
 * once. SwitchingOf runs last because it checks the schedule against the sample rate already read.
 * MakeSource builds a fresh source of the chosen kind from a plan, and NativeTypeOf asks such a
 * source for the raw sample type it delivers.
 */
#include "measure/radiometer_texts.h"

#include <cmath>
#include <cstdlib>
#include <vector>

#include "analysis/utc_time.h"
#include "measure/measure_error.h"
#include "measure/rtl_tcp_source.h"
#include "measure/sigmf_source.h"
#include "measure/soapy_source.h"

namespace corvane::measure {
using analysis::FormatUtc;

namespace {

// Strips only spaces and tabs, from both ends: "  1420 " gives "1420", and a text of nothing but
// blanks gives "".
std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

}  // namespace

std::string DefaultRecordingFolder(double utc_s) {
    const char* home = std::getenv("HOME");
    // The first ten characters of the formatted UTC time are its date part, the text before the
    // "T", so every run on one UTC day shares a folder.
    const std::string day = FormatUtc(utc_s, 0).substr(0, 10);
    // An unset or empty HOME falls back to ".", giving a folder relative to the current one.
    return std::string(home && *home ? home : ".") + "/Corvane/recordings/" + day;
}

namespace {

// Frequency switching, when "Switch by" gives the reference's offset.
void SwitchingOf(ToolTextReader& r, RadiometerPlan& plan) {
    // A blank offset means no switching, and then switchEvery is never read, so its text raises no
    // problem.
    if (Trim(r.Text("radiometer.switchBy")).empty()) return;
    const double by =
        r.Within("radiometer.switchBy", -100, 100, NAN, "an offset from -100 to 100 MHz (empty: no switching)");
    const double every = r.Within("radiometer.switchEvery", 0.1, 3600, NAN, "a time on each centre from 0.1 to 3600 s");
    // A rejected text yields the NaN default after its problem is reported, and the plan's
    // switching stays as it was.
    if (std::isnan(by) || std::isnan(every)) return;
    FrequencySwitching& s = plan.run.switching;
    // MHz to Hz, e.g. 1.5 becomes 1 500 000 Hz; both values are stored before the checks below, so
    // even a plan with a problem holds what was typed.
    s.offset_Hz = by * 1e6;
    s.period_s = every;
    if (s.offset_Hz == 0) {
        r.Problem("radiometer.switchBy", "switching by 0 MHz is no switching: leave it empty");
    } else if (plan.source == kRecording) {
        r.Problem("radiometer.switchBy",
                  "a recording cannot be frequency-switched: it holds the frequencies it was made at");
    } else {
        try {
            // A MeasureError from SwitchingSchedule, its rejection of this period at this sample
            // rate, is reported under switchEvery instead of escaping from the reading.
            SwitchingSchedule(s, plan.run.source.sampleRate_Hz);
        } catch (const MeasureError& e) {
            r.Problem("radiometer.switchEvery", e.Message());
        }
    }
}

}  // namespace

RadiometerPlan RadiometerOf(const ToolTexts& texts, const std::string& mainFrequency_MHz, double nowUtc_s,
                            std::vector<TextProblem>& problems) {
    ToolTextReader r(texts, problems);
    // Every key is read trimmed, so surrounding blanks neither spoil a value nor make an empty one
    // look filled.
    const auto text = [&](const std::string& key) { return Trim(r.Text(key)); };
    RadiometerPlan plan;
    plan.source = text("radiometer.source");
    if (plan.source != kRtlTcp && plan.source != kSoapy && plan.source != kRecording) {
        r.Problem("radiometer.source", "\"" + plan.source + "\" is not a source: rtl_tcp, SoapySDR or recording");
        // The unknown source is replaced by rtl_tcp so the checks below still compare against one
        // of the three kinds.
        plan.source = kRtlTcp;
    }
    plan.host = text("radiometer.host");
    if (plan.source == kRtlTcp && plan.host.empty()) r.Problem("radiometer.host", "an rtl_tcp server needs a host");
    // Within reports anything outside 1..65535 and gives 1234 instead, so the cast to uint16 never
    // wraps.
    plan.port = static_cast<std::uint16_t>(r.Within("radiometer.port", 1, 65535, 1234, "a port from 1 to 65535"));
    plan.device = text("radiometer.device");
    plan.recording = text("radiometer.recording");
    if (plan.source == kRecording && plan.recording.empty())
        r.Problem("radiometer.recording", "choose a recording (.sigmf-meta) to replay");
    // A replay's start in UTC, over the recording's own (one that does not say it has none).
    if (const std::string start = text("radiometer.start"); plan.source == kRecording && !start.empty()) {
        if (const std::optional<double> utc = analysis::ParseUtc(start))
            plan.given.startUtc_s = *utc;
        else
            r.Problem(
                "radiometer.start",
                "\"" + start + "\" is not a UTC time: give it as 2026-12-13T21:00:00Z (seconds may have a fraction)");
    }

    RunSettings& run = plan.run;
    const std::string centre = text("radiometer.centre");
    if (centre.empty()) {
        // The main window says what is wrong with its own text; the hydrogen line stands in.
        const auto main = DecimalNumber(mainFrequency_MHz);
        // The main frequency is used only when it parses and lies in (0, 100000] MHz, e.g. "1420"
        // gives 1.42e9 Hz; otherwise the hydrogen line. No problem is raised here.
        run.source.centre_Hz = main && *main > 0 && *main <= 1e5 ? *main * 1e6 : 1420.405751768e6;
    } else {
        run.source.centre_Hz =
            r.Within("radiometer.centre", 0.001, 100000, 1420.405751768, "a frequency from 0.001 to 100 000 MHz") * 1e6;
        if (plan.source == kRecording) plan.given.centre_Hz = run.source.centre_Hz;
    }
    // Read before the spectrum frames and the switching check, which both depend on it.
    run.source.sampleRate_Hz =
        r.Within("radiometer.rate", 0.001, 100, 2.4, "a sample rate from 0.001 to 100 MS/s") * 1e6;
    // An empty gain is not read, leaving run.source.gain_dB as RunSettings sets it, which the
    // message calls automatic.
    if (const std::string gain = text("radiometer.gain"); !gain.empty())
        run.source.gain_dB = r.Within("radiometer.gain", -20, 100, 0, "a gain from -20 to 100 dB (empty: automatic)");
    run.source.correction_ppm =
        r.Within("radiometer.ppm", -kMostCorrection_ppm, kMostCorrection_ppm, 0,
                 "a correction from -200 to 200 ppm (a crystal further off is broken, not in need of correction)");
    const std::string biasTee = text("radiometer.biasTee");
    if (biasTee != "yes" && biasTee != "no")
        r.Problem("radiometer.biasTee", "\"" + biasTee + "\" is neither yes nor no");
    // Any text other than exactly "yes" is reported above and counts as off.
    run.source.biasTee = biasTee == "yes" && plan.source != kRecording;  // a recording has no receiver to power
    const double channels =
        r.Within("radiometer.channels", 256, 65536, 4096, "a number of channels from 256 to 65 536");
    run.channels = static_cast<std::size_t>(std::llround(channels));
    // llround rounds before the cast, and a fraction is reported: 4096.5 becomes 4097 channels
    // with a problem.
    if (std::round(channels) != channels) r.Problem("radiometer.channels", "the number of channels is a whole number");
    run.tau_s = r.Within("radiometer.tau", 0.001, 3600, 1, "an integration time from 0.001 to 3600 s");
    const double spectrum = r.Within("radiometer.spectrum", 0.001, 3600, 10, "a spectrum average from 0.001 to 3600 s");
    run.spectrum_s = spectrum;
    // Depends on the spectrum time, sample rate and channel count just read, so those lines must
    // come first.
    run.framesPerSpectrum = FramesPerSpectrum(spectrum, run.source.sampleRate_Hz, run.channels);
    run.recording.folder = text("radiometer.folder");
    if (run.recording.folder.empty()) run.recording.folder = DefaultRecordingFolder(nowUtc_s);
    const std::string raw = text("radiometer.raw");
    if (raw != "yes" && raw != "no") r.Problem("radiometer.raw", "\"" + raw + "\" is neither yes nor no");
    // As with the bias tee, a text other than "yes" or "no" is reported and counts as off.
    run.recording.raw = raw == "yes";
    // A new run is not calibrated by another's calibration unless the user carries it over.
    if (text("radiometer.carryCalibration") == "yes" && !text("radiometer.calibration").empty())
        run.calibration = text("radiometer.calibration") + " (carried over from an earlier run)";
    // Last, because it needs plan.source and the sample rate already settled.
    SwitchingOf(r, plan);
    return plan;
}

// Any source that is neither SoapySDR nor a recording gets rtl_tcp, matching the fallback
// RadiometerOf applies to an unknown source.
std::unique_ptr<SampleSource> MakeSource(const RadiometerPlan& plan) {
    if (plan.source == kSoapy) return std::make_unique<SoapySource>(plan.device);
    if (plan.source == kRecording) return std::make_unique<SigmfSource>(plan.recording, plan.given);
    return std::make_unique<RtlTcpSource>(plan.host, plan.port);
}

// Builds a source only to ask its native type; the temporary is destroyed when the call returns.
SigmfType NativeTypeOf(const RadiometerPlan& plan) { return MakeSource(plan)->NativeType(); }

}  // namespace corvane::measure
