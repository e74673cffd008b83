// Budget, G/T, sources and solutions as text, JSON and CSV.
#include "tool_output.h"

#include <cstdio>
#include <nlohmann/json.hpp>

#include "files/csv.h"

namespace corvane {

// In text mode each label is padded to the longest label plus two blanks, so the values line up in
// one column. For example, labels "G/T" and "Tsys" give a width of 4, so "G/T" gets 4 + 2 - 3 = 3
// blanks before its value. A unit, when present, follows the value after one blank.
std::string FormatRows(const std::vector<TextRow>& rows, OutputFormat format) {
    if (format == OutputFormat::Csv) {
        std::string csv = CsvRecord({"name", "label", "value", "unit"});
        for (const TextRow& r : rows) csv += CsvRecord({r.name, r.label, r.text, r.unit});
        return csv;
    }
    if (format == OutputFormat::Json) {
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        // JSON keys the rows by name, so a later row with the same name replaces the earlier one's
        // fields, while CSV and text keep every row.
        for (const TextRow& r : rows) doc[r.name] = {{"label", r.label}, {"value", r.text}, {"unit", r.unit}};
        return doc.dump(2) + "\n";
    }
    std::size_t width = 0;
    for (const TextRow& r : rows) width = std::max(width, r.label.size());
    std::string out;
    for (const TextRow& r : rows)
        out += r.label + std::string(width + 2 - r.label.size(), ' ') + r.text + (r.unit.empty() ? "" : " " + r.unit) +
               "\n";
    return out;
}

std::string FormatComparisons(const std::vector<analysis::Comparison>& rows, OutputFormat format) {
    // The header and the table of cell texts come from ComparisonTexts; the JSON branch reads
    // table[i] as the record for rows[i], so both must have the same length and order.
    const auto [header, table] = analysis::ComparisonTexts(rows);
    if (format == OutputFormat::Csv) {
        std::string csv = CsvRecord(header);
        for (const auto& row : table) csv += CsvRecord(row);
        return csv;
    }
    if (format == OutputFormat::Json) {
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        for (std::size_t i = 0; i < rows.size(); ++i) {
            nlohmann::ordered_json o = nlohmann::ordered_json::object();
            // Every header column becomes a key holding its cell text, so JSON values stay
            // strings, as they are in CSV.
            for (std::size_t k = 0; k < header.size(); ++k) o[header[k]] = table[i][k];
            doc[rows[i].name] = o;
        }
        return doc.dump(2) + "\n";
    }
    std::string out;
    // Text mode reads cells by position: 0 is the name, 1 the prediction ("-" when empty), 2 and 3
    // the measurement and its uncertainty, 5 an optional unit, and 6 goes on an indented second
    // line; cell 4 is not printed here.
    for (const auto& row : table) {
        out += row[0] + ": predicted " + (row[1].empty() ? "-" : row[1]) + ", measured " + row[2] + " +- " + row[3] +
               (row[5].empty() ? "" : " " + row[5]) + "\n  " + row[6] + "\n";
    }
    return out;
}

std::string FormatSources(const std::vector<SourceRow>& rows, double snr, OutputFormat format) {
    // SourcesTable turns the rows and snr into one header and one table of texts, which all three
    // formats share.
    const auto [header, table] = SourcesTable(rows, snr);
    if (format == OutputFormat::Csv) {
        std::string csv = CsvRecord(header);
        for (const auto& row : table) csv += CsvRecord(row);
        return csv;
    }
    if (format == OutputFormat::Json) {
        nlohmann::ordered_json doc = nlohmann::ordered_json::array();
        for (const auto& row : table) {
            nlohmann::ordered_json o = nlohmann::ordered_json::object();
            for (std::size_t i = 0; i < header.size(); ++i) o[header[i]] = row[i];
            doc.push_back(o);
        }
        return doc.dump(2) + "\n";
    }
    // Widths cover every column but the last, which stays out of the aligned table. For example, a
    // header of 5 columns gives 4 widths.
    std::vector<std::size_t> width(header.size() - 1);
    for (std::size_t i = 0; i + 1 < header.size(); ++i) {
        width[i] = header[i].size();
        for (const auto& row : table) width[i] = std::max(width[i], row[i].size());
    }
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i + 1 < cells.size(); ++i)
            out += (i ? "  " : "") + cells[i] + std::string(width[i] - cells[i].size(), ' ');
        return out + "\n";
    };
    std::string out = line(header);
    for (const auto& row : table) out += line(row);
    // The last column prints as notes after the table, "name: text", only for rows whose last cell
    // is non-empty.
    for (const auto& row : table)
        if (!row.back().empty()) out += row[0] + ": " + row.back() + "\n";
    return out;
}

}  // namespace corvane
