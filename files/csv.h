// Comma-separated values as RFC 4180 writes them.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace corvane {

// A field quoted when it holds a comma, a quote, a line break or blanks at either end.
std::string CsvField(std::string_view text);
// One record: the fields joined by commas and ended by CR LF.
std::string CsvRecord(const std::vector<std::string>& fields);
// A number in the shortest text that reads back to it, with "." whatever the locale.
std::string CsvNumber(double value);

}  // namespace corvane
