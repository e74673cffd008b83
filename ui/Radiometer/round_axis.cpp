#include "round_axis.h"

#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "round_ticks.h"

namespace corvane {

namespace {

void TickAt(QValueAxis* axis, const RoundScale& s) {
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    axis->setTickInterval(s.step);
    axis->setLabelFormat(QStringLiteral("%.%1f").arg(s.decimals));
}

}  // namespace

void SetRoundRange(QValueAxis* axis, double lo, double hi) {
    const double pad = hi > lo ? (hi - lo) * 0.02 : 0.0;
    const RoundScale s = RoundValueScale(lo - pad, hi + pad);
    TickAt(axis, s);
    axis->setRange(s.lo, s.hi);
}

void SetRoundTicks(QValueAxis* axis) {
    RoundScale s = RoundValueScale(axis->min(), axis->max());
    TickAt(axis, s);
}

RoundTimeRange RoundTimeAxisRange(double from_s, double to_s) {
    const double step = RoundTimeStep(to_s - from_s, 7);
    const double a = std::floor(from_s / step + 1e-9), b = std::ceil(to_s / step - 1e-9);
    return {a * step, std::max(b, a + 1) * step, static_cast<int>(std::max(b, a + 1) - a) + 1};
}

const char* TimeFormatFor(double step_s) { return step_s < 60 ? "HH:mm:ss" : "HH:mm"; }

}  // namespace corvane
