// The strip chart's reduction: every peak kept, gaps never joined.
#include <gtest/gtest.h>

#include "measure/strip_envelope.h"

namespace corvane::measure {
namespace {

// Integrations of one second at 1 Hz sampling from `first` on, with a gap of `lost` before the one
// at `gapAt`.
Snapshot History(const std::vector<double>& power, std::size_t gapAt = 0, std::uint64_t lost = 0) {
    auto chunk = std::make_shared<std::vector<Integration>>();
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
        chunk->push_back(i);
    }
    Snapshot s;
    s.history.push_back(chunk);
    return s;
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

}  // namespace
}  // namespace corvane::measure
