// UTC instants as seconds since 1970 and their ISO-8601 texts with milliseconds.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace corvane::analysis {

// The system clock now, UTC seconds since 1970.
double UtcNow_s();
// "2026-12-12T21:13:58.250Z" (decimals 3), or with 0 to 6 decimals of the second.
std::string FormatUtc(double utc_s, int decimals = 3);
// "20261212T211358Z", for file names.
std::string FormatUtcCompact(double utc_s);
// Reads "YYYY-MM-DDTHH:MM:SS[.fraction]Z" of the years 1970-2199; nothing for any other text or
// an impossible date.
std::optional<double> ParseUtc(std::string_view text);

}  // namespace corvane::analysis
