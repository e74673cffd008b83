// Minor tick marks of a log-log chart.
#include "minor_ticks.h"

#include <QChart>
#include <QGraphicsPathItem>
#include <QLogValueAxis>
#include <QPainterPath>
#include <QPen>
#include <cmath>

namespace corvane {
namespace {

// Half the length of the axes' major marks, as Qt Charts draws its own minor ones.
constexpr double kMarkLength = 2.5;

// Bottom marks hang below the plot's lower edge and left marks stick out past its left edge;
// vertical offsets are subtracted from the bottom because they are measured upward from the axis's
// low end.
QPainterPath MarksPath(const QRectF& plot, const QLogValueAxis* bottom, const QLogValueAxis* left) {
    QPainterPath path;
    for (const double x : LogMinorTickOffsets(bottom->min(), bottom->max(), plot.width())) {
        path.moveTo(plot.left() + x, plot.bottom());
        path.lineTo(plot.left() + x, plot.bottom() + kMarkLength);
    }
    for (const double y : LogMinorTickOffsets(left->min(), left->max(), plot.height())) {
        path.moveTo(plot.left() - kMarkLength, plot.bottom() - y);
        path.lineTo(plot.left(), plot.bottom() - y);
    }
    return path;
}

}  // namespace

std::vector<double> LogMinorTickOffsets(double min, double max, double length) {
    std::vector<double> offsets;
    // NaN fails every comparison here, so it also yields no marks.
    if (!(min > 0 && max > min && std::isfinite(max) && length > 0)) return offsets;
    const double logMin = std::log10(min), span = std::log10(max) - logMin;
    // Starting at the floor of log10(min) reaches the partial first decade: with min 0.003, decade
    // -3 gives 0.004 at -2.40, which lies inside.
    for (double decade = std::floor(logMin); decade < std::log10(max); ++decade) {
        for (int k = 2; k <= 9; ++k) {
            const double at = std::log10(k) + decade;
            // Endpoints are excluded. For 1 to 100 over 200 pixels, k=2 lands at 0.301 / 2 * 200 ≈
            // 30.1 pixels.
            if (logMin < at && at < logMin + span) offsets.push_back((at - logMin) / span * length);
        }
    }
    return offsets;
}

void AddLogMinorTicks(QChart* chart, QLogValueAxis* bottom, QLogValueAxis* left) {
    // The chart parents and owns the item.
    auto* marks = new QGraphicsPathItem(chart);
    marks->setPen(left->linePen());
    const auto update = [=] { marks->setPath(MarksPath(chart->plotArea(), bottom, left)); };
    QObject::connect(chart, &QChart::plotAreaChanged, chart, update);
    QObject::connect(bottom, &QLogValueAxis::rangeChanged, chart, update);
    QObject::connect(left, &QLogValueAxis::rangeChanged, chart, update);
    // The signals fire only on later changes, so the first path is drawn here.
    update();
}

}  // namespace corvane
