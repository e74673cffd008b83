// A run's integrations reduced for a chart of a given width: the least and the greatest power
// of each pixel column, so that hours of data draw as fast as a minute and no peak is lost; the
// line breaks at every gap, never joins across one.
#pragma once

#include <vector>

#include "measure/power_history.h"

namespace corvane::measure {

struct StripPoint {
    double elapsed_s;  // the middle of the integrations in that column
    double power;
};
// Runs of points without a gap between them; each column gives its minimum, then its maximum.
using StripSegments = std::vector<std::vector<StripPoint>>;

// The integrations whose middles lie in [from_s, to_s] (elapsed seconds of the run), in at most
// `columns` columns. rate_Hz turns sample indices into seconds. Reads the history's envelope:
// a few values per column, whatever the run's length and the zoom.
StripSegments StripEnvelope(const HistoryView& history, double rate_Hz, double from_s, double to_s,
                            std::size_t columns);

}  // namespace corvane::measure
