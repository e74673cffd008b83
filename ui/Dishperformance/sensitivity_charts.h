// The two log-log charts of the main window and their cursor readouts.
#pragma once

#include <QObject>
#include <QString>
#include <array>

#include "model/sweep.h"

class QChart;
class QGraphicsSimpleTextItem;
class QChartView;
class QLabel;
class QLineSeries;
class QLogValueAxis;
class QMouseEvent;

namespace corvane {

class SensitivityCharts : public QObject {
    Q_OBJECT

public:
    // Takes the two chart views and readout labels of the layout and gives them their settings.
    // The window that holds the views owns this object; it has no Qt parent.
    SensitivityCharts(QChartView* deltaJyChart, QLabel* deltaJyCursor, QChartView* rmsNoiseChart,
                      QLabel* rmsNoiseCursor);

    // Replaces every point and title of both charts with the grid's curves. A chart with nothing
    // a logarithmic axis can place stays empty and says so, rather than keeping old curves.
    void PlotSweep(const SweepGrid& grid);
    // Greys both charts' curves and says that the last calculation did not reach them (once
    // there are curves at all).
    void SetOutOfDate(bool outOfDate);
    bool IsOutOfDate() const { return outOfDate_; }
    // The note a chart shows over its plot area, empty when there is none.
    QString Note(const QChart* chart) const;

    // Handlers of the mouse moving over each chart; `pos` is in the chart view's pixels.
    void DeltaJyChartMouseMove(QPointF pos);
    void RMSnoiseChartMouseMove(QPointF pos);

    QLineSeries* DeltaJySeries(int i) const { return deltaJySeries_[i]; }
    QLineSeries* RMSnoiseSeries(int i) const { return rmsSeries_[i]; }
    QChart* DeltaJy() const;
    QChart* RMSnoise() const;
    QLogValueAxis* RMSnoiseLeftAxis() const { return rmsLeft_; }

    static QString PlainTitle(const QChart* chart);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    struct Readout {
        QChartView* view;
        QLabel* label;
        QLineSeries* firstSeries;
        const char* unit;  // between the two values, blanks included
    };
    void MouseMove(const Readout& readout, QPointF pos);
    void PlaceLegend(QChart* chart);
    void ShowNote(QChart* chart, const QString& dataNote);
    void PlaceNote(QChart* chart);

    QChartView* deltaJyView_;
    QChartView* rmsView_;
    std::array<QLineSeries*, SweepGrid::kTimes> deltaJySeries_{};
    std::array<QLineSeries*, SweepGrid::kTimes> rmsSeries_{};
    QLogValueAxis* rmsLeft_ = nullptr;
    Readout deltaJyReadout_{};
    Readout rmsReadout_{};
    bool outOfDate_ = false;
    bool plotted_ = false;  // no curves yet, nothing to call out of date
    // Per chart, flux first: the item that shows its note and what its data alone would say.
    std::array<QGraphicsSimpleTextItem*, 2> notes_{};
    std::array<QString, 2> dataNotes_;
    int Index(const QChart* chart) const { return chart == DeltaJy() ? 0 : 1; }
};

}  // namespace corvane
