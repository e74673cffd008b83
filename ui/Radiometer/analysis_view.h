// The Radiometer's "Measured beside predicted" page: the drift scan with its fitted curve (or a
// cross scan's two legs with theirs), the residuals below it, the table of predicted and
// measured figures, and how they were made (or why there is no answer).
#pragma once

#include <QString>
#include <QStringList>
#include <vector>

#include "analysis/pointed_run.h"
#include "analysis/power_recording.h"
#include "analysis/recording_analysis.h"

class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QScatterSeries;
class QTableWidget;
class QValueAxis;

namespace corvane {

class AnalysisView {
    void ShowScan(const analysis::RecordingAnalysis& analysis);
    void ShowLine(const analysis::RecordingAnalysis& analysis);
    void ShowLegs(const analysis::CrossScanResult& scan);
    void ShowTable(const std::vector<analysis::Comparison>& rows, const QStringList& notes);
    void ClearScan(const QString& title);
    void UseOffsetAxis(bool offsets);

public:
    AnalysisView(QChartView* fit, QChartView* residuals, QChartView* line, QTableWidget* table, QLabel* notes);

    void Show(const analysis::RecordingAnalysis& analysis);
    // A rotator's run: a cross scan's legs on the fit chart, a map's figures in the table only
    // (the map has a page of its own).
    void Show(const analysis::PointedRunAnalysis& run);
    // No answer: the charts and the table are emptied and the reason is said.
    void ShowFailure(const QString& reason);

private:
    QChart* fit_;
    QChart* residuals_;
    QChart* line_;
    QValueAxis *lineVelocity_, *lineLevel_;
    QLineSeries* lineSeries_;
    QValueAxis *fitTime_, *fitPower_, *residualTime_, *residualPower_;
    QScatterSeries* points_;
    QLineSeries* curve_;
    QScatterSeries* residualPoints_;
    // A cross scan's elevation leg beside its azimuth leg (which takes the drift scan's series).
    QScatterSeries *elPoints_, *elResidualPoints_;
    QLineSeries* elCurve_;
    QTableWidget* table_;
    QLabel* notes_;
    // The charts' views, whose accessible descriptions say what they show and then its values.
    QChartView *fitView_, *residualView_, *lineView_;
    QString fitSays_, residualSays_, lineSays_;
};

}  // namespace corvane
