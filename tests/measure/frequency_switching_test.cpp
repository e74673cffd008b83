// Frequency switching: which samples are whose, the switched and folded spectrum, and the texts
// that ask for it.
#include <gtest/gtest.h>

#include <cmath>

#include "frequency_switching.h"
#include "measure_error.h"
#include "radiometer_texts.h"

namespace corvane::measure {
namespace {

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
    EXPECT_THROW(SwitchingSchedule({1e6, 0.5, 0}, 1.024e6), MeasureError);
}

// A bandpass that halves towards the edges, a line as strong as the system noise (L = 1) and
// switching by 40 channels: the folded ratio is the line, exactly, and nothing of the bandpass,
// folded where both bands cover the channel and a plain difference in the 40 only the signal's
// band covers.
TEST(SwitchedSpectrum, DividesOutTheBandpassAndFoldsWithoutCompressingAStrongLine) {
    const std::size_t n = 256;
    const int m = 40;
    const double width = 1000.0;
    std::vector<double> f(n), sig(n), ref(n);
    const auto line = [](double k) { return std::exp(-0.5 * (k - 150) * (k - 150) / 9.0); };
    for (std::size_t k = 0; k < n; ++k) {
        const double x = (static_cast<double>(k) - 128) / 128;
        const double gain = 1.0 - 0.5 * x * x;
        f[k] = 1420e6 + width * static_cast<double>(k);
        sig[k] = gain * (1 + line(static_cast<double>(k)));
        ref[k] = gain * (1 + line(static_cast<double>(k) + m));  // the reference is tuned m channels higher
    }
    const SwitchedSpectrum s = SwitchedSpectrumOf(f, sig, ref, m * width);
    ASSERT_TRUE(s.folded);
    EXPECT_EQ(s.shift, m);
    ASSERT_EQ(s.ratio.size(), n);
    EXPECT_EQ(s.foldedFirst, std::size_t(m));
    EXPECT_EQ(s.foldedEnd, n);
    for (std::size_t j = 0; j < n; ++j) {
        const double k = static_cast<double>(j);
        if (std::abs(k - 150) < 12) {
            EXPECT_NEAR(s.ratio[j], line(k), 1e-12) << k;
        } else if (std::abs(k - 150) > 20 && std::abs(k - 150 - m) > 20 && std::abs(k - 150 + m) > 20) {
            EXPECT_NEAR(s.ratio[j], 0.0, 1e-9) << k;
        }
    }

    // An offset of no whole number of channels is not folded; different spectra are refused.
    const SwitchedSpectrum unfolded = SwitchedSpectrumOf(f, sig, ref, 40.5 * width);
    EXPECT_FALSE(unfolded.folded);
    EXPECT_EQ(unfolded.ratio.size(), n);
    EXPECT_NEAR(unfolded.ratio[150], 1.0, 1e-12);
    EXPECT_THROW(SwitchedSpectrumOf(f, sig, std::vector<double>(n - 1, 1.0), m * width), MeasureError);
    ref[3] = 0;
    EXPECT_THROW(SwitchedSpectrumOf(f, sig, ref, m * width), MeasureError);
}

TEST(SwitchingTexts, AreReadOrRefusedUnderTheirKey) {
    std::vector<TextProblem> problems;
    const RadiometerPlan plan =
        RadiometerOf({{"radiometer.switchBy", "0,3"}, {"radiometer.switchEvery", "4"}}, "1420.4", 0, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_DOUBLE_EQ(plan.run.switching.offset_Hz, 0.3e6);
    EXPECT_DOUBLE_EQ(plan.run.switching.period_s, 4);
    EXPECT_FALSE(RadiometerOf({}, "1420.4", 0, problems).run.switching.On());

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
        ASSERT_EQ(problems.size(), 1u) << c.key;
        EXPECT_EQ(problems[0].key, c.key);
    }
}

}  // namespace
}  // namespace corvane::measure
