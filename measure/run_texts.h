// What a run's status says to a person, the same in the window and on corvane-record's lines.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "measure/radiometer_run.h"

namespace corvane::measure {

// "elapsed 00:01:00 · 2.3998 of 2.4000 MS/s · 0 samples lost (0 gaps) · ADC RMS 10.1 LSB ·
// clipped 0.000 % · ..." in one line.
std::string StatusText(const RunStatus& status);
// " · centre frequency unknown: ... · UTC unknown: ..." for a replay of a recording that does
// not say them; empty otherwise.
std::string ReplayGapsText(const RunStatus& status);
// The rate measured beside the rate asked for, with a word when the source delivers less; a
// replay's speed against real time.
std::string RateText(const RunStatus& status);
// "17.3 GB", "512.0 MB".
std::string SizeText(double bytes);
// A warning when the ADC's level biases what is measured: an RMS outside about 5-20 LSB or any
// clipping (8-bit quantisation and clipping bias total power and Y-factors). Empty when fine.
std::string LevelWarningText(const RunStatus& status);

// One line of the readout beside the charts: "Power", "1234.5 counts, 312.4 K".
struct ReadoutItem {
    std::string label, value;
};
// What was just measured and how the receiver and the disk stand: the last power (and in K
// with a calibration, kelvinPerPower > 0), the rate, the samples lost, the ADC's level, the gain
// set, the recording's size, and the free space with the time it lasts at the recording's pace
// (freeBytes: nothing when not known).
std::vector<ReadoutItem> ReadoutOf(const Snapshot& snapshot, double kelvinPerPower, std::optional<double> freeBytes);
// "3 h 20 min", "45 min", "2.5 days".
std::string DurationText(double seconds);

}  // namespace corvane::measure
