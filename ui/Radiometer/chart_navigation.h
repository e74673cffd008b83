// Reading, zooming and panning a live chart with the mouse and the keyboard. The chart's owner
// decides what a zoom means (the strip asks its envelope for the new span; the spectrum shows
// fewer channels wider); this only turns the user's gestures into fractions of the plot's width
// and shows the value under the pointer in a small label at the plot's top right.
#pragma once

#include <QObject>
#include <QString>
#include <functional>

class QChart;
class QChartView;
class QLabel;

namespace corvane {

class ChartNavigation : public QObject {
public:
    struct Actions {
        // The plot's width from `at` (0 left, 1 right) is scaled by `factor` (below 1 zooms in).
        std::function<void(double at, double factor)> zoom;
        // The shown range moves by this fraction of its width (positive: later, higher).
        std::function<void(double by)> pan;
        std::function<void()> reset;  // back to the whole band, or to following the run
        // The readout for a point of the plot: `at` across it (0 to 1) and the value of the left
        // axis there; empty hides the label.
        std::function<QString(double at, double value)> readout;
    };
    // Zoom with the wheel (or + and -), pan by dragging or with the arrow keys, back with
    // Home or a double-click. The view's tooltip is given the help `help` followed by these.
    ChartNavigation(QChartView* view, QChart* chart, Actions actions, const QString& help);

    // What the label says now (for tests and screen readers); empty when hidden.
    QString Readout() const;
    // The readout for a position of the view, as a move of the pointer there shows it.
    void PointAt(const QPointF& viewPosition);
    void SetHelp(const QString& help);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    double Across(const QPointF& viewPosition) const;

    QChartView* view_;
    QChart* chart_;
    Actions actions_;
    QLabel* label_;
    bool dragging_ = false;
    double dragFrom_ = 0;
};

// The text of the view's tooltip after a chart's own help: how to read, zoom, pan and reset.
QString NavigationHelp();

}  // namespace corvane
