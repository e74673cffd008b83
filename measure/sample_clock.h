// Accounts for every sample of a live source against the wall clock. rtl_tcp has no sequence
// numbers and drops its oldest buffers without a mark when a client falls behind, and a
// reconnection leaves a hole: the only witness is that fewer samples came than the elapsed time
// and the sample rate promise. The clock places each gap on the run's sample index.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace corvane::measure {

class SampleClock {
public:
    // bufferSamples: the size of the pieces the source delivers (rtl_tcp's 131 072), which sets
    // how unevenly samples may arrive without any being lost.
    SampleClock(double rate_Hz, std::size_t bufferSamples);

    // count samples arrived at now_s (a steady clock in seconds). Returns how many samples were
    // lost just before them; the index then moves past the gap and the new samples.
    std::uint64_t Arrived(std::size_t count, double now_s);
    // The source came back after a break: the samples since the last ones are lost, and the
    // next Arrived() places them ahead of its samples.
    void Reconnected();

    std::uint64_t NextIndex() const { return index_; }
    std::uint64_t Lost() const { return lost_; }
    double Threshold() const { return threshold_; }
    bool Started() const { return started_; }

private:
    double Lag(double now_s, std::uint64_t index) const { return (now_s - t0_) * rate_ - static_cast<double>(index); }
    double WindowMinimum(double now_s, double lag);

    double rate_;
    double threshold_;
    bool started_ = false;
    bool reconnected_ = false;
    double t0_ = 0;
    std::uint64_t index_ = 0;
    std::uint64_t lost_ = 0;
    // The smallest lag of the last half minute: the level of ordinary network delay, which the
    // lag returns to after every burst. Slow clock drift between the device and the computer
    // moves it a little; a loss moves it at once.
    std::deque<std::pair<double, double>> window_;  // (time, lag), lags increasing
};

}  // namespace corvane::measure
