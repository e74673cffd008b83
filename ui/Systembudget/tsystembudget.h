// The System Budget window: the station's noise-temperature budget as a table of receiver
// stages and sky terms that the user edits, a stacked bar of the contributions to Tsys, the
// totals, and G/T measured with a Y-factor.
#pragma once

#include <QWidget>
#include <map>
#include <memory>
#include <optional>

#include "planning/budget.h"
#include "planning/planner.h"
#include "planning/station_budget.h"
#include "station_link.h"

class QLabel;
class QLineEdit;

namespace Ui {
class TSystemBudget;
}

class QChartView;

namespace corvane {

class TSystemBudget : public QWidget {
    Q_OBJECT

public:
    explicit TSystemBudget(StationLink link, QWidget* parent = nullptr);
    ~TSystemBudget() override;

    Ui::TSystemBudget& Form() { return *ui_; }
    // The chart as the window shows it, for the report.
    QChartView* ContributionsChart() const;
    // Fills every input from the setup's texts (after a file is opened or a new setup made).
    void LoadFromSetup();
    // Computes again from the inputs and the main window's station.
    void Recompute();
    // The budget last computed; none while an input is not usable.
    const std::optional<Budget>& Current() const { return budget_; }

private:
    void ConnectInputs();
    void ChainEdited();
    void FillChain(const std::vector<Stage>& chain);
    void AddStage(Stage::Kind kind);
    void MoveStage(int by);
    void ShowProblems(const std::map<std::string, std::string>& problems);
    void ShowChart(const Budget& b);
    void ShowYFactor(const StationBudget& stationBudget);
    void UseInMainWindow();

    std::unique_ptr<Ui::TSystemBudget> ui_;
    StationLink link_;
    std::map<std::string, QLineEdit*> edits_;  // by tool key
    std::map<std::string, QLabel*> problems_;  // by tool key
    std::optional<Budget> budget_;
    bool loading_ = false;
};

}  // namespace corvane
