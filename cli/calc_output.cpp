// Text, JSON and CSV forms of one calculation.
#include "calc_output.h"

#include <nlohmann/json.hpp>

#include "files/result_tables.h"

namespace corvane {
namespace {

// Pads each label to the longest label plus two spaces, so every text starts in one column: with
// labels "Tsys" and "G/T", width is 4 and "G/T" gets three spaces before its text. A row with
// empty text prints its label alone.
std::string Text(const std::vector<TextRow>& results) {
    std::size_t width = 0;
    for (const TextRow& r : results) width = std::max(width, r.label.size());
    std::string out;
    for (const TextRow& r : results) {
        out += r.label;
        if (!r.text.empty()) out += std::string(width + 2 - r.label.size(), ' ') + r.text;
        out += "\n";
    }
    return out;
}

std::string Json(const std::vector<TextRow>& inputs, const std::vector<TextRow>& results,
                 const CalculationTranscript& t) {
    using nlohmann::ordered_json;
    const auto rows = [](const std::vector<TextRow>& list) {
        ordered_json object = ordered_json::object();
        // Keyed by each row's name in insertion order; a repeated name overwrites the earlier
        // row's value.
        for (const TextRow& r : list) object[r.name] = {{"label", r.label}, {"text", r.text}, {"unit", r.unit}};
        return object;
    };
    ordered_json doc = {{"inputs", rows(inputs)}, {"results", rows(results)}, {"notices", t.Notices()}};
    // The error is null, not absent, when the calculation did not fail.
    doc["error"] = t.Failed() ? ordered_json(ErrorBoxText(t.errorMessage)) : ordered_json(nullptr);
    // Indent of two, non-ASCII kept as is, and invalid UTF-8 replaced instead of throwing.
    return doc.dump(2, ' ', false, ordered_json::error_handler_t::replace) + "\n";
}

}  // namespace

std::string FormatCalculation(const Setup& setup, const CalculationTranscript& t, OutputFormat format) {
    const std::vector<TextRow> results = ResultRows(ShownAfter(t));
    switch (format) {
        case OutputFormat::Text: return Text(results);
        case OutputFormat::Json: return Json(InputRows(setup), results, t);
        case OutputFormat::Csv: return ResultsCsv(InputRows(setup), results);
    }
    // Reached only for a format value outside the three enumerators.
    return {};
}

}  // namespace corvane
