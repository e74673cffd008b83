// The station's budget and its Y-factor G/T as the windows and corvane-calc take them from a
// setup's texts.
#include <gtest/gtest.h>

#include "planning/station_budget.h"

namespace corvane {
namespace {

PlannerSettings PlannerOn(const std::string& date) {
    std::vector<TextProblem> problems;
    const PlannerSettings planner = PlannerOf({{"planner.date", date}}, problems);
    EXPECT_TRUE(problems.empty());
    return planner;
}

// The reference station's texts as a new setup starts with them give the E1 budget (reference
// values V15, V16); with no rise typed there is no Y-factor, and none is read without a planner.
TEST(StationBudget, ReferenceStationFromANewSetup) {
    const Station e1{1420.405751768, 3.8877, 4.75, 0.55, 73.267, 2e6, 10};
    for (const auto& planner : {std::optional(PlannerOn("2026-03-01")), std::optional<PlannerSettings>()}) {
        const StationBudget s = StationBudgetOf({}, e1, 3, planner);
        EXPECT_TRUE(s.problems.empty());
        ASSERT_TRUE(s.budget);
        EXPECT_NEAR(s.budget->tsys_K, 73.267, 0.05);
        EXPECT_NEAR(s.budget->gOverT_dBK, 11.752, 0.01);
        EXPECT_FALSE(s.yFactor);
        EXPECT_FALSE(s.measuredGOverT);
        EXPECT_TRUE(s.yFactorProblems.empty());
    }
}

// The source's text decides its kind, spaces around it ignored as the list's names are; only a
// rise over 10 dB on the Sun warns of compression. 10 dB on 700000 Jy at 2.8 GHz with a 2.5 deg
// beam is 15.971 dB/K (reference value V34). A name the catalogue does not spell so is refused.
TEST(StationBudget, YFactorSourceKindFromItsText) {
    const Station dish{2800, 3.8877, 2.5, 0.55, 73.267, 2e6, 10};
    const struct {
        const char* source;
        const char* rise;
        std::optional<YFactorSourceKind> kind;  // none: refused
        std::size_t warnings;
        std::optional<double> gOverT_dBK;
    } cases[] = {
        {" Sun ", "10", YFactorSourceKind::Sun, 0, 15.971},
        {"Sun", "12", YFactorSourceKind::Sun, 1, std::nullopt},
        {"Moon ", "12", YFactorSourceKind::Moon, 0, std::nullopt},
        {"Cas A", "12", YFactorSourceKind::Catalogue, 0, std::nullopt},
        {"sun", "12", std::nullopt, 0, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.source);
        const ToolTexts texts{{"budget.yRise", c.rise}, {"budget.ySource", c.source}, {"budget.yFlux", "700000"}};
        const StationBudget s = StationBudgetOf(texts, dish, 3, PlannerOn("2026-03-01"));
        ASSERT_TRUE(s.budget);
        if (!c.kind) {
            EXPECT_FALSE(s.measuredGOverT);
            ASSERT_EQ(s.yFactorProblems.size(), 1u);
            EXPECT_EQ(s.yFactorProblems[0].key, "budget.ySource");
            continue;
        }
        ASSERT_TRUE(s.yFactor && s.measuredGOverT);
        EXPECT_EQ(s.yFactor->kind, *c.kind);
        EXPECT_EQ(s.measuredGOverT->warnings.size(), c.warnings);
        if (c.gOverT_dBK) {
            EXPECT_NEAR(s.measuredGOverT->dBK, *c.gOverT_dBK, 0.005);
        }
    }
}

}  // namespace
}  // namespace corvane
