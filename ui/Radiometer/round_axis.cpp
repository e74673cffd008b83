#include "round_axis.h"

#include <QCategoryAxis>
#include <QChart>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "round_ticks.h"

namespace corvane {

namespace {

constexpr char kMostTicks[] = "corvaneMostTicks";  // the axis's room, kept on it by KeepTicksReadable
constexpr char kValues[] = "corvaneValues";        // what SetRoundRange was last asked to hold

int MostTicks(const QValueAxis* axis) {
    const QVariant most = axis->property(kMostTicks);
    return most.isValid() ? most.toInt() : 8;
}

void TickAt(QValueAxis* axis, const RoundScale& s) {
    axis->setTickType(QValueAxis::TicksDynamic);
    axis->setTickAnchor(0.0);
    if (axis->tickInterval() != s.step) axis->setTickInterval(s.step);
    const QString format = QStringLiteral("%.%1f").arg(s.decimals);
    if (axis->labelFormat() != format) axis->setLabelFormat(format);
}

// Ticks that the plot's length along the axis can label: a label's height and a half between
// those up the side, the width of a figure such as "1420.25" and a gap along the bottom.
int Room(const QChart* chart, const QValueAxis* axis) {
    const QRectF plot = chart->plotArea();
    const bool vertical = axis->orientation() == Qt::Vertical;
    const double length = vertical ? plot.height() : plot.width();
    if (!(length > 0)) return 8;
    const double perTick = vertical ? 28.0 : 72.0;
    return std::clamp(static_cast<int>(length / perTick) + 1, 3, 8);
}

}  // namespace

void SetRoundRange(QValueAxis* axis, double lo, double hi) {
    axis->setProperty(kValues, QPointF(lo, hi));
    const double pad = hi > lo ? (hi - lo) * 0.02 : 0.0;
    const RoundScale s = RoundValueScale(lo - pad, hi + pad, MostTicks(axis));
    TickAt(axis, s);
    axis->setRange(s.lo, s.hi);
}

void SetRoundTicks(QValueAxis* axis) { TickAt(axis, RoundValueScale(axis->min(), axis->max(), MostTicks(axis))); }

void KeepTicksReadable(QChart* chart) {
    // A range given without new ticks (setRange alone) is given them, rather than hundreds of its
    // old step.
    for (QAbstractAxis* a : chart->axes()) {
        auto* axis = qobject_cast<QValueAxis*>(a);
        if (!axis || qobject_cast<QCategoryAxis*>(a)) continue;
        QObject::connect(axis, &QValueAxis::rangeChanged, axis, [axis](double lo, double hi) {
            if (axis->tickType() == QValueAxis::TicksDynamic && axis->tickInterval() > 0 &&
                (hi - lo) / axis->tickInterval() + 1 > MostTicks(axis) + 0.5)
                SetRoundTicks(axis);
        });
    }
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] {
        for (QAbstractAxis* a : chart->axes()) {
            auto* axis = qobject_cast<QValueAxis*>(a);
            if (!axis || qobject_cast<QCategoryAxis*>(a) || axis->tickType() != QValueAxis::TicksDynamic) continue;
            const int room = Room(chart, axis);
            if (room == MostTicks(axis)) continue;
            axis->setProperty(kMostTicks, room);
            if (const QVariant values = axis->property(kValues); values.isValid())
                SetRoundRange(axis, values.toPointF().x(), values.toPointF().y());
            else
                SetRoundTicks(axis);
        }
    });
}

}  // namespace corvane
