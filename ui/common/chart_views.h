// What every chart of the windows needs from its view, and clearing a chart for new curves.
#pragma once

class QChart;
class QChartView;

namespace corvane {

// Puts `chart` in `view`, drawn antialiased, and deletes the chart the view made for itself (a
// view gives up its chart without deleting it). Set everything that lays a chart out before
// this: once in a view, the chart is laid out again at each such change.
void InstallChart(QChartView* view, QChart* chart);

// Removes every series and axis from `chart` and deletes them.
void ClearChart(QChart* chart);

}  // namespace corvane
