/*
 * Turns a local calendar day and hour into UTC seconds since the Unix epoch, and back. It then
 * places a drift-scan window around a source's transit. DriftScanTimesOf reads the transit hour as
 * an hour of the given local day. It then spreads the window evenly on both sides of that transit.
 */
#include "planning/drift_scan_times.h"

#include <chrono>
#include <cmath>

namespace corvane {

// Offset hours are subtracted from the local hour. For 1970-01-02, hour 12 and offset +2, this
// gives 86400 + 10 × 3600 = 122400 s. An hour beyond 0–24 simply runs into the neighbouring day.
double UtcOfLocalHour(const LocalDay& day, double hour) {
    const auto days = std::chrono::sys_days{std::chrono::year(day.year) / std::chrono::month(unsigned(day.month)) /
                                            std::chrono::day(unsigned(day.day))};
    return double(days.time_since_epoch().count()) * 86400 + (hour - day.utcOffset_h) * 3600;
}

// The offset is added before flooring to whole days, so the date is the local one. Flooring, not
// truncation, puts a time before 1970 on the earlier day.
LocalDay DayOf(double utc_s, double utcOffset_h) {
    const auto days = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds{std::chrono::seconds{std::llround(utc_s + utcOffset_h * 3600)}});
    const std::chrono::year_month_day date{days};
    return {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())), utcOffset_h};
}

std::optional<DriftScanTimes> DriftScanTimesOf(const SourceRow& row, const LocalDay& day) {
    // There are no times when the transit is missing or the source never rises. The negated test
    // also rejects a NaN drift, not just zero or negative.
    if (!row.track.transit_h || row.track.neverUp || !(row.driftScan_s > 0)) return std::nullopt;
    DriftScanTimes t;
    t.source = row.name;
    t.drift_s = row.driftScan_s;
    t.transitUtc_s = UtcOfLocalHour(day, *row.track.transit_h);
    // The window starts and stops kDriftScanMargin drift durations either side of transit, so its
    // length is twice that.
    t.startUtc_s = t.transitUtc_s - kDriftScanMargin * t.drift_s;
    t.stopUtc_s = t.transitUtc_s + kDriftScanMargin * t.drift_s;
    return t;
}

}  // namespace corvane
