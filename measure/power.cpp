#include "power.h"

#include <cmath>

namespace corvane::measure {

Sample BlockMean(std::span<const Sample> x) {
    double i = 0, q = 0;
    for (const Sample& s : x) {
        i += s.real();
        q += s.imag();
    }
    const double n = x.empty() ? 1.0 : static_cast<double>(x.size());
    return {static_cast<float>(i / n), static_cast<float>(q / n)};
}

PowerIntegrator::PowerIntegrator(std::uint64_t samplesPerIntegration, Sink sink)
    : length_(samplesPerIntegration < 1 ? 1 : samplesPerIntegration), sink_(std::move(sink)) {}

void PowerIntegrator::Add(std::span<const Sample> x, Sample dc, std::uint64_t firstIndex, std::uint64_t lostBefore) {
    if (lostBefore > 0) {
        // The part before the gap is too short to stand beside full integrations.
        pendingLost_ += lostBefore + current_.samples;
        current_.samples = 0;
        sum_ = 0;
        clipped_ = 0;
    }
    std::size_t at = 0;
    while (at < x.size()) {
        if (current_.samples == 0) {
            current_.firstIndex = firstIndex + at;
            current_.lostBefore = pendingLost_;
            pendingLost_ = 0;
        }
        const std::size_t n =
            static_cast<std::size_t>(std::min<std::uint64_t>(length_ - current_.samples, x.size() - at));
        // Single-precision partial sums over a few thousand samples, double across them: exact
        // enough for hours of integration and fast.
        for (std::size_t k = at; k < at + n;) {
            const std::size_t end = std::min(k + 4096, at + n);
            float partial = 0;
            std::uint64_t clipped = 0;
            for (; k < end; ++k) {
                const Sample s = x[k];
                const float i = s.real() - dc.real(), q = s.imag() - dc.imag();
                partial += i * i + q * q;
                clipped += static_cast<unsigned>(std::abs(s.real()) >= kClipLevel) |
                           static_cast<unsigned>(std::abs(s.imag()) >= kClipLevel);
            }
            sum_ += partial;
            clipped_ += clipped;
        }
        current_.samples += n;
        at += n;
        if (current_.samples == length_) Emit();
    }
}

void PowerIntegrator::Emit() {
    const double n = static_cast<double>(current_.samples);
    current_.power = sum_ / n;
    current_.adcRms = std::sqrt(current_.power / 2.0);
    current_.clippedFraction = static_cast<double>(clipped_) / n;
    sink_(current_);
    current_ = Integration{};
    sum_ = 0;
    clipped_ = 0;
}

}  // namespace corvane::measure
