// The switched spectrum of a frequency-switched run: (signal - reference) / reference channel by
// channel, the receiver's bandpass divided out and the line left with a negative image of itself
// the offset away (Wilson, Rohlfs & Huttemeister, Tools of Radio Astronomy, on switched receivers;
// folding as the Green Bank Observatory's dysh does it for in-band switching).
#pragma once

#include <cstddef>
#include <vector>

namespace corvane::analysis {

// The switched spectrum: (signal - reference) / reference channel by channel, on the signal's
// channels, in units of the system temperature. When the reference's offset is a whole number of
// channels m within the band, it is folded: where the reference's band covers a channel too, the
// reference's own view of it, (reference - signal) / signal, is averaged in. That lowers the noise
// there by sqrt(2) and leaves negative images of about half depth m channels to either side;
// the channels only the signal's band covers keep their plain difference, with its image of full
// depth m channels below. Each half divides by the tuning where the line is not, so a strong line
// is not compressed.
struct SwitchedSpectrum {
    std::vector<double> frequency_Hz;
    std::vector<double> ratio;  // of the system temperature
    int shift = 0;              // the offset in channels (0 when not a whole number within the band)
    bool folded = false;
    std::size_t foldedFirst = 0, foldedEnd = 0;  // the channels [first, end) both bands cover
};

// The channels' frequencies are the signal's; the reference's are the same shifted by
// `offset_Hz`. Throws AnalysisError for spectra of different sizes or a reference with an empty
// channel.
SwitchedSpectrum SwitchedSpectrumOf(const std::vector<double>& frequency_Hz, const std::vector<double>& signal,
                                    const std::vector<double>& reference, double offset_Hz);

}  // namespace corvane::analysis
