// Hot/cold calibration from the integrations of two intervals.
#include "analysis/calibration.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "analysis/recording_format.h"
#include "analysis/utc_time.h"

namespace corvane::analysis {
namespace {

// One load's summary, filled by LevelOf: adcRms is the mean of the integrations' ADC RMS, while
// clipped is the largest clipped fraction among them, so a single clipping integration is enough
// to raise the warning.
struct Level {
    double mean = 0, error = 0;  // the interval's mean power and its standard error
    double adcRms = 0, clipped = 0;
};

// At least two integrations are needed because the standard error divides the scatter by n - 1.
// The name only goes into the message.
Level LevelOf(const std::vector<PowerReading>& interval, const char* name) {
    if (interval.size() < 2)
        throw CalibrationError(std::string("The ") + name + " interval needs at least two integrations.");
    Level l;
    for (const PowerReading& i : interval) {
        l.mean += i.power;
        l.adcRms += i.adcRms;
        l.clipped = std::max(l.clipped, i.clippedFraction);
    }
    const double n = double(interval.size());
    l.mean /= n;
    l.adcRms /= n;
    double scatter = 0;
    for (const PowerReading& i : interval) scatter += (i.power - l.mean) * (i.power - l.mean);
    // Standard error of the mean, from the sample variance divided by n. For example, powers 10,
    // 12 and 14 give a mean of 12 and a scatter of 8, so sqrt(8 / 2 / 3) is about 1.155.
    l.error = std::sqrt(scatter / (n - 1) / n);
    return l;
}

// Both numbers are passed to every pattern; a pattern with one conversion ignores b.
std::string Format(const char* format, double a, double b = 0) {
    char text[240];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

}  // namespace

HotColdCalibration CalibrateHotCold(const std::vector<PowerReading>& cold, const std::vector<PowerReading>& hot,
                                    double tCold_K, double tHot_K) {
    // Written as !(>) so that a NaN temperature fails as well.
    if (!(tHot_K > tCold_K))
        throw CalibrationError(
            Format("The hot load (%.1f K) must be warmer than the cold one (%.1f K).", tHot_K, tCold_K));
    const Level c = LevelOf(cold, "cold"), h = LevelOf(hot, "hot");
    HotColdCalibration cal;
    cal.coldPower = c.mean;
    cal.hotPower = h.mean;
    cal.tCold_K = tCold_K;
    cal.tHot_K = tHot_K;
    cal.y = h.mean / c.mean;
    // Relative errors add in quadrature. For example, hot 200 +- 2 and cold 100 +- 1 give Y = 2
    // and yError = 2 x hypot(0.01, 0.01), about 0.0283.
    cal.yError = cal.y * std::hypot(h.error / h.mean, c.error / c.mean);
    if (!(cal.y > 1))
        throw CalibrationError(
            Format("The hot load reads no more power than the cold load (Y = %.4f +- %.4f): "
                   "the intervals are swapped, or the hot load was not in front of the feed.",
                   cal.y, cal.yError));
    // Y must exceed 1 by more than three of its own errors; nearer than that, the division by Y -
    // 1 below would leave T_rx set by noise alone.
    if (!(cal.y - 1 > 3 * cal.yError))
        throw CalibrationError(
            Format("The two intervals stand at the same level (Y = %.4f +- %.4f): the load did "
                   "not change, or the receiver does not see it.",
                   cal.y, cal.yError));
    // Y-factor solution of Y = (T_rx + T_hot) / (T_rx + T_cold). For example, T_hot 290 K, T_cold
    // 10 K and Y = 2 give T_rx = (290 - 20) / 1 = 270 K. The error is |dT_rx/dY| x yError.
    cal.receiver_K = (tHot_K - cal.y * tCold_K) / (cal.y - 1);
    cal.receiverError_K = (tHot_K - tCold_K) / ((cal.y - 1) * (cal.y - 1)) * cal.yError;
    // A slightly negative T_rx that lies within its error is kept; only one lying more than one
    // error below zero is refused.
    if (cal.receiver_K < -cal.receiverError_K)
        throw CalibrationError(
            Format("The loads give a receiver colder than 0 K (T_rx = %.1f +- %.1f K): ", cal.receiver_K,
                   cal.receiverError_K) +
            Format("Y rises further than a hot load at %.1f K over a cold load at %.1f K can make it; the hot load "
                   "is warmer than given, or the cold load colder.",
                   tHot_K, tCold_K));
    cal.tsys_K = cal.receiver_K + tCold_K;
    // Warnings never stop the calibration. Each load is checked on its own, so a gain that is off
    // on both loads gives two warnings.
    for (const auto& [level, name] : {std::pair{c, "cold"}, std::pair{h, "hot"}}) {
        if (level.adcRms < 5 || level.adcRms > 20) {
            char text[200];
            std::snprintf(text, sizeof text,
                          "The ADC's RMS on the %s load is %.1f LSB, outside 5 to 20 LSB: 8-bit sampling biases Y "
                          "there; change the gain.",
                          name, level.adcRms);
            cal.warnings.push_back(text);
        }
        if (level.clipped > 1e-3)
            cal.warnings.push_back(
                Format("%.2f %% of the samples clip on the load: Y reads low; lower the gain.", level.clipped * 100));
    }
    // A Y of 10 is a 10 dB rise.
    if (cal.y > 10) cal.warnings.push_back("A rise over 10 dB: the receiver may compress, which reads Y too low.");
    return cal;
}

std::string CalibrationText(const HotColdCalibration& cal, double madeUtc_s, const std::string& from) {
    char text[400];
    std::snprintf(text, sizeof text,
                  "hot/cold (%.1f K and %.1f K) at %s from %s: Y = %.4f, T_rx = %.1f +- %.1f K; Tsys = power x %.6g K "
                  "while the gain stays as it was",
                  cal.tHot_K, cal.tCold_K, FormatUtc(madeUtc_s, 0).c_str(), from.c_str(), cal.y, cal.receiver_K,
                  cal.receiverError_K, cal.KelvinPerPower());
    return text;
}

bool LoadIntervals::Holds(double t_s) const {
    return std::any_of(parts.begin(), parts.end(), [t_s](const TimeInterval& i) { return i.Holds(t_s); });
}

bool LoadIntervals::Overlaps(const LoadIntervals& other) const {
    for (const TimeInterval& a : parts)
        for (const TimeInterval& b : other.parts)
            if (a.from_s < b.to_s && b.from_s < a.to_s) return true;
    return false;
}

std::string IntervalsText(const LoadIntervals& intervals) {
    std::string text;
    for (const TimeInterval& i : intervals.parts) {
        char part[64];
        std::snprintf(part, sizeof part, "%s%.4g-%.4g", text.empty() ? "" : "; ", i.from_s, i.to_s);
        text += part;
    }
    return text;
}

HotColdCalibration CalibrateRecording(const PowerRecording& recording, const LoadIntervals& cold,
                                      const LoadIntervals& hot, double tCold_K, double tHot_K) {
    // Keeps the readings whose elapsed time falls in any part of the load's intervals; readings in
    // neither load are not used.
    const auto within = [&](const LoadIntervals& load) {
        std::vector<PowerReading> chosen;
        for (const PowerReading& r : recording.readings)
            if (load.Holds(r.elapsed_s)) chosen.push_back(r);
        return chosen;
    };
    // Checked before selecting, since a reading lying in both intervals would otherwise count as
    // both hot and cold.
    if (cold.Overlaps(hot)) throw CalibrationError("The cold and the hot intervals overlap.");
    HotColdCalibration cal = CalibrateHotCold(within(cold), within(hot), tCold_K, tHot_K);
    // Only an exact match with the automatic-gain marker gives a warning; a header with no gain
    // key gives none.
    if (const auto gain = recording.header.find(std::string(format::kGain));
        gain != recording.header.end() && gain->second == format::kAutomaticGain)
        cal.warnings.push_back(
            "The tuner's gain was automatic: it may have changed between the loads, which makes Y meaningless; "
            "set a fixed gain for calibrated work.");
    return cal;
}

}  // namespace corvane::analysis
