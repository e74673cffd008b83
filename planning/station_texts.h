// The tool windows' inputs as a setup keeps them, texts by key ("budget.elevation"), turned into
// the budget, the Y-factor and the planner's settings; and the station that the main window's
// calculation describes.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "model/calculation_cycle.h"
#include "planning/budget.h"
#include "planning/gt_measurement.h"
#include "planning/planner.h"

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
const std::vector<ToolInput>& RadiometerInputTexts();
// The text of a key: the setup's, or the input's initial text.
std::string ToolText(const ToolTexts& texts, const std::string& key);

// A text that cannot be used, by its key.
struct TextProblem {
    std::string key;
    std::string message;
};

// A number written with "." given the window's decimal separator instead, for a field the
// window reads with its own.
std::string WithSeparator(std::string text, char separator);

// A number with "." or "," as its decimal separator, or nothing for any other text.
std::optional<double> DecimalNumber(const std::string& text);

// Reads a tool's texts, noting under its key each one that cannot be used and giving the
// fallback in its place.
class ToolTextReader {
public:
    ToolTextReader(const ToolTexts& texts, std::vector<TextProblem>& problems) : texts_(texts), problems_(problems) {}
    // A number with "." as its separator.
    double Number(const std::string& key, double fallback);
    // A number with "." or "," as its separator within [low, high]; otherwise the problem says
    // "is not <what>".
    double Within(const std::string& key, double low, double high, double fallback, const std::string& what);
    std::string Text(const std::string& key) const { return ToolText(texts_, key); }
    void Problem(const std::string& key, const std::string& message) { problems_.push_back({key, message}); }

private:
    const ToolTexts& texts_;
    std::vector<TextProblem>& problems_;
};

// The receiver chain as one text, stages separated by ";": "LNA,amp,30,0.4" (gain and noise
// figure in dB) or "Cable,loss,6,290" (loss in dB and physical temperature in K).
std::vector<Stage> ParseChain(const std::string& text);  // raises EConvertError
std::string ChainText(const std::vector<Stage>& chain);

// A stage as the System Budget's table holds it: its cells' texts as typed.
struct StageCells {
    std::string name;
    bool amplifier = true;
    std::string first, second;  // gain and noise figure, or loss and physical temperature
};
// The chain's text of the table's stages. "," and ";" divide the stages, so a name loses them and
// a number's decimal comma becomes a point; each cell's surrounding white space goes, and
// anything else stays for ParseChain to refuse.
std::string ChainTextOfTable(const std::vector<StageCells>& stages);

// The station of the main window's figures (dish or beam, Tsys from its noise figure).
Station StationOf(const CalculationFigures& f);

// The budget of the setup's texts for the main window's frequency, diameter and efficiency.
BudgetInputs BudgetOf(const ToolTexts& texts, const Station& station, double diameter_m,
                      std::vector<TextProblem>& problems);
PlannerSettings PlannerOf(const ToolTexts& texts, std::vector<TextProblem>& problems);
// Which clock the planner's times are on: "Times local in Europe/Amsterdam (UTC+1 on
// 2027-03-20)." or the fixed offset when no zone is given, and when no date was, that too.
std::string TimesNoteText(const PlannerSettings& settings);
// The sources a Y-factor can be measured on, as the catalogue names them.
const std::vector<std::string>& YFactorSources();

// What a Y-factor is measured on: the Sun (bright enough to compress a receiver), the Moon, or
// another source of the planner's catalogue (the user's own among them).
enum class YFactorSourceKind { Sun, Moon, Catalogue };
// The kind a "budget.ySource" text names: "Sun" and "Moon" as the list gives them, spaces
// around them ignored; any other text names a source of the catalogue.
YFactorSourceKind YFactorSourceKindOf(const std::string& text);

// A Y-factor measurement: "budget.yRise" (dB), "budget.ySource" (Sun, Moon, Cas A, Cyg A,
// Tau A, Vir A), "budget.yFlux" (Jy; empty takes the source's model flux), "budget.yAtmosphere".
struct YFactorTexts {
    std::string source;
    YFactorSourceKind kind = YFactorSourceKind::Catalogue;
    YFactorInputs inputs;
};
std::optional<YFactorTexts> YFactorOf(const ToolTexts& texts, const Station& station, const PlannerSettings& planner,
                                      std::vector<TextProblem>& problems);

}  // namespace corvane
