// Chart axes at round steps: values at 1, 2, 5 × 10^n, as many ticks as the plot has room to
// label (a label Qt Charts cannot fit between its neighbours is drawn as "…").
#pragma once

class QChart;
class QValueAxis;

namespace corvane {

// [lo, hi] widened a little, so that a curve never touches the frame, then to whole round steps,
// with a tick at each step.
void SetRoundRange(QValueAxis* axis, double lo, double hi);
// The axis keeps its range (the data's own, as a spectrum's band) and gets a tick at every
// multiple of a round step within it.
void SetRoundTicks(QValueAxis* axis);

// From now on the round value axes of `chart` (those it has now) take as many ticks as its plot
// has room for (from three on a strip of a chart to eight), counted again whenever the plot
// changes size or an axis is given a range that its step would crowd.
void KeepTicksReadable(QChart* chart);

}  // namespace corvane
