#include "measure/strip_envelope.h"

#include <algorithm>
#include <cmath>

namespace corvane::measure {

StripSegments StripEnvelope(const Snapshot& snapshot, double rate_Hz, double from_s, double to_s, std::size_t columns) {
    StripSegments segments;
    if (!(rate_Hz > 0) || !(to_s > from_s) || columns == 0) return segments;
    const double width = (to_s - from_s) / static_cast<double>(columns);
    long column = -1;
    double lo = 0, hi = 0, tLo = 0, tHi = 0;
    bool breakNext = true;
    const auto flush = [&] {
        if (column < 0) return;
        if (breakNext || segments.empty()) segments.emplace_back();
        breakNext = false;
        // Minimum and maximum in the order they came, so a rising edge draws as one.
        if (tLo <= tHi) {
            segments.back().push_back({tLo, lo});
            if (hi != lo) segments.back().push_back({tHi, hi});
        } else {
            segments.back().push_back({tHi, hi});
            if (hi != lo) segments.back().push_back({tLo, lo});
        }
    };
    for (const auto& chunk : snapshot.history) {
        if (chunk->empty() || Middle(chunk->back(), rate_Hz) < from_s) continue;
        if (Middle(chunk->front(), rate_Hz) > to_s) break;
        for (const Integration& i : *chunk) {
            const double t = Middle(i, rate_Hz);
            if (t < from_s || t > to_s) continue;
            const long c = std::min(static_cast<long>(columns) - 1, static_cast<long>((t - from_s) / width));
            if (i.lostBefore > 0 || c != column) {
                flush();
                // Only a gap breaks the line: integrations follow each other without one.
                if (i.lostBefore > 0) breakNext = true;
                column = c;
                lo = hi = i.power;
                tLo = tHi = t;
                continue;
            }
            if (i.power < lo) {
                lo = i.power;
                tLo = t;
            }
            if (i.power > hi) {
                hi = i.power;
                tHi = t;
            }
        }
    }
    flush();
    return segments;
}

}  // namespace corvane::measure
