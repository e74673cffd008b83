/*
 * Keeps each axis's candidate titles as a property on the axis itself, so the resize handler can
 * choose again for every axis of the chart without a table of its own. An axis given no titles is
 * left as it is.
 */
#include "axis_titles.h"

#include <QAbstractAxis>
#include <QChart>
#include <QFontMetricsF>

namespace corvane {

namespace {

constexpr char kTitles[] = "corvaneTitles";
// Qt Charts keeps a few pixels clear at the ends of a title and ends one that reaches them in "…".
constexpr double kPadding = 12;

void Choose(const QChart* chart, QAbstractAxis* axis) {
    const QStringList titles = axis->property(kTitles).toStringList();
    if (titles.isEmpty()) return;
    const QRectF plot = chart->plotArea();
    const double room = axis->orientation() == Qt::Vertical ? plot.height() : plot.width();
    QString chosen = titles.front();
    // Before the chart's first layout the plot area has no size, so the fullest wording stands
    // until there is room to measure against.
    if (room > 0) {
        const QFontMetricsF metrics(axis->titleFont());
        chosen = titles.back();
        // A title 200 pixels wide fits a side of 222 pixels or more (200 × 1.05 + 12). When none
        // of the wordings fits, the last and shortest is shown.
        for (const QString& title : titles)
            if (metrics.horizontalAdvance(title) * 1.05 + kPadding <= room) {
                chosen = title;
                break;
            }
    }
    if (axis->titleText() != chosen) axis->setTitleText(chosen);
}

}  // namespace

void SetAxisTitles(QChart* chart, QAbstractAxis* axis, const QStringList& titles) {
    axis->setProperty(kTitles, titles);
    Choose(chart, axis);
}

void KeepTitlesWhole(QChart* chart) {
    QObject::connect(chart, &QChart::plotAreaChanged, chart, [chart] {
        for (QAbstractAxis* axis : chart->axes()) Choose(chart, axis);
    });
}

}  // namespace corvane
