// When to record a drift scan with a dish parked on the meridian: from a few drift times before
// the source's predicted transit to as many after, so that the fit sees the baseline on both
// sides of the beam.
#pragma once

#include <optional>
#include <string>

#include "planning/planner.h"

namespace corvane {

// The UTC instant (s since 1970) of an hour of a local day, and the local day of an instant.
double UtcOfLocalHour(const LocalDay& day, double hour);
LocalDay DayOf(double utc_s, double utcOffset_h);

struct DriftScanTimes {
    std::string source;
    double startUtc_s = 0, transitUtc_s = 0, stopUtc_s = 0;
    double drift_s = 0;  // the beam's width at half power, crossed at the sky's rate
};

// Drift times recorded on each side of the transit.
inline constexpr double kDriftScanMargin = 3;

// None when the source does not transit that day.
std::optional<DriftScanTimes> DriftScanTimesOf(const SourceRow& row, const LocalDay& day);

}  // namespace corvane
