#include "measure/sample_clock.h"

#include <algorithm>
#include <cmath>

namespace corvane::measure {

void SampleClock::WindowMinimum::Add(double t, double lag) {
    if (entries_.empty()) since_ = t;
    while (!entries_.empty() && entries_.back().second >= lag) entries_.pop_back();
    entries_.emplace_back(t, lag);
    while (entries_.front().first < t - span_) entries_.pop_front();
}

SampleClock::SampleClock(double rate_Hz, std::size_t bufferSamples)
    : rate_(rate_Hz),
      buffer_(bufferSamples < 1 ? 1 : bufferSamples),
      // Half a buffer: rtl_tcp drops whole ones.
      threshold_(0.5 * static_cast<double>(buffer_) + 0.01 * rate_Hz),
      // Long enough to see a stalled server catch up at a tenth above real time.
      confirm_s_(std::max(2.0, 16.0 * static_cast<double>(buffer_) / rate_Hz)),
      usual_(30.0),
      // Long enough for several buffers to arrive, so that one of them is on time.
      recent_(std::max(0.5, 4.0 * static_cast<double>(buffer_) / rate_Hz)) {}

double SampleClock::WholeBuffers(std::size_t count) const {
    const double b = static_cast<double>(buffer_);
    return std::ceil(static_cast<double>(count) / b) * b;
}

void SampleClock::Rebase(double now_s, double lag) {
    usual_.Clear();
    recent_.Clear();
    usual_.Add(now_s, lag);
    recent_.Add(now_s, lag);
    suspicion_.reset();
}

std::uint64_t SampleClock::Arrived(std::size_t count, double now_s) {
    if (!started_) {
        started_ = true;
        // The source hands on whole buffers: the first samples began a whole buffer ago even
        // when the network brings only a piece of it first.
        t0_ = now_s - WholeBuffers(count) / rate_;
        index_ = count;
        Rebase(now_s, Lag(now_s, index_));
        return 0;
    }
    std::uint64_t lost = 0;
    double lag = Lag(now_s, index_ + count);
    if (reconnected_) {
        // Everything since the last sample, less the usual delay, never came; the first piece
        // of the new stream stands for the whole buffer it came in.
        reconnected_ = false;
        const double whole = Lag(now_s, index_) - WholeBuffers(count);
        lost = static_cast<std::uint64_t>(std::max(0.0, std::round(whole - usual_.Minimum())));
        lag -= static_cast<double>(lost);
        Rebase(now_s, lag);
    } else {
        usual_.Add(now_s, lag);
        recent_.Add(now_s, lag);
        const double excess = recent_.Full(now_s) ? recent_.Minimum() - usual_.Minimum() : 0.0;
        if (excess <= threshold_) {
            suspicion_.reset();
        } else if (!suspicion_ || std::abs(excess - suspicion_->excess) > 0.5 * static_cast<double>(buffer_)) {
            // Still moving: samples are catching up, or falling further behind.
            suspicion_ = Suspicion{now_s, excess};
        } else if (now_s - suspicion_->since_s >= confirm_s_) {
            lost = static_cast<std::uint64_t>(std::round(excess));
            // The lags seen since the loss were all short by it; the usual level stays.
            const double usual = usual_.Minimum();
            Rebase(now_s, usual);
            recent_.Clear();
            recent_.Add(now_s, lag - static_cast<double>(lost));
        }
    }
    lost_ += lost;
    index_ += lost + count;
    return lost;
}

void SampleClock::Reconnected() {
    if (started_) reconnected_ = true;
}

}  // namespace corvane::measure
