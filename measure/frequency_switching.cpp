#include "frequency_switching.h"

#include <algorithm>
#include <cmath>

#include "measure_error.h"
#include "number_format.h"
#include "rtl_tcp_protocol.h"

namespace corvane::measure {

double SettleTime_s(const FrequencySwitching& switching, double sampleRate_Hz) {
    if (switching.settle_s > 0) return switching.settle_s;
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

SwitchingSchedule::SwitchingSchedule(const FrequencySwitching& s, double rate_Hz)
    : period_(static_cast<std::uint64_t>(std::llround(std::max(1.0, s.period_s * rate_Hz)))),
      settle_(static_cast<std::uint64_t>(std::llround(SettleTime_s(s, rate_Hz) * rate_Hz))) {
    if (!(s.period_s > 0) || !std::isfinite(s.period_s) || 2 * settle_ > period_)
        throw MeasureError("frequency switching every " + Seconds(s.period_s) +
                           " s leaves less than half of each period once the " + Seconds(SettleTime_s(s, rate_Hz)) +
                           " s of settling after each change are left out: switch less often");
}

SwitchedSpectrum SwitchedSpectrumOf(const std::vector<double>& frequency_Hz, const std::vector<double>& signal,
                                    const std::vector<double>& reference, double offset_Hz) {
    const std::size_t n = signal.size();
    if (n < 2 || reference.size() != n || frequency_Hz.size() != n)
        throw MeasureError("the signal's and the reference's spectra have different channels");
    std::vector<double> d(n), e(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (!(reference[k] > 0 && signal[k] > 0)) throw MeasureError("a switched spectrum has an empty channel");
        d[k] = (signal[k] - reference[k]) / reference[k];
        e[k] = (reference[k] - signal[k]) / signal[k];
        if (!std::isfinite(d[k]) || !std::isfinite(e[k]))
            throw MeasureError("a switched spectrum has a channel beyond any ratio of the other");
    }
    SwitchedSpectrum s;
    const double width = (frequency_Hz.back() - frequency_Hz.front()) / static_cast<double>(n - 1);
    const double channels = offset_Hz / width;
    const long m = std::lround(channels);
    // Folding needs the offset to be whole channels (within a hundredth of one) inside the band.
    if (m != 0 && std::abs(channels - static_cast<double>(m)) < 0.01 && static_cast<std::size_t>(std::labs(m)) < n) {
        s.shift = static_cast<int>(m);
        s.folded = true;
        s.foldedFirst = m > 0 ? static_cast<std::size_t>(m) : 0;
        s.foldedEnd = m > 0 ? n : n - static_cast<std::size_t>(-m);
        // The reference's channel k - m sees the frequency of the signal's channel k.
        for (std::size_t k = s.foldedFirst; k < s.foldedEnd; ++k)
            d[k] = 0.5 * (d[k] + e[static_cast<std::size_t>(static_cast<long>(k) - m)]);
    }
    s.frequency_Hz = frequency_Hz;
    s.ratio = std::move(d);
    return s;
}

}  // namespace corvane::measure
