// The strip chart's reduction: every peak kept, gaps never joined.
#include <gtest/gtest.h>

#include <random>

#include "measure/strip_envelope.h"

namespace corvane::measure {
namespace {

// Integrations of one second at 1 Hz sampling from `first` on, with a gap of `lost` before the one
// at `gapAt`.
HistoryView History(const std::vector<double>& power, std::size_t gapAt = 0, std::uint64_t lost = 0) {
    PowerHistory history;
    std::uint64_t index = 0;
    for (std::size_t k = 0; k < power.size(); ++k) {
        Integration i;
        if (k == gapAt && lost > 0) {
            i.lostBefore = lost;
            index += lost;
        }
        i.firstIndex = index;
        i.samples = 1;
        i.power = power[k];
        index += 1;
        history.Append(i);
    }
    return history.View();
}

TEST(StripEnvelope, KeepsEachColumnsExtremesAndBreaksAtGaps) {
    // 8 points into 2 columns of 4: each column gives its minimum and maximum in time order.
    const auto one = StripEnvelope(History({1, 5, 2, 3, 9, 4, 0, 4}), 1.0, 0, 8, 2);
    ASSERT_EQ(one.size(), 1u);
    ASSERT_EQ(one[0].size(), 4u);
    EXPECT_EQ(one[0][0].power, 1);
    EXPECT_EQ(one[0][1].power, 5);
    EXPECT_EQ(one[0][2].power, 9);
    EXPECT_EQ(one[0][3].power, 0);

    // A gap of 3 samples before the fifth point: two segments.
    const auto gap = StripEnvelope(History({1, 2, 3, 4, 5, 6}, 4, 3), 1.0, 0, 10, 10);
    ASSERT_EQ(gap.size(), 2u);
    EXPECT_EQ(gap[0].back().power, 4);
    EXPECT_EQ(gap[1].front().power, 5);
    EXPECT_DOUBLE_EQ(gap[1].front().elapsed_s, 7.5);

    // Outside the window: nothing; a window over part of the run: only that part.
    EXPECT_TRUE(StripEnvelope(History({1, 2}), 1.0, 5, 9, 10).empty());
    const auto part = StripEnvelope(History({1, 2, 3, 4, 5, 6}), 1.0, 2, 4, 100);
    ASSERT_EQ(part.size(), 1u);
    EXPECT_EQ(part[0].size(), 2u);  // the points at 2.5 and 3.5
}

double MiddleOf(const Integration& i, double rate_Hz) {
    return (static_cast<double>(i.firstIndex) + static_cast<double>(i.samples) / 2.0) / rate_Hz;
}

// The reduction read straight from every integration: what the envelope must give.
StripSegments EveryIntegration(const std::vector<Integration>& all, double rate_Hz, double from_s, double to_s,
                               std::size_t columns) {
    StripSegments segments;
    const double width = (to_s - from_s) / static_cast<double>(columns);
    long column = -1;
    double lo = 0, hi = 0, tLo = 0, tHi = 0;
    bool breakNext = true;
    const auto flush = [&] {
        if (column < 0) return;
        if (breakNext || segments.empty()) segments.emplace_back();
        breakNext = false;
        const StripPoint a{tLo, lo}, b{tHi, hi};
        segments.back().push_back(tLo <= tHi ? a : b);
        if (hi != lo) segments.back().push_back(tLo <= tHi ? b : a);
    };
    for (const Integration& i : all) {
        const double t = MiddleOf(i, rate_Hz);
        if (t < from_s || t > to_s) continue;
        const long c = std::min(static_cast<long>(columns) - 1, static_cast<long>((t - from_s) / width));
        if (i.lostBefore > 0 || c != column) {
            flush();
            if (i.lostBefore > 0) breakNext = true;
            column = c;
            lo = hi = i.power;
            tLo = tHi = t;
        } else {
            if (i.power < lo) lo = i.power, tLo = t;
            if (i.power > hi) hi = i.power, tHi = t;
        }
    }
    flush();
    return segments;
}

TEST(StripEnvelope, ReadsFromTheEnvelopeWhatEveryIntegrationWouldGive) {
    // Six hours at 0.1 s with a drift, repeated values (ties), short integrations before gaps,
    // and gaps both rare and in a burst.
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1);
    PowerHistory history;
    std::vector<Integration> all;
    const std::uint64_t perIntegration = 102400;  // 0.1 s at 1.024 MS/s
    std::uint64_t index = 0;
    for (std::size_t k = 0; k < 216000; ++k) {
        Integration i;
        if (k % 50000 == 49999 || (k > 100000 && k < 100200 && k % 7 == 0)) {
            i.lostBefore = 1000 + k % 300000;
            index += i.lostBefore;
        }
        i.firstIndex = index;
        i.samples = k % 50000 == 49998 ? perIntegration / 3 : perIntegration;
        i.power = k % 1000 < 10 ? 100.0 : std::round(100 + 0.001 * static_cast<double>(k % 20000) + noise(random));
        index += i.samples;
        history.Append(i);
        all.push_back(i);
    }
    const HistoryView view = history.View();
    const double rate = 1.024e6, end = MiddleOf(all.back(), rate);
    struct Zoom {
        double from_s, to_s;
        std::size_t columns;
    };
    for (const Zoom& z :
         {Zoom{0, end, 800}, Zoom{0, end, 97}, Zoom{end - 600, end, 800}, Zoom{9990.05, 10031.3, 800},
          Zoom{4999.0, 5021.0, 800}, Zoom{1000.0, 1000.05, 5}, Zoom{-50, 7.31, 3}, Zoom{0, 2 * end, 640}}) {
        SCOPED_TRACE(testing::Message() << z.from_s << " to " << z.to_s << " in " << z.columns);
        const StripSegments want = EveryIntegration(all, rate, z.from_s, z.to_s, z.columns);
        const StripSegments got = StripEnvelope(view, rate, z.from_s, z.to_s, z.columns);
        ASSERT_EQ(got.size(), want.size());
        for (std::size_t s = 0; s < want.size(); ++s) {
            ASSERT_EQ(got[s].size(), want[s].size());
            for (std::size_t p = 0; p < want[s].size(); ++p) {
                EXPECT_EQ(got[s][p].elapsed_s, want[s][p].elapsed_s);
                EXPECT_EQ(got[s][p].power, want[s][p].power);
            }
        }
    }
}

}  // namespace
}  // namespace corvane::measure
