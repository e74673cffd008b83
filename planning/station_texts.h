// The tool windows' inputs as a setup keeps them, texts by key ("budget.elevation"), turned into
// the budget, the Y-factor and the planner's settings; and the station that the main window's
// calculation describes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "budget.h"
#include "calculation_cycle.h"
#include "gt_measurement.h"
#include "planner.h"

namespace corvane {

using ToolTexts = std::map<std::string, std::string>;

// A tool input with its key, the label the windows show, and the text it starts with.
struct ToolInput {
    std::string key;
    std::string label;
    std::string initial;
};
const std::vector<ToolInput>& BudgetInputTexts();
const std::vector<ToolInput>& PlannerInputTexts();
// The text of a key: the setup's, or the input's initial text.
std::string ToolText(const ToolTexts& texts, const std::string& key);

// A text that cannot be used, by its key.
struct TextProblem {
    std::string key;
    std::string message;
};

// The receiver chain as one text, stages separated by ";": "LNA,amp,30,0.4" (gain and noise
// figure in dB) or "Cable,loss,6,290" (loss in dB and physical temperature in K).
std::vector<Stage> ParseChain(const std::string& text);  // raises EConvertError
std::string ChainText(const std::vector<Stage>& chain);

// The station of the main window's figures (dish or beam, Tsys from its noise figure).
Station StationOf(const CalculationFigures& f);

// The budget of the setup's texts for the main window's frequency, diameter and efficiency.
BudgetInputs BudgetOf(const ToolTexts& texts, const Station& station, double diameter_m,
                      std::vector<TextProblem>& problems);
PlannerSettings PlannerOf(const ToolTexts& texts, std::vector<TextProblem>& problems);
// A Y-factor measurement: "budget.yRise" (dB), "budget.ySource" (Sun, Moon, Cas A, Cyg A,
// Tau A, Vir A), "budget.yFlux" (Jy; empty takes the source's model flux), "budget.yAtmosphere".
struct YFactorTexts {
    std::string source;
    YFactorInputs inputs;
};
std::optional<YFactorTexts> YFactorOf(const ToolTexts& texts, const Station& station, const PlannerSettings& planner,
                                      std::vector<TextProblem>& problems);

}  // namespace corvane
