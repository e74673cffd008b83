/*
 * Turns a calibration's origin (its run, when it was made and the receiver's settings) into the
 * one-line key=value text kept in the setup and back again, builds the same origin from a
 * recording's header, and decides in KelvinFor whether a kept calibration applies to a recording.
 * OriginText writes the ';'-separated text and OriginOf reads it. OriginOfRecording collects only
 * the settings listed in kSettings, plus the channel count. KelvinFor compares the kept origin
 * with the recording's, setting by setting, through Same and SettingText, and pushes a note onto
 * the caller's list on each of its paths.
 */
#include "analysis/calibration_origin.h"

#include <cmath>
#include <cstdio>

#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "planning/station_texts.h"

namespace corvane::analysis {

namespace {

// Not a header key: the channel count comes from the spectra and is named here so that it sits
// beside the header's keys in the receiver map.
constexpr std::string_view kChannels = "channels";

// The receiver's settings a calibration depends on, and how each is said: before the value and
// after it, its unit and its scale.
struct Setting {
    std::string_view key, before, unit;
    double scale;
};
// The scale turns the header's unit into the one said: Hz x 1e-6 gives MHz, so a sample rate of
// 1024000 reads as 1.024 MS/s. The order here is the order of the mismatch warnings.
constexpr Setting kSettings[] = {{format::kGain, "a gain of ", " dB", 1},
                                 {format::kSampleRate, "a sample rate of ", " MS/s", 1e-6},
                                 {format::kCentre, "a centre of ", " MHz", 1e-6},
                                 {kChannels, "", " channels", 1},
                                 {format::kBiasTee, "the bias tee ", "", 1}};

// Strips spaces and tabs at both ends; an all-blank view gives an empty string.
std::string Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string_view::npos) return "";
    return std::string(s.substr(first, s.find_last_not_of(" \t") - first + 1));
}

// A value that can stand in the origin's text: no separator of its own, no line break.
bool Plain(const std::string& value) { return !value.empty() && value.find_first_of(";=\r\n") == std::string::npos; }

// "a gain of 40 dB", "1024 channels"; a value that is no number (an automatic gain) as it is.
std::string SettingText(const Setting& s, const std::string& value) {
    // A value DecimalNumber cannot read keeps its header text and drops the unit.
    const std::optional<double> x = DecimalNumber(value);
    if (!x) return std::string(s.before) + value;
    char number[32];
    std::snprintf(number, sizeof number, "%.10g", *x * s.scale);
    return std::string(s.before) + number + std::string(s.unit);
}

bool Same(const std::string& a, const std::string& b) {
    const std::optional<double> x = DecimalNumber(a), y = DecimalNumber(b);
    // Two numbers agree within a relative 1e-9, so two spellings of the same number match;
    // anything else must match as text exactly.
    if (x && y) return std::fabs(*x - *y) <= 1e-9 * std::max(std::fabs(*x), std::fabs(*y));
    return a == b;
}

std::string AgeText(double s) {
    char text[64];
    const double a = std::fabs(s);
    // Units by size: minutes under 2 h, hours under 2 days, days beyond; the sign only picks
    // before or after. For example, 5400 s gives "90 min before" and -90000 s gives "25.0 h
    // after".
    if (a < 7200)
        std::snprintf(text, sizeof text, "%.0f min", a / 60);
    else if (a < 2 * 86400)
        std::snprintf(text, sizeof text, "%.1f h", a / 3600);
    else
        std::snprintf(text, sizeof text, "%.1f days", a / 86400);
    return std::string(text) + (s >= 0 ? " before" : " after");
}

std::string RunText(const CalibrationOrigin& o) {
    // An origin with no run identifier is still named by its time.
    return (o.run.empty() ? std::string("a run") : "run " + o.run) + " at " + FormatUtc(o.madeUtc_s, 0);
}

}  // namespace

std::string OriginText(const CalibrationOrigin& origin) {
    // Whole seconds, down: a time read back is never past the last year a time may have.
    std::string text =
        "run=" + (Plain(origin.run) ? origin.run : "") + "; made=" + FormatUtc(std::floor(origin.madeUtc_s), 0);
    // Keys and values that are empty or hold ';', '=' or a line break are dropped rather than
    // escaped, so that OriginOf can split the text back; a run that is not plain is written empty.
    for (const auto& [key, value] : origin.receiver)
        if (Plain(key) && Plain(value)) text += "; " + key + "=" + value;
    return text;
}

// Any part without '=' rejects the whole text. Parts with an empty key or value, other than run
// and made, are skipped, and a later duplicate key overwrites an earlier one. made is required and
// must parse as UTC.
std::optional<CalibrationOrigin> OriginOf(std::string_view text) {
    CalibrationOrigin o;
    bool made = false;
    while (!text.empty()) {
        // The last part has no ';': npos is clamped to the text's end, and remove_prefix is
        // clamped likewise, so the loop ends.
        const std::size_t end = std::min(text.find(';'), text.size());
        const std::string_view part = text.substr(0, end);
        text.remove_prefix(std::min(end + 1, text.size()));
        const std::size_t equals = part.find('=');
        if (equals == std::string_view::npos) return std::nullopt;
        const std::string key = Trimmed(part.substr(0, equals)), value = Trimmed(part.substr(equals + 1));
        if (key == "run") {
            o.run = value;
        } else if (key == "made") {
            const std::optional<double> utc = ParseUtc(value);
            if (!utc) return std::nullopt;
            o.madeUtc_s = *utc;
            made = true;
        } else if (!key.empty() && !value.empty()) {
            o.receiver[key] = value;
        }
    }
    if (!made) return std::nullopt;
    return o;
}

// The settings are copied as strings, unparsed, and only those present in the header are kept.
CalibrationOrigin OriginOfRecording(const PowerRecording& recording, const AveragedSpectrum* spectra,
                                    double madeUtc_s) {
    CalibrationOrigin o;
    o.madeUtc_s = madeUtc_s;
    if (const auto run = recording.header.find(std::string(format::kRun)); run != recording.header.end())
        o.run = run->second;
    for (const Setting& s : kSettings)
        if (const auto it = recording.header.find(std::string(s.key)); it != recording.header.end())
            o.receiver[std::string(s.key)] = it->second;
    // The channel count is added only when spectra are given and hold channels, so without them
    // only the header's settings are compared.
    if (spectra && !spectra->frequency_Hz.empty())
        o.receiver[std::string(kChannels)] = std::to_string(spectra->frequency_Hz.size());
    return o;
}

std::optional<double> KelvinFor(const KeptCalibration& kept, const PowerRecording& recording,
                                const AveragedSpectrum* spectra, std::vector<std::string>& notes) {
    // The recording's own origin, timed at its start, so the age noted below runs from when the
    // recording began.
    const CalibrationOrigin here = OriginOfRecording(recording, spectra, recording.startUtc_s);
    const std::optional<CalibrationOrigin>& there = kept.origin;
    // Both identifiers must be non-empty, so two recordings without run identifiers never count as
    // the same run.
    if (there && !there->run.empty() && there->run == here.run) {
        notes.push_back("In kelvin by this run's own calibration, made at " + FormatUtc(there->madeUtc_s, 0) + ".");
        return kept.kelvinPerPower;
    }
    const std::string which = there ? "the calibration of " + RunText(*there) : "the setup's last calibration";
    // When the calibration is not carried over, no kelvin is given, whatever the origin says.
    if (!kept.carried) {
        notes.push_back("Not in kelvin: " + which +
                        " belongs to another run than this recording's, and a calibration holds only for the run it "
                        "was made on. Calibrate this run (a hot and a cold interval), or carry that calibration over "
                        "(radiometer.carryCalibration) if nothing in the receiver has changed since.");
        return std::nullopt;
    }
    std::string note = "In kelvin by " + which + ", carried over to this recording";
    if (there) note += " (made " + AgeText(recording.startUtc_s - there->madeUtc_s) + " it began)";
    notes.push_back(note + ": it holds only while the receiver's gain and its temperature are as they were then.");
    // With no origin there is nothing to compare, so the factor comes with the general note only.
    if (!there) return kept.kelvinPerPower;
    for (const Setting& s : kSettings) {
        const auto a = there->receiver.find(std::string(s.key)), b = here.receiver.find(std::string(s.key));
        // A setting missing on either side is skipped. Only one known on both sides and different
        // adds a warning; for example, a gain of 40 against 30 gives one.
        if (a == there->receiver.end() || b == here.receiver.end() || Same(a->second, b->second)) continue;
        notes.push_back("Warning: the calibration carried over was made with " + SettingText(s, a->second) +
                        ", this recording with " + SettingText(s, b->second) + ": its kelvin may not hold.");
    }
    return kept.kelvinPerPower;
}

}  // namespace corvane::analysis
