// The station's budget as the setup's texts give it, beside the G/T a Y-factor measures: what
// the System Budget window, the report and corvane-calc all show.
#pragma once

#include <optional>
#include <vector>

#include "planning/budget.h"
#include "planning/gt_measurement.h"
#include "planning/planner.h"
#include "planning/station_texts.h"

namespace corvane {

struct StationBudget {
    BudgetInputs inputs;
    std::optional<Budget> budget;       // none while one of the budget's texts is not usable
    std::vector<TextProblem> problems;  // the budget's texts'
    // The Y-factor's texts read, none without a rise or without a source that gives one.
    std::optional<YFactorTexts> yFactor;
    std::optional<GOverT> measuredGOverT;      // none while one of the Y-factor's texts is not usable
    std::vector<TextProblem> yFactorProblems;  // the Y-factor's texts'
};

// The budget of the setup's texts for the main window's station and diameter, and, given the
// planner's settings (the day and the catalogue the source's flux is taken from), the G/T its
// Y-factor measures; without them no Y-factor is read.
StationBudget StationBudgetOf(const ToolTexts& texts, const Station& station, double diameter_m,
                              const std::optional<PlannerSettings>& planner);

}  // namespace corvane
