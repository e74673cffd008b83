// Accounts for every sample of a live source against the wall clock. rtl_tcp has no sequence
// numbers and drops its oldest buffers without a mark when a client falls behind, and a
// reconnection leaves a hole: the only witness is that fewer samples came than the elapsed time
// and the sample rate promise. The clock places each gap on the run's sample index.
//
// Samples arrive late at times (the network, the scheduler, a server that stalled and now sends
// faster than real time to catch up), so a loss is only counted once the lag behind the wall
// clock has stayed above its usual level, and level, for a few seconds: late samples are
// followed by prompt ones and the lag falls back, lost ones never come and the lag stays where
// the loss put it. The gap is then placed before the samples of the moment it was confirmed, a
// few seconds after it happened; a false gap would shift every later time stamp instead.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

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
    bool Started() const { return started_; }

private:
    // The smallest lag within a span of time, kept as a deque of increasing lags.
    class WindowMinimum {
    public:
        explicit WindowMinimum(double span_s) : span_(span_s) {}
        void Add(double t, double lag);
        double Minimum() const { return entries_.front().second; }
        bool Empty() const { return entries_.empty(); }
        // True once the window has seen a whole span of arrivals.
        bool Full(double t) const { return !entries_.empty() && t - since_ >= span_; }
        void Clear() { entries_.clear(); }

    private:
        double span_;
        double since_ = 0;
        std::deque<std::pair<double, double>> entries_;
    };

    // A lag above the usual level, not yet known to be a loss: since when it has held at about
    // this excess.
    struct Suspicion {
        double since_s;
        double excess;
    };

    double Lag(double now_s, std::uint64_t index) const { return (now_s - t0_) * rate_ - static_cast<double>(index); }
    double WholeBuffers(std::size_t count) const;
    void Rebase(double now_s, double lag);

    double rate_;
    std::size_t buffer_;
    double threshold_;
    double confirm_s_;
    bool started_ = false;
    bool reconnected_ = false;
    double t0_ = 0;
    std::uint64_t index_ = 0;
    std::uint64_t lost_ = 0;
    // The usual lag: the least of the last half minute, the level of ordinary delay (a device
    // clock a few ppm off moves it only slowly). And the least of the last moments: when even
    // that stays above the usual level, samples are missing, not late.
    WindowMinimum usual_;
    WindowMinimum recent_;
    std::optional<Suspicion> suspicion_;
};

}  // namespace corvane::measure
