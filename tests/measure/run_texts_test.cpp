// What a run's status line says about its rate: the rate measured beside the rate asked for, a
// source that delivers less said so once it has been measured long enough, a replay's speed.
#include <gtest/gtest.h>

#include "measure/run_texts.h"

namespace corvane::measure {
namespace {

TEST(RunTexts, TheRateMeasuredStandsBesideTheRateAskedFor) {
    const struct {
        bool live;
        double asked_Hz, measured_Hz, over_s;
        const char* says;
        bool short_;
    } cases[] = {
        {true, 2.4e6, 2.3998e6, 10, "2.3998 of 2.4000 MS/s", false},
        {true, 2.4e6, 2.2e6, 10, "2.2000 of 2.4000 MS/s (the source delivers 8.3 % less than asked)", true},
        {true, 2.4e6, 2.2e6, 2, "2.2000 of 2.4000 MS/s", false},  // too soon to tell jitter from a shortfall
        {false, 2.4e6, 24e6, 10, "replaying at 10.0\u00d7 real time", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.says);
        RunStatus s;
        s.live = c.live;
        s.sampleRate_Hz = c.asked_Hz;
        s.measuredRate_Hz = c.measured_Hz;
        s.measuredOver_s = c.over_s;
        EXPECT_EQ(RateText(s), c.says);
        EXPECT_NE(StatusText(s).find(c.says), std::string::npos);
        EXPECT_EQ(StatusText(s).find("less than asked") != std::string::npos, c.short_);
    }
}

}  // namespace
}  // namespace corvane::measure
