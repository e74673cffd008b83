// Total power: each block's DC offset removed, mean power |x|^2 integrated to tau, with the
// ADC's RMS and the fraction of clipped samples over the same span.
#pragma once

#include <cstdint>
#include <functional>
#include <span>
#include <vector>

#include "measure/iq_block.h"

namespace corvane::measure {

struct Integration {
    std::uint64_t firstIndex = 0;  // on the run's sample clock
    std::uint64_t samples = 0;
    double power = 0;              // mean of I^2 + Q^2 after the offset is removed, LSB^2
    double adcRms = 0;             // per component, LSB: sqrt(power / 2)
    double clippedFraction = 0;    // samples with I or Q at an end stop
    std::uint64_t lostBefore = 0;  // a gap of this many samples just before it
};

class PowerIntegrator {
public:
    using Sink = std::function<void(const Integration&)>;
    // tau as a number of samples (at least 1).
    PowerIntegrator(std::uint64_t samplesPerIntegration, Sink sink);

    // Adds a block of samples from firstIndex on, its mean (the receiver's offset) removed, and
    // returns that mean. A gap (lostBefore > 0) ends the integration in progress early: it is
    // dropped, and the next one carries the gap.
    Sample Add(std::span<const Sample> x, std::uint64_t firstIndex, std::uint64_t lostBefore);

    // The tuning changes here: the integration in progress ends early, as a row of the samples
    // it has, so that none holds samples of two tunings.
    void Cut();

    // The run ends after a gap of lost samples up to endIndex: the integration in progress is
    // dropped and a row of no samples carries the gap.
    void EndWithGap(std::uint64_t endIndex, std::uint64_t lost);

    std::uint64_t SamplesPerIntegration() const { return length_; }
    // Samples that arrived but went into no integration: the part of one a gap cut short. A
    // gap's row counts them among its lost samples.
    std::uint64_t Discarded() const { return discarded_; }

private:
    void Emit();

    std::uint64_t length_;
    Sink sink_;
    Integration current_;
    double sum_ = 0;
    std::uint64_t clipped_ = 0;
    std::uint64_t pendingLost_ = 0;
    std::uint64_t discarded_ = 0;
    struct Piece {
        std::size_t at, n;
        double i, q, power;
        std::uint64_t clipped;
    };
    std::vector<Piece> pieces_;
};

}  // namespace corvane::measure
