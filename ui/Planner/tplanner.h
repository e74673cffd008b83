// The Planner window: what this station can detect, when, and how long it must integrate. A
// sortable table of the catalogue at the main window's frequency, the sources' elevation over
// the day, SNR against integration time with the gain-drift ceiling, and a solver.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "planning/planner.h"
#include "planning/station_texts.h"
#include "station_link.h"

class QLabel;
class QLineEdit;

namespace Ui {
class TPlanner;
}

class QChartView;

namespace corvane {

class TPlanner : public QWidget {
    Q_OBJECT

public:
    enum Column { kName, kFlux, kSize, kDilution, kTa, kSnr, kTime, kRise, kTransit, kSet, kMaxEl, kDrift, kColumns };

    explicit TPlanner(StationLink link, QWidget* parent = nullptr);
    ~TPlanner() override;

    Ui::TPlanner& Form() { return *ui_; }
    // The chart as the window shows it, for the report.
    QChartView* ElevationChart() const;
    void LoadFromSetup();
    void Recompute();
    const std::vector<SourceRow>& Rows() const { return rows_; }
    // The row of the table's current source, if any.
    const SourceRow* Selected() const;
    // Writes the selected source's diluted flux into the main window and calculates.
    void UseSelected();
    // Has the Radiometer record the selected source's drift scan on the planner's day; says why
    // not when the source does not transit then or its transit has passed.
    void RecordDriftScan();

private:
    void ConnectInputs();
    void Store(const std::string& key, const QString& text);
    void StoreTimeZone();
    std::optional<double> UtcOffset() const;  // of the chosen zone on the chosen day
    ToolTexts ShownTexts(const Setup& setup) const;
    void FillTable();
    void ShowElevations();
    void ShowSnr();
    void ShowSolution();
    void ShowProblems(const std::map<std::string, std::string>& problems);

    std::unique_ptr<Ui::TPlanner> ui_;
    StationLink link_;
    std::map<std::string, QLineEdit*> edits_;
    std::map<std::string, QLabel*> problems_;
    std::vector<SourceRow> rows_;
    std::optional<Station> station_;
    PlannerSettings settings_;
    std::string PointingTargetOf(const SourceRow& row) const;
    bool loading_ = false;
};

}  // namespace corvane
