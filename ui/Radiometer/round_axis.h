// Chart axes at round steps: values at 1, 2, 5 × 10^n, time at 10 s, 15 min, 6 h and the like.
#pragma once

#include <utility>

class QDateTimeAxis;
class QValueAxis;

namespace corvane {

// [lo, hi] widened a little, so that a curve never touches the frame, then to whole round steps,
// with a tick at each step.
void SetRoundRange(QValueAxis* axis, double lo, double hi);
// The axis keeps its range (the data's own, as a spectrum's band) and gets a tick at every
// multiple of a round step within it.
void SetRoundTicks(QValueAxis* axis);

// A time axis from `from_s` to `to_s` (seconds of any clock whose round values are round times
// of day) widened to whole round steps: the range to give the axis, with a tick at each step.
struct RoundTimeRange {
    double from_s, to_s;
    int ticks;
};
RoundTimeRange RoundTimeAxisRange(double from_s, double to_s);
// A label format for the time axis with that step: seconds shown only when the step is finer
// than a minute.
const char* TimeFormatFor(double step_s);

}  // namespace corvane
