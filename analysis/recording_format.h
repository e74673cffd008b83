// The recordings a run writes, as the recorder writes them and the readers read them back: one
// place for the header's keys, the columns and the escaping of texts.
//
// A power recording ("<start>-power.csv") and a spectra recording ("<start>-spectra.csv") each
// open with header lines "# key: value" and a line of column names, then one row an
// integration or a spectrum. A value is written on one line whatever text it holds: a line
// break, a carriage return, a tab and a backslash are escaped as \n, \r, \t and \\, and other
// control characters as \xHH, so that no text (a note, a source's name, a device string, a
// calibration) can begin a header line of its own or end the header early.
#pragma once

#include <string>
#include <string_view>

namespace corvane::analysis::format {

inline constexpr std::string_view kPowerTitle = "# Corvane total-power recording";
inline constexpr std::string_view kSpectraTitle = "# Corvane spectra";
inline constexpr std::string_view kPowerSuffix = "-power.csv";
inline constexpr std::string_view kSpectraSuffix = "-spectra.csv";

// Header keys.
inline constexpr std::string_view kSource = "source";
inline constexpr std::string_view kCentre = "centre_Hz";
inline constexpr std::string_view kSampleRate = "sample_rate_Hz";
inline constexpr std::string_view kTau = "tau_s";
inline constexpr std::string_view kGain = "gain_dB";
inline constexpr std::string_view kAutomaticGain = "automatic";              // kGain's value with the tuner's AGC
inline constexpr std::string_view kCorrection = "frequency_correction_ppm";  // the crystal's, as the device applied it
inline constexpr std::string_view kBiasTee = "bias_tee";                     // "on" or "off"
inline constexpr std::string_view kStartUtc = "start_utc";
// One run's power and spectra recordings carry the same identifier, so that neither is read with
// another run's.
inline constexpr std::string_view kRun = "run";
inline constexpr std::string_view kPower = "power";
inline constexpr std::string_view kCalibration = "calibration";  // also between rows: from that row on
inline constexpr std::string_view kSwitching = "switching";
inline constexpr std::string_view kTimes = "utc and elapsed_s";
inline constexpr std::string_view kSamples = "samples";  // the source's sample type and how it is scaled
// The spectra's channels, a comma-separated row after the key rather than a value.
inline constexpr std::string_view kFrequencies = "# frequency_Hz";
inline constexpr std::string_view kReferenceFrequencies = "# reference_frequency_Hz";
// In place of kFrequencies when the centre is not known (a replay of a recording that does not
// say it): the channels' offsets from it. A kFrequencies line between rows says the rows below it
// were measured at another centre (a replay of a recording's next capture).
inline constexpr std::string_view kFrequencyOffsets = "# frequency_offset_Hz";

// Columns.
inline constexpr std::string_view kPowerColumns =
    "utc,elapsed_s,power,adc_rms,clipped_fraction,samples,flags,lost_samples";
inline constexpr std::size_t kPowerFields = 8;
inline constexpr std::string_view kGapFlag = "gap";
inline constexpr std::string_view kClipFlag = "clip";
inline constexpr std::string_view kSpectraColumns = "utc,elapsed_s,frames";
inline constexpr std::string_view kSwitchedSpectraColumns = "utc,elapsed_s,frames,tuning";
inline constexpr std::string_view kSignalTuning = "signal";
inline constexpr std::string_view kReferenceTuning = "reference";

// Why a recording with an empty utc column cannot be analysed, and what to do.
std::string NoUtcText();

// A text as it stands in a header value, on one line.
std::string EscapeHeaderValue(std::string_view text);
// The text back; an escape it does not know is kept as it stands, so that older recordings
// (written before values were escaped) read as they were written.
std::string UnescapeHeaderValue(std::string_view value);

// "# key: value\n", the value escaped.
std::string HeaderLine(std::string_view key, std::string_view value);

// A header line split into its key and its unescaped value; false for a line that is not one.
bool ParseHeaderLine(std::string_view line, std::string& key, std::string& value);

}  // namespace corvane::analysis::format
