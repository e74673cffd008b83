/*
 * Turns a run's status into text for people: sizes, durations, the rate, a replay's unknowns, the
 * level warning, the one-line status and the readout items. StatusText is built from RateText,
 * ReplayGapsText and SizeText. ReadoutOf reuses RateText and SizeText with the private readouts,
 * so the line and the readout word things the same way. Each piece is printed into a fixed stack
 * buffer with snprintf, which cuts off text that does not fit instead of writing past it.
 */
#include "measure/run_texts.h"

#include <cmath>
#include <cstdio>

namespace corvane::measure {

// Decimal units. Anything below 1e9 bytes, zero included, prints in MB: 1.5e9 gives "1.5 GB" and
// 512e6 gives "512.0 MB".
std::string SizeText(double bytes) {
    char text[32];
    if (bytes >= 1e9)
        std::snprintf(text, sizeof text, "%.1f GB", bytes / 1e9);
    else
        std::snprintf(text, sizeof text, "%.1f MB", bytes / 1e6);
    return text;
}

// The rate measured beside the rate asked for; a replay's is its speed.
std::string RateText(const RunStatus& s) {
    char text[160];
    if (!s.live) {
        // A zero, negative or NaN rate fails the > 0 test and gives a bare "replaying" instead of
        // a division. Otherwise 4.8e6 read against 2.4e6 prints "replaying at 2.0× real time".
        if (!(s.sampleRate_Hz > 0) || !(s.measuredRate_Hz > 0)) return "replaying";
        std::snprintf(text, sizeof text, "replaying at %.1f\u00d7 real time", s.measuredRate_Hz / s.sampleRate_Hz);
        return text;
    }
    // A live run shows both rates in MS/s to four decimals.
    std::snprintf(text, sizeof text, "%.4f of %.4f MS/s", s.measuredRate_Hz / 1e6, s.sampleRate_Hz / 1e6);
    std::string line = text;
    // Over a few seconds a short delivery is not the network's jitter but the source's.
    if (s.measuredOver_s >= 5 && s.sampleRate_Hz > 0 && s.measuredRate_Hz < 0.99 * s.sampleRate_Hz) {
        std::snprintf(text, sizeof text, " (the source delivers %.1f %% less than asked)",
                      100 * (1 - s.measuredRate_Hz / s.sampleRate_Hz));
        line += text;
    }
    return line;
}

// What a replay does not know because its recording does not say it.
std::string ReplayGapsText(const RunStatus& s) {
    if (s.live || s.state == RunState::kConnecting || s.state == RunState::kFailed) return "";
    std::string text;
    // NaN is the mark of a value the recording did not give.
    if (std::isnan(s.centre_Hz)) text += " \u00b7 centre frequency unknown: channel offsets, no velocities";
    if (std::isnan(s.startUtc_s)) text += " \u00b7 UTC unknown: times from the recording's start";
    return text;
}

std::string StatusText(const RunStatus& s) {
    // The seconds are truncated to whole ones: 3725.9 s prints as 01:02:05.
    const long long elapsed = static_cast<long long>(s.elapsed_s);
    char text[400];
    std::snprintf(text, sizeof text,
                  "elapsed %02lld:%02lld:%02lld \u00b7 %s \u00b7 %llu samples, %llu lost (%llu gaps) \u00b7 ADC RMS "
                  "%.1f LSB \u00b7 clipped %.3f %%",
                  elapsed / 3600, elapsed / 60 % 60, elapsed % 60, RateText(s).c_str(),
                  static_cast<unsigned long long>(s.samplesReceived), static_cast<unsigned long long>(s.samplesLost),
                  static_cast<unsigned long long>(s.gaps), s.adcRms, 100 * s.clippedFraction);
    std::string line = text + ReplayGapsText(s);
    // The first branch that holds wins. A known path shows its size, an error shows "not
    // recording", and a recording still waiting for its start shows why, unless the run failed. A
    // run not recording and without error adds nothing.
    if (s.recording && !s.recordingPath.empty())
        line += " \u00b7 recording " + s.recordingPath + ", " + SizeText(static_cast<double>(s.recordingBytes));
    else if (!s.recordingError.empty())
        line += " \u00b7 not recording";
    else if (s.recording && s.state != RunState::kFailed)
        line += " \u00b7 the recording opens once the run's start time is fixed, with every row from the first";
    return line;
}

std::string LevelWarningText(const RunStatus& s) {
    // Nothing is said before samples or an RMS exist. Clipping is checked first, so it outranks a
    // wrong RMS.
    if (s.samplesReceived == 0 || s.adcRms <= 0) return "";
    char text[200];
    if (s.clippedFraction > 0) {
        std::snprintf(text, sizeof text, "%.3f %% of the samples clip: lower the gain", 100 * s.clippedFraction);
        return text;
    }
    // Below 5 or above 20 LSB the gain is named. Between them, inclusive, there is no warning.
    if (s.adcRms < 5) {
        std::snprintf(text, sizeof text,
                      "The ADC's RMS is %.1f LSB: raise the gain to 5-20 LSB, or 8-bit steps bias the power", s.adcRms);
        return text;
    }
    if (s.adcRms > 20) {
        std::snprintf(text, sizeof text, "The ADC's RMS is %.1f LSB: lower the gain to 5-20 LSB before the peaks clip",
                      s.adcRms);
        return text;
    }
    return "";
}

std::string DurationText(double seconds) {
    char text[48];
    // Two days and more print in days, an hour and more in hours and whole minutes, and anything
    // less in floored minutes. For example, 12000 s is "3 h 20 min" and 59 s is "0 min".
    if (seconds >= 2 * 86400)
        std::snprintf(text, sizeof text, "%.1f days", seconds / 86400);
    else if (seconds >= 3600)
        std::snprintf(text, sizeof text, "%.0f h %02.0f min", std::floor(seconds / 3600),
                      std::floor(std::fmod(seconds, 3600) / 60));
    else
        std::snprintf(text, sizeof text, "%.0f min", std::floor(seconds / 60));
    return text;
}

namespace {

std::string Printed(const char* format, double a, double b = 0) {
    char text[96];
    // Both numbers are always passed, and a format with one placeholder leaves the second unused.
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

std::string PowerReadout(const Snapshot& s, double kelvinPerPower) {
    if (s.history.size == 0) return "none yet";
    // The newest entry of the history is the last one.
    const double power = s.history.At(s.history.size - 1).power;
    std::string value = Printed("%.2f counts", power);
    // Kelvin are added only for a positive factor, that is, with a calibration.
    if (kelvinPerPower > 0) value += Printed(", %.1f K", power * kelvinPerPower);
    return value;
}

std::string GainReadout(const ReceiverSet& r) {
    // A NaN gain stands for the tuner's own gain control. The correction and bias tee appear only
    // when set.
    if (std::isnan(r.gain_dB)) return "automatic";
    std::string value = Printed("%.1f dB", r.gain_dB);
    if (!r.tuner.empty()) value += " (" + r.tuner + ")";
    if (r.correction_ppm != 0) value += Printed(" \u00b7 correction %+.1f ppm", r.correction_ppm);
    if (r.biasTee) value += " \u00b7 bias tee on";
    return value;
}

// The recording grows at its measured pace once a few seconds have shown it.
std::string DiskReadout(const RunStatus& s, std::optional<double> freeBytes) {
    if (!freeBytes) return "not known";
    std::string value = SizeText(*freeBytes) + " free";
    // The pace is the average since the start, taken once 10 s have passed: 1e9 bytes in 100 s
    // with 1e11 free lasts 1e4 s, which prints as "2 h 46 min".
    if (s.recording && s.elapsed_s >= 10 && s.recordingBytes > 0) {
        const double perSecond = static_cast<double>(s.recordingBytes) / s.elapsed_s;
        value += ", " + DurationText(*freeBytes / perSecond) + " at this rate";
    }
    return value;
}

}  // namespace

// The items come in a fixed order, and "Gain" is present only for a live source.
std::vector<ReadoutItem> ReadoutOf(const Snapshot& snapshot, double kelvinPerPower, std::optional<double> freeBytes) {
    const RunStatus& s = snapshot.status;
    std::vector<ReadoutItem> items;
    items.push_back({"Power", PowerReadout(snapshot, kelvinPerPower)});
    items.push_back({"Rate", RateText(s)});
    items.push_back({"Lost", Printed("%.0f samples in %.0f gaps", static_cast<double>(s.samplesLost),
                                     static_cast<double>(s.gaps))});
    items.push_back({"ADC", Printed("RMS %.1f LSB, clipped %.3f %%", s.adcRms, 100 * s.clippedFraction)});
    if (s.live) items.push_back({"Gain", GainReadout(s.receiver)});
    // The size is shown only once the recording has a path.
    items.push_back({"Recording", s.recording && !s.recordingPath.empty()
                                      ? SizeText(static_cast<double>(s.recordingBytes))
                                      : std::string("not recording")});
    items.push_back({"Disk", DiskReadout(s, freeBytes)});
    return items;
}

}  // namespace corvane::measure
