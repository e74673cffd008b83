#include "measure/strip_envelope.h"

#include <algorithm>
#include <bit>
#include <cmath>

namespace corvane::measure {

namespace {

// The columns' extremes as they are gathered, integration by integration or bucket by bucket.
class Columns {
public:
    Columns(const HistoryView& h, double rate_Hz, double from_s, double to_s, std::size_t columns)
        : h_(h),
          rate_(rate_Hz),
          from_(from_s),
          width_((to_s - from_s) / static_cast<double>(columns)),
          last_(static_cast<long>(columns) - 1) {}

    double Time(std::uint64_t n) const { return Middle(h_.At(n), rate_); }
    long ColumnOf(std::uint64_t n) const { return std::min(last_, static_cast<long>((Time(n) - from_) / width_)); }

    // Integrations first..first+count-1, all in one column, with their extremes: a gap before
    // the first starts a new segment, a new column a new pair of points.
    void Add(std::uint64_t first, bool gapBefore, double lo, std::uint64_t loAt, double hi, std::uint64_t hiAt) {
        const long c = ColumnOf(first);
        if (gapBefore || c != column_) {
            Flush();
            if (gapBefore) breakNext_ = true;
            column_ = c;
            lo_ = lo, loAt_ = loAt, hi_ = hi, hiAt_ = hiAt;
            return;
        }
        if (lo < lo_) lo_ = lo, loAt_ = loAt;
        if (hi > hi_) hi_ = hi, hiAt_ = hiAt;
    }

    StripSegments Done() {
        Flush();
        return std::move(segments_);
    }

private:
    // Minimum and maximum in the order they came, so a rising edge draws as one.
    void Flush() {
        if (column_ < 0) return;
        if (breakNext_ || segments_.empty()) segments_.emplace_back();
        breakNext_ = false;
        const StripPoint lo{Time(loAt_), lo_}, hi{Time(hiAt_), hi_};
        const bool lowFirst = loAt_ <= hiAt_;
        segments_.back().push_back(lowFirst ? lo : hi);
        if (hi_ != lo_) segments_.back().push_back(lowFirst ? hi : lo);
    }

    const HistoryView& h_;
    double rate_, from_, width_;
    long last_;
    long column_ = -1;
    double lo_ = 0, hi_ = 0;
    std::uint64_t loAt_ = 0, hiAt_ = 0;
    bool breakNext_ = true;
    StripSegments segments_;
};

// The first integration whose middle is at or after t_s (the middles rise with the index).
std::uint64_t FirstFrom(const HistoryView& h, double rate_Hz, double t_s) {
    std::uint64_t lo = 0, hi = h.size;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (Middle(h.At(mid), rate_Hz) < t_s)
            lo = mid + 1;
        else
            hi = mid;
    }
    return lo;
}

// The first integration after n's column (the columns rise with the index).
std::uint64_t ColumnEnd(const Columns& columns, std::uint64_t n, std::uint64_t end) {
    const long column = columns.ColumnOf(n);
    std::uint64_t lo = n + 1, hi = end;
    while (lo < hi) {
        const std::uint64_t mid = lo + (hi - lo) / 2;
        if (columns.ColumnOf(mid) > column)
            hi = mid;
        else
            lo = mid + 1;
    }
    return lo;
}

// The coarsest bucket that starts at n, ends before `limit` (the end of n's column) and has no
// gap after its first integration; -1 when there is none.
int LevelAt(const HistoryView& h, std::uint64_t n, std::uint64_t limit) {
    const int top = kFirstEnvelopeLevel + kEnvelopeLevels - 1;
    const int aligned = n == 0 ? top : std::min(top, std::countr_zero(n));
    for (int k = aligned - kFirstEnvelopeLevel; k >= 0; --k) {
        const std::uint64_t size = std::uint64_t{1} << (kFirstEnvelopeLevel + k);
        if (size > limit - n) continue;
        if (h.Bucket(k, n >> (kFirstEnvelopeLevel + k)).gapWithin) continue;
        return k;
    }
    return -1;
}

}  // namespace

StripSegments StripEnvelope(const HistoryView& h, double rate_Hz, double from_s, double to_s, std::size_t columns) {
    if (!(rate_Hz > 0) || !(to_s > from_s) || columns == 0 || h.size == 0) return {};
    Columns c(h, rate_Hz, from_s, to_s, columns);
    const std::uint64_t end = FirstFrom(h, rate_Hz, std::nextafter(to_s, INFINITY));
    std::uint64_t columnEnd = 0;
    for (std::uint64_t n = FirstFrom(h, rate_Hz, from_s); n < end;) {
        if (n >= columnEnd) columnEnd = ColumnEnd(c, n, end);
        const int k = LevelAt(h, n, columnEnd);
        if (k < 0) {
            const KeptIntegration& i = h.At(n);
            c.Add(n, i.gapBefore, i.power, n, i.power, n);
            ++n;
            continue;
        }
        const EnvelopeBucket& b = h.Bucket(k, n >> (kFirstEnvelopeLevel + k));
        c.Add(n, b.gapBefore, b.lo, n + b.loAfter, b.hi, n + b.hiAfter);
        n += std::uint64_t{1} << (kFirstEnvelopeLevel + k);
    }
    return c.Done();
}

}  // namespace corvane::measure
