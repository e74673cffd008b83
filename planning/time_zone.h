// A site's civil time: the offset of an IANA time zone ("Europe/Amsterdam") from UTC at a
// moment, read from the system's time-zone database (TZif files under /usr/share/zoneinfo, or
// $TZDIR), daylight saving included. Beyond the file's last transition the zone's own rule
// (its POSIX TZ footer, such as "CET-1CEST,M3.5.0,M10.5.0/3") gives the offset.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

namespace corvane {

// Local time minus UTC, hours, at `utcSeconds` since 1970; nothing when the zone is unknown or
// its name is not one (absolute paths and ".." are refused).
std::optional<double> ZoneOffsetHours(const std::string& zone, std::int64_t utcSeconds);

// The same from a TZif file's bytes; nothing when they are not one.
std::optional<double> TzifOffsetHours(const std::string& tzif, std::int64_t utcSeconds);

// The offset at local noon of a civil date: the one a day's table and chart use.
std::optional<double> ZoneOffsetOnDay(const std::string& zone, int year, int month, int day);

// "UTC+1", "UTC-6", "UTC+5:30".
std::string OffsetText(double hours);

}  // namespace corvane
