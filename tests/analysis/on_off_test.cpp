// On/off position switching read from a run's recordings: a source 5 % of the system's level
// beside a reference, rows with the radiometer equation's noise for their bandwidth and time.
// Its rise comes back within its error, and the error is the radiometer equation's for the
// time on and off (twice total power's); a run with no reference beside the source, or one
// that does not say its bandwidth, is refused.
#include "analysis/on_off_analysis.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

namespace corvane::analysis {
namespace {

constexpr double kRate = 1e4, kTau = 1, kRise = 0.05, kLevel = 1000;

// cycles of: a 2 s slew, dwell s on, a 2 s slew, dwell s off; the rotator read every 0.2 s and
// a power row every second.
std::pair<PowerRecording, PointingRecording> OnOffRun(int cycles, double dwell, unsigned seed,
                                                      const char* offMark = "off") {
    PowerRecording power;
    PointingRecording pointing;
    power.header = {{"run", "r1"}, {"tau_s", "1"}, {"sample_rate_Hz", "10000"}};
    pointing.run = "r1";
    pointing.header["target"] = "Cas A";
    const double cycle = 2 * (2 + dwell), end = cycles * cycle;
    const auto markAt = [&](double t) -> std::string {
        const double in = std::fmod(t, cycle);
        if (in < 2) return "slew";
        if (in < 2 + dwell) return "on";
        if (in < 4 + dwell) return "slew";
        return offMark;
    };
    for (double t = 0; t <= end + 1e-9; t += 0.2) pointing.rows.push_back({t, 0, 0, 0, 0, 0, 0, markAt(t)});
    std::mt19937 random(seed);
    std::normal_distribution<double> noise(0, 1 / std::sqrt(kRate * kTau));
    for (double t = 0.5; t < end; t += kTau) {
        const double level = kLevel * (markAt(t) == "on" ? 1 + kRise : 1);
        power.readings.push_back({t, t, level * (1 + noise(random))});
    }
    return {power, pointing};
}

TEST(OnOff, RecoversTheRiseWithTheRadiometerEquationsError) {
    for (const int cycles : {1, 2, 8}) {
        SCOPED_TRACE(testing::Message() << cycles << " cycles");
        const auto [power, pointing] = OnOffRun(cycles, 20, unsigned(cycles));
        const OnOffResult r = AnalyseOnOff(power, pointing);
        // The rows straddling a slew are left out: 19 of each 20 s dwell's rows are whole.
        EXPECT_NEAR(r.onTime_s, cycles * 19.0, 1.0);
        EXPECT_EQ(r.errorFromDifferences, cycles >= 3);
        EXPECT_NEAR(r.ratio.value, kRise, 4 * r.ratio.error);
        // The radiometer equation for t_on = t_off: (on/off) sqrt(2 / (B t_on)).
        EXPECT_NEAR(r.idealRatioError / (1.05 * std::sqrt(2 / (kRate * cycles * 19.0))), 1, 0.03);
        EXPECT_NEAR(r.ratio.error / r.idealRatioError, 1, cycles >= 3 ? 0.6 : 0.2);
        EXPECT_NEAR(r.difference.value, kRise * kLevel, 4 * r.difference.error);
        EXPECT_EQ(OnOffComparisons(r).size(), 3u);
    }
}

TEST(OnOff, RefusesARunWithoutAReferenceOrItsBandwidth) {
    {
        const auto [power, pointing] = OnOffRun(2, 10, 1, "slew");  // never on the reference
        try {
            AnalyseOnOff(power, pointing);
            ADD_FAILURE() << "analysed without a reference";
        } catch (const AnalysisError& e) {
            EXPECT_NE(e.Message().find("no dwell on the source has a dwell on the reference"), std::string::npos)
                << e.Message();
        }
    }
    auto [power, pointing] = OnOffRun(2, 10, 1);
    power.header.erase("sample_rate_Hz");
    try {
        AnalyseOnOff(power, pointing);
        ADD_FAILURE() << "analysed without the bandwidth";
    } catch (const AnalysisError& e) {
        EXPECT_NE(e.Message().find("sample rate"), std::string::npos) << e.Message();
    }
}

}  // namespace
}  // namespace corvane::analysis
