/*
 * Forms the frequency-switched ratio spectrum channel by channel. When the offset is a whole
 * number of channels inside the band, it also averages in the reference's inverted view of each
 * channel that both bands cover.
 */
#include "analysis/switched_difference.h"

#include <cmath>
#include <cstdlib>

#include "analysis/analysis_error.h"

namespace corvane::analysis {

SwitchedSpectrum SwitchedSpectrumOf(const std::vector<double>& frequency_Hz, const std::vector<double>& signal,
                                    const std::vector<double>& reference, double offset_Hz) {
    const std::size_t n = signal.size();
    if (n < 2 || reference.size() != n || frequency_Hz.size() != n)
        throw AnalysisError("the signal's and the reference's spectra have different channels");
    std::vector<double> d(n), e(n);
    for (std::size_t k = 0; k < n; ++k) {
        if (!(reference[k] > 0 && signal[k] > 0)) throw AnalysisError("a switched spectrum has an empty channel");
        // d is the signal relative to the reference, and e the reference relative to the signal;
        // each divides by the tuning where the line is not.
        d[k] = (signal[k] - reference[k]) / reference[k];
        e[k] = (reference[k] - signal[k]) / signal[k];
        if (!std::isfinite(d[k]) || !std::isfinite(e[k]))
            throw AnalysisError("a switched spectrum has a channel beyond any ratio of the other");
    }
    SwitchedSpectrum s;
    // The width assumes evenly spaced channels; with 10 kHz channels, a 250 kHz offset gives m =
    // 25.
    const double width = (frequency_Hz.back() - frequency_Hz.front()) / static_cast<double>(n - 1);
    const double channels = offset_Hz / width;
    const long m = std::lround(channels);
    // Folding needs the offset to be whole channels (within a hundredth of one) inside the band.
    if (m != 0 && std::abs(channels - static_cast<double>(m)) < 0.01 && static_cast<std::size_t>(std::labs(m)) < n) {
        s.shift = static_cast<int>(m);
        s.folded = true;
        // For m = 25 and n = 1024, the channels folded are [25, 1024); for m = -25 they are [0,
        // 999). Either way, k - m stays within [0, n).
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

}  // namespace corvane::analysis
