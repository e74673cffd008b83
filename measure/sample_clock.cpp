#include "sample_clock.h"

#include <algorithm>
#include <cmath>

namespace corvane::measure {

namespace {
constexpr double kWindow_s = 30.0;
}

SampleClock::SampleClock(double rate_Hz, std::size_t bufferSamples)
    : rate_(rate_Hz), threshold_(1.5 * static_cast<double>(bufferSamples) + 0.2 * rate_Hz) {}

double SampleClock::WindowMinimum(double now_s, double lag) {
    while (!window_.empty() && window_.back().second >= lag) window_.pop_back();
    window_.emplace_back(now_s, lag);
    while (window_.front().first < now_s - kWindow_s) window_.pop_front();
    return window_.front().second;
}

std::uint64_t SampleClock::Arrived(std::size_t count, double now_s) {
    if (!started_) {
        started_ = true;
        t0_ = now_s - static_cast<double>(count) / rate_;
        index_ = count;
        WindowMinimum(now_s, 0.0);
        return 0;
    }
    std::uint64_t lost = 0;
    const double lag = Lag(now_s, index_ + count);
    if (reconnected_) {
        // Everything since the last sample, less the usual delay, never came.
        reconnected_ = false;
        const double usual = window_.empty() ? 0.0 : window_.front().second;
        lost = static_cast<std::uint64_t>(std::max(0.0, std::llround(lag - usual) * 1.0));
        window_.clear();
    } else {
        const double usual = WindowMinimum(now_s, lag);
        if (lag - usual > threshold_) lost = static_cast<std::uint64_t>(std::llround(lag - usual));
    }
    if (lost > 0) {
        window_.clear();
        WindowMinimum(now_s, lag - static_cast<double>(lost));
    }
    lost_ += lost;
    index_ += lost + count;
    return lost;
}

void SampleClock::Reconnected() {
    if (started_) reconnected_ = true;
}

}  // namespace corvane::measure
