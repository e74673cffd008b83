// The budget and the Y-factor's G/T from the setup's texts.
#include "planning/station_budget.h"

#include "model/exceptions.h"

namespace corvane {
namespace {

// The Y-factor's texts read; a day or site the catalogue cannot be computed for is said as a
// problem with its source.
std::optional<YFactorTexts> YFactorFor(const ToolTexts& texts, const Station& station, const PlannerSettings& planner,
                                       std::vector<TextProblem>& problems) {
    try {
        return YFactorOf(texts, station, planner, problems);
    } catch (const Exception& e) {
        problems.push_back({"budget.ySource", e.Message()});
        return std::nullopt;
    }
}

}  // namespace

StationBudget StationBudgetOf(const ToolTexts& texts, const Station& station, double diameter_m,
                              const std::optional<PlannerSettings>& planner) {
    StationBudget s;
    s.inputs = BudgetOf(texts, station, diameter_m, s.problems);
    if (s.problems.empty()) s.budget = ComputeBudget(s.inputs);
    if (!planner) return s;
    s.yFactor = YFactorFor(texts, station, *planner, s.yFactorProblems);
    if (s.yFactor && s.yFactorProblems.empty())
        s.measuredGOverT = MeasureGOverT(s.yFactor->inputs, s.yFactor->kind == YFactorSourceKind::Sun);
    return s;
}

}  // namespace corvane
