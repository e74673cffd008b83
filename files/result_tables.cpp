// Rows of inputs and results, and the sweep table.
#include "files/result_tables.h"

#include "files/csv.h"
#include "model/constants.h"
#include "model/number_format.h"

namespace corvane {
namespace {

// The units of the antenna and source fields follow the item their own list currently holds, so
// changing that list changes the unit reported. Every field not named here, the two lists
// included, gets an empty unit.
std::string InputUnit(const Setup& setup, InputField field) {
    switch (field) {
        case InputField::OprFreq: return "MHz";
        case InputField::AntennaInput:
            return std::string(AntennaUnit(AntennaModeFromText(setup.Text(InputField::AntennaCombo))));
        case InputField::NoiseFigure: return "dB";
        case InputField::Efficiency: return "%";
        case InputField::RFGainEdit: return "dB";
        case InputField::DetectSlopeEdit: return "V/dBm";
        case InputField::DetIntercept: return "V";
        case InputField::SourceLevelEdit:
            return std::string(SourceUnit(SourceModeFromText(setup.Text(InputField::SourceCombo))));
        case InputField::DetectBW: return "MHz";
        case InputField::IntTimeEdit: return "s";
        default: return "";
    }
}

}  // namespace

// There is one row per entry of InputFields(), in that order, with each text exactly as the setup
// holds it.
std::vector<TextRow> InputRows(const Setup& setup) {
    std::vector<TextRow> rows;
    for (const InputFieldInfo& info : InputFields())
        rows.push_back(
            {std::string(info.name), std::string(info.label), setup.Text(info.field), InputUnit(setup, info.field)});
    return rows;
}

// A field the transcript has no text for comes out empty, and outOfDate stays all false. The
// captions keep their defaults unless the transcript carries its own.
ShownResults ShownAfter(const CalculationTranscript& t) {
    ShownResults shown;
    if (t.captions) shown.captions = *t.captions;
    for (const ResultFieldInfo& info : ResultFields())
        shown.texts[static_cast<std::size_t>(info.field)] = t.FieldText(info.field).value_or("");
    return shown;
}

std::vector<TextRow> ResultRows(const ShownResults& shown) {
    std::vector<TextRow> rows;
    for (const ResultFieldInfo& info : ResultFields()) {
        std::string label(info.label), unit(info.unit);
        // The two source rows take their labels from the captions passed in rather than from the
        // field table.
        if (info.field == ResultField::InputSrcTop) label = shown.captions.InputTop;
        if (info.field == ResultField::InputSrcBot) label = shown.captions.InputBot;
        // A field with no fixed unit takes the unit its caption names, so "Source Temperature (K)"
        // gives "K".
        if (unit.empty()) unit = UnitOfCaption(label);
        const auto i = static_cast<std::size_t>(info.field);
        rows.push_back({std::string(info.name), label, shown.texts[i], unit, shown.outOfDate[i]});
    }
    return rows;
}

// Every record begins with a kind column, "input" or "result". The outOfDate flag is not written.
std::string ResultsCsv(const std::vector<TextRow>& inputs, const std::vector<TextRow>& results) {
    std::string csv = CsvRecord({"kind", "name", "label", "text", "unit"});
    for (const TextRow& r : inputs) csv += CsvRecord({"input", r.name, r.label, r.text, r.unit});
    for (const TextRow& r : results) csv += CsvRecord({"result", r.name, r.label, r.text, r.unit});
    return csv;
}

std::string SweepCsv(const SweepGrid& grid) {
    std::vector<std::string> header{"Bandwidth (MHz)"};
    for (double t : grid.IntTimes) header.push_back("Delta flux, " + FormatFloat("%.0f", t) + " s (Jy)");
    for (double t : grid.IntTimes) header.push_back("Delta T, " + FormatFloat("%.0f", t) + " s (mK)");
    std::string csv = CsvRecord(header);
    for (int j = 0; j < SweepGrid::kBandwidths; ++j) {
        // Row j holds one bandwidth, divided by kHzPerMHz to give MHz, then each integration
        // time's DeltaJy[i][j], then each DeltaT[i][j] scaled by kMilli to match the mK header.
        std::vector<std::string> row{CsvNumber(grid.Bandwidths[j] / static_cast<double>(kHzPerMHz))};
        for (int i = 0; i < SweepGrid::kTimes; ++i) row.push_back(CsvNumber(grid.DeltaJy[i][j]));
        for (int i = 0; i < SweepGrid::kTimes; ++i)
            row.push_back(CsvNumber(grid.DeltaT[i][j] * static_cast<double>(kMilli)));
        csv += CsvRecord(row);
    }
    return csv;
}

std::string UnitOfCaption(const std::string& caption) {
    // This uses the last '(' and the last ')'. If either is absent or the ')' comes first, as in
    // "a) b (c", the result is empty.
    const std::size_t open = caption.rfind('('), close = caption.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close < open) return "";
    return caption.substr(open + 1, close - open - 1);
}

}  // namespace corvane
