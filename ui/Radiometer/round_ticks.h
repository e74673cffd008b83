// Round steps for chart axes: 1, 2 or 5 times a power of ten for values, and the steps a clock
// reader expects (10 s, 15 min, 6 h) for time; no Qt, so that the arithmetic stands on its own.
#pragma once

namespace corvane {

struct RoundScale {
    double lo = 0, hi = 1;  // whole steps that hold the values
    double step = 0.2;
    int ticks = 6;     // from lo to hi, both ends included
    int decimals = 1;  // that a label needs to show the step
};

// The finest 1-2-5 step that marks [lo, hi] with at most `most` ticks (at least four whenever
// the range allows), and the range widened to whole steps. An empty or reversed range is taken
// round its value; values that are not finite give [0, 1].
RoundScale RoundValueScale(double lo, double hi, int most = 8);

// The finest of 1, 2, 5, 10, 15, 30 s, 1, 2, 5, 10, 15, 30 min, 1, 2, 3, 6, 12 h and whole
// days that divides span_s into at most `most` - 1 steps.
double RoundTimeStep(double span_s, int most = 8);

}  // namespace corvane
