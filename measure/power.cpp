#include "measure/power.h"

#include <algorithm>
#include <cmath>

namespace corvane::measure {

PowerIntegrator::PowerIntegrator(std::uint64_t samplesPerIntegration, Sink sink)
    : length_(samplesPerIntegration < 1 ? 1 : samplesPerIntegration), sink_(std::move(sink)) {}

namespace {

struct Sums {
    double i = 0, q = 0, power = 0;  // of I, Q and I^2 + Q^2, the offset still in
    std::uint64_t clipped = 0;
};

// One pass over the samples for everything total power needs. Single-precision partial sums
// over a few thousand samples, double across them: exact enough for hours and vectorised.
Sums SumsOf(const float* v, std::size_t n) {
    Sums s;
    for (std::size_t at = 0; at < n; at += 4096) {
        const std::size_t end = std::min(at + 4096, n);
        float si = 0, sq = 0, sp = 0;
        unsigned clipped = 0;
#pragma omp simd reduction(+ : si, sq, sp, clipped)
        for (std::size_t k = at; k < end; ++k) {
            const float i = v[2 * k], q = v[2 * k + 1];
            si += i;
            sq += q;
            sp += i * i + q * q;
            clipped +=
                static_cast<unsigned>(std::abs(i) >= kClipLevel) | static_cast<unsigned>(std::abs(q) >= kClipLevel);
        }
        s.i += si;
        s.q += sq;
        s.power += sp;
        s.clipped += clipped;
    }
    return s;
}

}  // namespace

Sample PowerIntegrator::Add(std::span<const Sample> x, std::uint64_t firstIndex, std::uint64_t lostBefore) {
    if (lostBefore > 0) {
        // The part before the gap is too short to stand beside full integrations.
        pendingLost_ += lostBefore + current_.samples;
        discarded_ += current_.samples;
        current_.samples = 0;
        sum_ = 0;
        clipped_ = 0;
    }
    // The block in pieces that end where integrations end, summed in one pass; the block's mean
    // (the receiver's offset) is then known and taken off each piece.
    pieces_.clear();
    double totalI = 0, totalQ = 0;
    const float* v = reinterpret_cast<const float*>(x.data());
    for (std::size_t at = 0, room = static_cast<std::size_t>(length_ - current_.samples); at < x.size();
         room = static_cast<std::size_t>(length_)) {
        const std::size_t n = std::min<std::size_t>(room, x.size() - at);
        const Sums s = SumsOf(v + 2 * at, n);
        pieces_.push_back({at, n, s.i, s.q, s.power, s.clipped});
        totalI += s.i;
        totalQ += s.q;
        at += n;
    }
    const double count = x.empty() ? 1.0 : static_cast<double>(x.size());
    const double di = totalI / count, dq = totalQ / count;
    for (const Piece& p : pieces_) {
        if (current_.samples == 0) {
            current_.firstIndex = firstIndex + p.at;
            current_.lostBefore = pendingLost_;
            pendingLost_ = 0;
        }
        // sum |x - dc|^2 = sum |x|^2 - 2 Re(conj(dc) sum x) + n |dc|^2
        sum_ += p.power - 2 * (di * p.i + dq * p.q) + static_cast<double>(p.n) * (di * di + dq * dq);
        clipped_ += p.clipped;
        current_.samples += p.n;
        if (current_.samples == length_) Emit();
    }
    return {static_cast<float>(di), static_cast<float>(dq)};
}

void PowerIntegrator::EndWithGap(std::uint64_t endIndex, std::uint64_t lost) {
    pendingLost_ += lost + current_.samples;
    discarded_ += current_.samples;
    if (pendingLost_ == 0) return;
    Integration gap;
    gap.firstIndex = endIndex;
    gap.lostBefore = pendingLost_;
    pendingLost_ = 0;
    current_ = Integration{};
    sum_ = 0;
    clipped_ = 0;
    sink_(gap);
}

void PowerIntegrator::Cut() {
    if (current_.samples > 0) Emit();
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
