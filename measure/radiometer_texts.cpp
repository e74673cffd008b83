#include "radiometer_texts.h"

#include <cmath>
#include <cstdlib>

#include "rtl_tcp_source.h"
#include "sigmf_source.h"
#include "soapy_source.h"
#include "utc_time.h"

namespace corvane::measure {

const std::vector<ToolInput>& RadiometerInputTexts() {
    static const std::vector<ToolInput> kInputs{
        {"radiometer.source", "Source", kRtlTcp},
        {"radiometer.host", "Host", "127.0.0.1"},
        {"radiometer.port", "Port", "1234"},
        {"radiometer.device", "SoapySDR device", "driver=rtlsdr"},
        {"radiometer.recording", "Recording", ""},
        {"radiometer.centre", "Centre (MHz)", ""},
        {"radiometer.rate", "Sample rate (MS/s)", "2.4"},
        {"radiometer.gain", "Gain (dB)", ""},
        {"radiometer.channels", "Channels", "4096"},
        {"radiometer.tau", "Integration (s)", "1"},
        {"radiometer.spectrum", "Spectrum average (s)", "10"},
        {"radiometer.folder", "Record into", ""},
        {"radiometer.raw", "Raw I/Q", "no"},
    };
    return kInputs;
}

std::string RadiometerText(const ToolTexts& texts, const std::string& key) {
    if (const auto it = texts.find(key); it != texts.end()) return it->second;
    for (const ToolInput& input : RadiometerInputTexts())
        if (input.key == key) return input.initial;
    return "";
}

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// A plain decimal number, "." or "," as its separator; nothing else in the text.
std::optional<double> Number(const std::string& text) {
    std::string t = Trim(text);
    if (t.empty() || t.find_first_not_of("+-0123456789.,eE") != std::string::npos) return std::nullopt;
    if (t.find(',') != std::string::npos) {
        if (t.find('.') != std::string::npos) return std::nullopt;
        t[t.find(',')] = '.';
    }
    char* end = nullptr;
    const double v = std::strtod(t.c_str(), &end);
    if (end != t.c_str() + t.size() || !std::isfinite(v)) return std::nullopt;
    return v;
}

class Reader {
public:
    Reader(const ToolTexts& texts, std::vector<TextProblem>& problems) : texts_(texts), problems_(problems) {}

    std::string Text(const std::string& key) const { return Trim(RadiometerText(texts_, key)); }

    // The number under key within [low, high]; the fallback (and a problem) otherwise.
    double Within(const std::string& key, double low, double high, double fallback, const std::string& what) {
        const std::string text = Text(key);
        const auto v = Number(text);
        if (!v || *v < low || *v > high) {
            problems_.push_back({key, "\"" + text + "\" is not " + what});
            return fallback;
        }
        return *v;
    }

    void Problem(const std::string& key, const std::string& message) { problems_.push_back({key, message}); }

private:
    const ToolTexts& texts_;
    std::vector<TextProblem>& problems_;
};

}  // namespace

std::size_t FramesFor(double seconds, double rate_Hz, std::size_t channels) {
    const double hop = static_cast<double>(channels) / 2.0;
    return static_cast<std::size_t>(std::max(1.0, std::round((seconds * rate_Hz - hop) / hop)));
}

std::string DefaultRecordingFolder(double utc_s) {
    const char* home = std::getenv("HOME");
    const std::string day = FormatUtc(utc_s, 0).substr(0, 10);
    return std::string(home && *home ? home : ".") + "/Corvane/recordings/" + day;
}

RadiometerPlan RadiometerOf(const ToolTexts& texts, const std::string& mainFrequency_MHz, double nowUtc_s,
                            std::vector<TextProblem>& problems) {
    Reader r(texts, problems);
    RadiometerPlan plan;
    plan.source = r.Text("radiometer.source");
    if (plan.source != kRtlTcp && plan.source != kSoapy && plan.source != kRecording) {
        r.Problem("radiometer.source", "\"" + plan.source + "\" is not a source: rtl_tcp, SoapySDR or recording");
        plan.source = kRtlTcp;
    }
    plan.host = r.Text("radiometer.host");
    if (plan.source == kRtlTcp && plan.host.empty()) r.Problem("radiometer.host", "an rtl_tcp server needs a host");
    plan.port = static_cast<std::uint16_t>(r.Within("radiometer.port", 1, 65535, 1234, "a port from 1 to 65535"));
    plan.device = r.Text("radiometer.device");
    plan.recording = r.Text("radiometer.recording");
    if (plan.source == kRecording && plan.recording.empty())
        r.Problem("radiometer.recording", "choose a recording (.sigmf-meta) to replay");

    RunSettings& run = plan.run;
    const std::string centre = r.Text("radiometer.centre");
    if (centre.empty()) {
        const auto main = Number(mainFrequency_MHz);
        run.source.centre_Hz = main && *main > 0 ? *main * 1e6 : 1420.405751768e6;
    } else {
        run.source.centre_Hz =
            r.Within("radiometer.centre", 0.001, 100000, 1420.405751768, "a frequency from 0.001 to 100 000 MHz") * 1e6;
    }
    run.source.sampleRate_Hz =
        r.Within("radiometer.rate", 0.001, 100, 2.4, "a sample rate from 0.001 to 100 MS/s") * 1e6;
    if (const std::string gain = r.Text("radiometer.gain"); !gain.empty())
        run.source.gain_dB = r.Within("radiometer.gain", -20, 100, 0, "a gain from -20 to 100 dB (empty: automatic)");
    const double channels =
        r.Within("radiometer.channels", 256, 65536, 4096, "a number of channels from 256 to 65 536");
    run.channels = static_cast<std::size_t>(std::llround(channels));
    if (std::round(channels) != channels) r.Problem("radiometer.channels", "the number of channels is a whole number");
    run.tau_s = r.Within("radiometer.tau", 0.001, 3600, 1, "an integration time from 0.001 to 3600 s");
    const double spectrum = r.Within("radiometer.spectrum", 0.001, 3600, 10, "a spectrum average from 0.001 to 3600 s");
    run.framesPerSpectrum = FramesFor(spectrum, run.source.sampleRate_Hz, run.channels);
    run.recording.folder = r.Text("radiometer.folder");
    if (run.recording.folder.empty()) run.recording.folder = DefaultRecordingFolder(nowUtc_s);
    const std::string raw = r.Text("radiometer.raw");
    if (raw != "yes" && raw != "no") r.Problem("radiometer.raw", "\"" + raw + "\" is neither yes nor no");
    run.recording.raw = raw == "yes";
    return plan;
}

std::unique_ptr<SampleSource> MakeSource(const RadiometerPlan& plan) {
    if (plan.source == kSoapy) return std::make_unique<SoapySource>(plan.device);
    if (plan.source == kRecording) return std::make_unique<SigmfSource>(plan.recording);
    return std::make_unique<RtlTcpSource>(plan.host, plan.port);
}

}  // namespace corvane::measure
