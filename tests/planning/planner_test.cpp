// The planner's rows for the reference station, and the tool texts a setup keeps.
#include <gtest/gtest.h>

#include "planner.h"
#include "station_texts.h"

namespace corvane {
namespace {

Station E1() { return {1420.405751768, 3.8877, 4.75, 0.55, 73.267, 2e6, 10}; }

TEST(Planner, CasAOnTheReferenceStation) {
    PlannerSettings s;
    s.scale = FluxScale::Baars1977;
    s.day = {2025, 1, 1, 0};  // 2025.0, where the notes give 1368.26 Jy
    const std::vector<SourceRow> rows = PlanSources(E1(), s);
    ASSERT_EQ(rows.size(), 6u);
    const SourceRow& casA = rows[0];
    EXPECT_EQ(casA.name, "Cas A");
    EXPECT_NEAR(casA.flux_Jy, 1368.26, 1368.26 * 2e-4);
    EXPECT_NEAR(casA.antenna_K, 1.9264, 0.001);
    EXPECT_NEAR(casA.snr, 117.6, 0.2);
    ASSERT_TRUE(casA.timeToSnr.value);
    EXPECT_NEAR(*casA.timeToSnr.value, 0.0181, 0.0002);
    EXPECT_NEAR(casA.driftScan_s, 2195.6, 1);
    EXPECT_EQ(rows[4].name, "Sun");
    EXPECT_NEAR(rows[4].dilution, DiskDilution(kSunRadioDiameter_deg, 4.75), 1e-12);
    EXPECT_EQ(rows[5].name, "Moon");
    EXPECT_GT(rows[5].size_deg, 0.48);
    EXPECT_LT(rows[5].size_deg, 0.57);
    // Gain drift makes the weak ones unreachable, with the reason.
    s.gainDrift = 0.1;
    EXPECT_FALSE(PlanSources(E1(), s)[3].timeToSnr.value);
}

// Left empty, the spectral index is the one the reference recommends for the band (2.55 below
// 408 MHz, 2.695 to 3 GHz, 2.75 above); a typed one stands.
TEST(StationTexts, EmptySpectralIndexFollowsTheFrequency) {
    std::vector<TextProblem> problems;
    const auto beta = [&](double frequency_MHz, const std::string& text) {
        Station station = E1();
        station.frequency_MHz = frequency_MHz;
        return BudgetOf({{"budget.beta", text}}, station, 3, problems).beta;
    };
    EXPECT_EQ(beta(151, ""), 2.55);
    EXPECT_EQ(beta(1420.405751768, " "), 2.695);
    EXPECT_EQ(beta(10000, ""), 2.75);
    EXPECT_EQ(beta(10000, "2.6"), 2.6);
    EXPECT_TRUE(problems.empty());
    beta(1420.405751768, "steep");
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "budget.beta");
}

TEST(StationTexts, ReadWhatASetupKeepsAndSayWhatIsWrong) {
    ToolTexts texts{{"budget.elevation", "30"}, {"budget.chain", "LNA,amp,30,0.4;Cable,loss,6,290;SDR,amp,0,8"}};
    std::vector<TextProblem> problems;
    const BudgetInputs in = BudgetOf(texts, E1(), 3, problems);
    EXPECT_TRUE(problems.empty());
    EXPECT_EQ(in.elevation_deg, 30);
    EXPECT_EQ(ChainText(in.chain), texts["budget.chain"]);
    EXPECT_NEAR(in.atmosphere.dryPressure_hPa, 1013.25, 0.01);  // the default is the ITU's reference

    texts["budget.feedLoss"] = "-1";
    texts["budget.spill"] = "3 %";
    texts["budget.chain"] = "LNA,amplifier,30,0.4";
    BudgetOf(texts, E1(), 3, problems);
    ASSERT_EQ(problems.size(), 3u);
    EXPECT_EQ(problems[0].key, "budget.spill");
    EXPECT_EQ(problems[1].key, "budget.chain");
    EXPECT_EQ(problems[2].key, "budget.feedLoss");

    problems.clear();
    const PlannerSettings p =
        PlannerOf({{"planner.date", "2026-02-30"}, {"planner.user", "3C 123,47,1400,-0.7,0,69.27,29.67"}}, problems);
    ASSERT_EQ(p.userSources.size(), 1u);
    ASSERT_EQ(problems.size(), 1u);
    EXPECT_EQ(problems[0].key, "planner.site");
}

}  // namespace
}  // namespace corvane
