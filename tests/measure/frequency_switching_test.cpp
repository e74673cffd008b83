// Frequency switching: which samples are whose, the switched and folded spectrum, and the texts
// that ask for it.
#include <gtest/gtest.h>

#include <cmath>

#include "measure/frequency_switching.h"
#include "measure/measure_error.h"
#include "measure/radiometer_texts.h"

namespace corvane::measure {
namespace {

// At 1000 samples a period, samples alternate in blocks of 1000, starting with the signal. After
// the switch at 1000, samples up to 1249 are still settling. NextSettled skips ahead to 1250, or
// keeps an index already settled, and NextChange finds the next switch at 2000.
TEST(SwitchingSchedule, AlternatesSignalFirstAndLeavesOutTheSettling) {
    const SwitchingSchedule s({1e6, 1.0, 0.25}, 1000.0);  // 1000 samples a period, 250 settling
    EXPECT_EQ(s.At(0), Tuning::kSignal);
    EXPECT_EQ(s.At(999), Tuning::kSignal);
    EXPECT_EQ(s.At(1000), Tuning::kReference);
    EXPECT_EQ(s.At(2000), Tuning::kSignal);
    EXPECT_FALSE(s.Settled(1249));
    EXPECT_TRUE(s.Settled(1250));
    EXPECT_EQ(s.NextSettled(1100), 1250u);
    EXPECT_EQ(s.NextSettled(1300), 1300u);
    EXPECT_EQ(s.NextChange(1300), 2000u);
    // Unless given, the settling covers three of rtl_tcp's buffers: 0.384 s at 1.024 MS/s.
    EXPECT_NEAR(SettleTime_s({1e6, 2.0, 0}, 1.024e6), 0.384, 1e-3);
    EXPECT_NEAR(SettleTime_s({1e6, 2.0, 0}, 2.4e6), 0.2, 1e-9);
    // A 0.5 s period is refused at 1.024 MS/s.
    EXPECT_THROW(SwitchingSchedule({1e6, 0.5, 0}, 1.024e6), MeasureError);
}

TEST(SwitchingTexts, AreReadOrRefusedUnderTheirKey) {
    std::vector<TextProblem> problems;
    const RadiometerPlan plan =
        RadiometerOf({{"radiometer.switchBy", "0,3"}, {"radiometer.switchEvery", "4"}}, "1420.4", 0, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_DOUBLE_EQ(plan.run.switching.offset_Hz, 0.3e6);
    EXPECT_DOUBLE_EQ(plan.run.switching.period_s, 4);
    // With no switching texts, switching stays off.
    EXPECT_FALSE(RadiometerOf({}, "1420.4", 0, problems).run.switching.On());

    // Each case must give exactly one problem, filed under its key: an offset that is not a
    // number, a zero offset, switching asked of a recording, and a 0.3 s period.
    const struct {
        ToolTexts texts;
        const char* key;
    } cases[] = {
        {{{"radiometer.switchBy", "far"}}, "radiometer.switchBy"},
        {{{"radiometer.switchBy", "0"}}, "radiometer.switchBy"},
        {{{"radiometer.switchBy", "1"}, {"radiometer.source", "recording"}, {"radiometer.recording", "a.sigmf-meta"}},
         "radiometer.switchBy"},
        {{{"radiometer.switchBy", "1"}, {"radiometer.switchEvery", "0.3"}}, "radiometer.switchEvery"},
    };
    for (const auto& c : cases) {
        problems.clear();
        RadiometerOf(c.texts, "1420.4", 0, problems);
        // Streaming the key names the failing case.
        ASSERT_EQ(problems.size(), 1u) << c.key;
        EXPECT_EQ(problems[0].key, c.key);
    }
}

}  // namespace
}  // namespace corvane::measure
