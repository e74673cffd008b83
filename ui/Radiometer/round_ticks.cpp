/*
 * Picks round steps for axes by search. RoundValueScale tries 1, 2, 5 × 10^n steps from a decade
 * finer than the range needs upward and takes the first whose whole-step cover fits in `most`
 * ticks; RoundTimeStep walks a fixed list of clock steps, then whole days.
 */
#include "round_ticks.h"

#include <algorithm>
#include <cmath>

namespace corvane {

RoundScale RoundValueScale(double lo, double hi, int most) {
    if (!std::isfinite(lo) || !std::isfinite(hi)) return {};
    if (lo > hi) std::swap(lo, hi);
    if (!(hi > lo)) {  // one value: a little either side of it
        const double pad = std::max(std::abs(lo) * 0.01, 1e-3);
        lo -= pad;
        hi += pad;
    }
    most = std::max(most, 3);
    const double span = hi - lo;
    // From a step a little finer than could do, up through 1, 2, 5 × 10^n.
    double decade = std::pow(10.0, std::floor(std::log10(span / (most - 1))) - 1);
    for (;; decade *= 10)
        for (const double m : {1.0, 2.0, 5.0}) {
            const double step = m * decade;
            // The 1e-9 keeps a value lying on a step from adding a tick through rounding.
            const double a = std::floor(lo / step + 1e-9), b = std::ceil(hi / step - 1e-9);
            if (b - a + 1 > most) continue;
            RoundScale s;
            s.step = step;
            s.lo = a * step;
            s.hi = b * step;
            s.ticks = static_cast<int>(b - a) + 1;
            s.decimals = std::max(0, -static_cast<int>(std::floor(std::log10(step) + 1e-9)));
            return s;
        }
}

double RoundTimeStep(double span_s, int most) {
    static constexpr double kSteps[] = {1,   2,   5,    10,   15,   30,    60,    120,   300,
                                        600, 900, 1800, 3600, 7200, 10800, 21600, 43200, 86400};
    const double intervals = std::max(most - 1, 1);
    for (const double step : kSteps)
        if (span_s / step <= intervals) return step;
    // Past twelve hours, whole days: ten days with most 8 gives 10/7 rounded up, two days.
    return std::ceil(span_s / intervals / 86400.0) * 86400.0;
}

}  // namespace corvane
