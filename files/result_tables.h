// The inputs and results of a calculation as rows of label, text and unit, and the sweep grid
// as a table: what the exports, the report and the command line print.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "model/calculation_cycle.h"
#include "model/setup.h"

namespace corvane {

struct TextRow {
    std::string name;   // the control's name
    std::string label;  // the caption beside it
    std::string text;   // as typed or as shown
    std::string unit;
    bool outOfDate = false;  // a result the last calculation did not reach
};

// One row per input field and list, with the units the lists choose.
std::vector<TextRow> InputRows(const Setup& setup);

// The texts the result fields show, by ResultField, and the captions of the two source rows.
struct ShownResults {
    std::array<std::string, kResultFieldCount> texts;
    std::array<bool, kResultFieldCount> outOfDate{};
    CaptionPair captions{"Source Temperature (K)", "source Power (dBm)"};
};
// What a calculation from the window's start would leave on it.
ShownResults ShownAfter(const CalculationTranscript& t);
std::vector<TextRow> ResultRows(const ShownResults& shown);

// "name,label,text,unit" with a header, inputs first, then results.
std::string ResultsCsv(const std::vector<TextRow>& inputs, const std::vector<TextRow>& results);
// Bandwidth down the rows, both charts' curves across, with their units in the header.
std::string SweepCsv(const SweepGrid& grid);

// The unit a caption names in its last parentheses: "(mK)" gives "mK".
std::string UnitOfCaption(const std::string& caption);

}  // namespace corvane
