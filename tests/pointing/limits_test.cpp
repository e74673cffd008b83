// The limits a target must keep: the horizon mask across north, the user's azimuth range, the
// rotator's own range with its overlap, the Sun's keep-out, and where a track leaves them.
#include "pointing/limits.h"

#include <gtest/gtest.h>

#include <string>

namespace corvane::pointing {
namespace {

TEST(Limits, HorizonMaskIsLinearInAzimuthAndWrapsThroughNorth) {
    // Given out of order, as a user might type them.
    const std::vector<HorizonPoint> mask{{120, 5}, {350, 2}, {10, 6}, {200, 15}};
    struct Case {
        double az, el;
    } cases[] = {
        {120, 5}, {160, 10}, {200, 15}, {275, 8.5},  // between given points
        {350, 2}, {0, 4},    {360, 4},  {-5, 3},     // across north: 350 -> 10 is 20 deg wide
        {5, 5},   {10, 6},   {65, 5.5}, {720 + 160, 10},
    };
    for (const auto& c : cases) EXPECT_NEAR(MaskElevation(mask, c.az), c.el, 1e-12) << "az " << c.az;
    EXPECT_EQ(MaskElevation({}, 100), 0);
    EXPECT_EQ(MaskElevation({{45, 7}}, 300), 7);  // one point: a level horizon
}

TEST(Limits, AzimuthRanges) {
    struct Case {
        AzimuthRange range;
        double az;
        bool inside;
    } cases[] = {
        {{0, 360}, 359.9, true}, {{0, 360}, -20, true},   {{90, 270}, 90, true},   {{90, 270}, 270, true},
        {{90, 270}, 80, false},  {{90, 270}, 271, false}, {{300, 60}, 0, true},    {{300, 60}, 59, true},
        {{300, 60}, 301, true},  {{300, 60}, 180, false}, {{300, 60}, 61, false},  {{-60, 60}, 330, true},
        {{-60, 60}, 299, false}, {{90, 270}, 440, false}, {{90, 270}, -180, true},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.range.Contains(c.az), c.inside)
            << "az " << c.az << " in " << c.range.from_deg << " to " << c.range.to_deg;
}

// What the window says of the limits: the user's range within the rotator's, the higher of the
// two lowest elevations, a mask and the Sun's keep-out when there are.
TEST(Limits, TheLimitsInForceAreSaid) {
    PointingLimits open;
    open.rotator = {-180, 450, 2, 90};
    open.user.minEl_deg = -5;
    open.user.sunKeepOut = false;
    PointingLimits closed;
    closed.rotator = {0, 360, 0, 85};
    closed.user = {{300, 60}, 5, {{0, 3}, {180, 8}}, true, 12.5};
    const struct {
        const PointingLimits& limits;
        const char* text;
    } cases[] = {
        {open,
         "any azimuth of the rotator's -180.0\u00b0 to 450.0\u00b0; elevation 2.0\u00b0 to 90.0\u00b0; no keep-out "
         "round the Sun"},
        {closed,
         "azimuth 300.0\u00b0 to 60.0\u00b0 of the rotator's 0.0\u00b0 to 360.0\u00b0; elevation 5.0\u00b0 to "
         "85.0\u00b0, above a horizon mask of 2 points; 12.5\u00b0 from the Sun"},
    };
    for (const auto& c : cases) EXPECT_EQ(LimitsText(c.limits), std::string(c.text));
}

TEST(Limits, EachLimitRefusesWithItsName) {
    PointingLimits limits;
    limits.rotator = {-180, 450, 0, 90};
    limits.user.azimuth = {30, 330};
    limits.user.minEl_deg = 2;
    limits.user.horizonMask = {{90, 5}, {150, 5}};
    limits.user.sunRadius_deg = 10;
    const Position sun{180, 30};
    struct Case {
        Position target;
        const char* refusal;  // "" for a target that may be pointed at
    } cases[] = {
        {{120, 40}, ""},
        {{120, 3}, "elevation 3.0° is below the horizon mask (5.0° at az 120.0°)"},
        {{120, 1}, "elevation 1.0° is below the lowest elevation set, 2.0°"},
        {{120, -1}, "elevation -1.0° is below the rotator's lowest, 0.0°"},
        {{120, 95}, "elevation 95.0° is above the rotator's highest, 90.0°"},
        {{10, 40}, "azimuth 10.0° is outside the azimuth range set, 30.0° to 330.0°"},
        {{360 + 15, 40}, "azimuth 15.0° is outside the azimuth range set, 30.0° to 330.0°"},
        {{185, 35}, "within 10.0° of the Sun (6.5° from it)"},
        {{180, 39.5}, "within 10.0° of the Sun (9.5° from it)"},
        {{180, 40.5}, ""},
    };
    for (const auto& c : cases) {
        const auto refusal = limits.Check(c.target, sun);
        EXPECT_EQ(refusal.value_or(""), c.refusal) << "az " << c.target.az_deg << ", el " << c.target.el_deg;
    }
    // The keep-out is a circle on the sky: twenty degrees of azimuth near the zenith are little.
    EXPECT_EQ(limits.Check({200, 85}, {180, 85}).value_or(""), "within 10.0° of the Sun (1.7° from it)");
    limits.user.sunKeepOut = false;
    EXPECT_FALSE(limits.Check({185, 35}, sun));
}

TEST(Limits, TheRotatorsAzimuthCountsEveryTurnItCanMake) {
    PointingLimits limits;
    limits.user.sunKeepOut = false;
    limits.rotator = {-180, 450, 0, 90};
    EXPECT_FALSE(limits.Check({500, 45}, {}));  // 140 deg, reached as 140
    limits.rotator = {0, 360, 0, 90};
    EXPECT_FALSE(limits.Check({-10, 45}, {}));  // 350
    limits.rotator = {90, 270, 0, 90};          // a rotator that cannot pass north
    EXPECT_EQ(limits.Check({-10, 45}, {}).value_or(""),
              "azimuth -10.0° is outside the rotator's range, 90.0° to 270.0°");
    EXPECT_FALSE(limits.Check({-100, 45}, {}));  // 260
}

TEST(Limits, ATrackIsFollowedToWhereItFirstLeaves) {
    PointingLimits limits;
    limits.user.minEl_deg = 10;
    const Position sun{0, -30};
    std::vector<TimedTarget> track;
    for (int i = 0; i < 10; ++i) track.push_back({1000.0 + 60 * i, {200.0 + i, 30.0 - 3 * i}, sun});
    const auto exit = FirstExit(limits, track);
    ASSERT_TRUE(exit);
    EXPECT_EQ(exit->index, 7u);  // 30 - 21 = 9 deg
    EXPECT_EQ(exit->utc_s, 1420);
    EXPECT_EQ(exit->reason, "elevation 9.0° is below the lowest elevation set, 10.0°");

    track.resize(7);
    EXPECT_FALSE(FirstExit(limits, track));
    track.front().target.el_deg = 5;
    EXPECT_EQ(FirstExit(limits, track)->index, 0u);
    EXPECT_FALSE(FirstExit(limits, {}));
}

}  // namespace
}  // namespace corvane::pointing
