// The Radiometer's "Measured beside predicted" page: the drift scan with its fitted curve, the
// residuals below it, the table of predicted and measured figures, and how they were made (or
// why there is no answer).
#pragma once

#include <QString>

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

public:
    AnalysisView(QChartView* fit, QChartView* residuals, QChartView* line, QTableWidget* table, QLabel* notes);

    void Show(const analysis::RecordingAnalysis& analysis);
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
    QTableWidget* table_;
    QLabel* notes_;
    // The charts' views, whose accessible descriptions say what they show and then its values.
    QChartView *fitView_, *residualView_, *lineView_;
    QString fitSays_, residualSays_, lineSays_;
};

}  // namespace corvane
