// Minor tick marks of a log-log chart: at 2, 3, … 9 times every power of ten, along the bottom
// and left axes, pointing outwards like the axes' own marks.
//
// Qt Charts makes two graphics items for every minor mark (the mark and a grid line, drawn or
// not) and places each of them again at every layout of the chart; with eight marks a decade on
// four axes that was a tenth of the window's start-up. One path item per chart draws the same
// marks.
#pragma once

#include <vector>

class QChart;
class QLogValueAxis;

namespace corvane {

// Adds the marks to `chart` and keeps them in step with its plot area and both axes' ranges.
void AddLogMinorTicks(QChart* chart, QLogValueAxis* bottom, QLogValueAxis* left);

// Where the marks fall along an axis from `min` to `max` drawn `length` pixels long, measured
// from its low end; none for a range a logarithmic axis cannot show.
std::vector<double> LogMinorTickOffsets(double min, double max, double length);

}  // namespace corvane
