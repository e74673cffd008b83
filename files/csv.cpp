// RFC 4180 quoting and locale-free numbers.
#include "files/csv.h"

#include <charconv>

namespace corvane {

std::string CsvField(std::string_view text) {
    // A leading or trailing blank also forces quoting, so readers that trim fields keep it; an
    // empty field stays unquoted.
    const bool quote = text.find_first_of(",\"\r\n") != std::string_view::npos ||
                       (!text.empty() && (text.front() == ' ' || text.back() == ' '));
    if (!quote) return std::string(text);
    std::string out = "\"";
    for (char c : text) {
        // Quotes are doubled inside a quoted field: a"b is written as "a""b".
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

std::string CsvRecord(const std::vector<std::string>& fields) {
    std::string out;
    for (std::size_t i = 0; i < fields.size(); ++i) {
        if (i) out += ',';
        out += CsvField(fields[i]);
    }
    // CR LF ends every record, the header included.
    return out + "\r\n";
}

std::string CsvNumber(double value) {
    char buffer[32];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof buffer, value);
    // If to_chars reports an error, the text "nan" is written instead.
    return ec == std::errc() ? std::string(buffer, end) : std::string("nan");
}

}  // namespace corvane
