/*
 * Turns a switching setting into numbers of samples on the run's clock: the settling time left out
 * after each change, a sentence describing the switching, and the schedule that checks the
 * settling fits. Times are given in seconds and become sample counts by rounding at the sample
 * rate.
 */
#include "measure/frequency_switching.h"

#include <algorithm>
#include <cmath>

#include "measure/measure_error.h"
#include "measure/rtl_tcp_protocol.h"
#include "model/number_format.h"

namespace corvane::measure {

double SettleTime_s(const FrequencySwitching& switching, double sampleRate_Hz) {
    if (switching.settle_s > 0) return switching.settle_s;
    // At 2.4 MS/s, three 131 072-sample buffers take 0.16384 s, so the 0.2 s floor applies.
    return std::max(0.2, 3.0 * static_cast<double>(rtltcp::kServerBufferSamples) / sampleRate_Hz);
}

namespace {

// "2", "0.25", "0.384": seconds to the millisecond without trailing zeros.
std::string Seconds(double s) {
    std::string text = FormatFloat("%.3f", s);
    while (text.back() == '0') text.pop_back();
    if (text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

std::string SwitchingText(const FrequencySwitching& s, double sampleRate_Hz) {
    return FormatFloat("reference at %+.6f MHz, ", s.offset_Hz / 1e6) + Seconds(s.period_s) + " s on each, the first " +
           Seconds(SettleTime_s(s, sampleRate_Hz)) + " s after each change left out";
}

// The period becomes at least one sample. For example, 2 s at 2.4 MHz gives 4 800 000 samples and
// a 0.2 s settle gives 480 000.
SwitchingSchedule::SwitchingSchedule(const FrequencySwitching& s, double rate_Hz)
    : period_(static_cast<std::uint64_t>(std::llround(std::max(1.0, s.period_s * rate_Hz)))),
      settle_(static_cast<std::uint64_t>(std::llround(SettleTime_s(s, rate_Hz) * rate_Hz))) {
    // Refuses a settle longer than half a period; the negated test also refuses a NaN period.
    if (!(s.period_s > 0) || !std::isfinite(s.period_s) || 2 * settle_ > period_)
        throw MeasureError("frequency switching every " + Seconds(s.period_s) +
                           " s leaves less than half of each period once the " + Seconds(SettleTime_s(s, rate_Hz)) +
                           " s of settling after each change are left out: switch less often");
}

}  // namespace corvane::measure
