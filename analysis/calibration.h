// Calibration to kelvin with two loads of known temperature (hot and cold: an ambient load and
// the cold sky, or the sky and a warm absorber): Y = P_hot / P_cold, the receiver temperature
// T_rx = (T_hot - Y T_cold) / (Y - 1), and the straight line that turns a reading into kelvin
// while the chain is linear. The uncertainties come from the scatter of each interval.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis_error.h"
#include "analysis/power_recording.h"

namespace corvane::analysis {

// Loads that give no calibration: an interval empty, the hot load's temperature not above the
// cold one's, the hot load reading no more than the cold one (Y <= 1) or as much within the
// scatter, or a Y that makes the receiver colder than 0 K beyond its error.
class CalibrationError : public AnalysisError {
    using AnalysisError::AnalysisError;
};

struct HotColdCalibration {
    double y = 0, yError = 0;
    double receiver_K = 0, receiverError_K = 0;
    double tsys_K = 0;  // on the cold load: T_rx + T_cold, with T_rx's error (T_cold is as given)
    double coldPower = 0, hotPower = 0;
    double tCold_K = 0, tHot_K = 0;
    // Where 8-bit sampling or the receiver bias Y: the ADC's RMS outside 5 to 20 LSB, clipped
    // samples, a rise over 10 dB (compression).
    std::vector<std::string> warnings;

    // Kelvin of system temperature per unit of power: P is proportional to T_rx + T_load.
    double KelvinPerPower() const { return (tHot_K - tCold_K) / (hotPower - coldPower); }
    // A reading in kelvin on the calibration's straight line.
    double Kelvin(double power) const {
        return tCold_K + (power - coldPower) * (tHot_K - tCold_K) / (hotPower - coldPower);
    }
};

HotColdCalibration CalibrateHotCold(const std::vector<PowerReading>& cold, const std::vector<PowerReading>& hot,
                                    double tCold_K, double tHot_K);

// The calibration in one line, for a recording's header and the setup: its method, when it was
// made and from what, Y, T_rx and the kelvin per unit of power.
std::string CalibrationText(const HotColdCalibration& cal, double madeUtc_s, const std::string& from);

// A stretch of a recording, in seconds from its start: from_s included, to_s not, so that
// "0-1" and "1-2" meet without overlapping.
struct TimeInterval {
    double from_s = 0, to_s = 0;
    bool Holds(double t_s) const { return t_s >= from_s && t_s < to_s; }
};

// A load's stretches of a recording: "0-60; 300-360" takes the cold sky both before and after
// the source.
struct LoadIntervals {
    std::vector<TimeInterval> parts;
    bool Holds(double t_s) const;
    bool Overlaps(const LoadIntervals& other) const;
};

// "0-60; 300-360", as typed and as marked.
std::string IntervalsText(const LoadIntervals& intervals);

// The calibration from the loads' intervals of a recording; its gap rows are not in them.
HotColdCalibration CalibrateRecording(const PowerRecording& recording, const LoadIntervals& cold,
                                      const LoadIntervals& hot, double tCold_K, double tHot_K);

}  // namespace corvane::analysis
