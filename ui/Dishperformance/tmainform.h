// The main window: inputs, results, the calculation cycle and the two charts.
#pragma once

#include <QWidget>
#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "files/result_tables.h"
#include "model/calculation_cycle.h"
#include "model/setup.h"
#include "presenters.h"

class QPrinter;
class QLineEdit;

namespace Ui {
class TMainForm;
}

namespace corvane {

class ResultEdit;
class SensitivityCharts;
class TAboutBox;
class TDetectorForm;
class TEquationList;

class TMainForm : public QWidget {
    Q_OBJECT

public:
    struct Services {
        ErrorPresenter* errors = nullptr;
        NoticePresenter* notices = nullptr;
        std::function<char()> readDecimalSeparator;  // the user's regional decimal separator
        PrintService* printing = nullptr;
    };

    explicit TMainForm(Services services, QWidget* parent = nullptr);
    ~TMainForm() override;

    // The information windows, shown modally from the buttons; each is made when first asked
    // for and then kept, hidden, until the main window goes.
    TAboutBox& AboutBox();
    TDetectorForm& DetectorForm();
    TEquationList& EquationList();
    char DecimalSeparator() const { return decimalSeparator_; }

    // Every input text and list item as the window shows them, and the same filled back in.
    Setup CurrentSetup() const;
    void ApplySetup(const Setup& setup);
    // What the result fields show now, with the captions of the two source rows.
    ShownResults Shown() const;
    // The grid and the notices of the last calculation that got so far; none before.
    const std::optional<SweepGrid>& LastSweep() const { return lastSweep_; }
    const std::vector<std::string>& LastNotices() const { return lastNotices_; }
    // Why the results shown do not belong to the inputs shown ("the last calculation stopped:
    // …"), or nothing when they do.
    std::string ResultsOutOfDate() const;
    // The message of the last calculation when it stopped with an error; empty when it did not.
    const std::string& LastFailure() const { return lastFailure_; }

    Ui::TMainForm& Form() { return *ui_; }
    SensitivityCharts& Charts() { return *charts_; }
    corvane::ResultEdit* ResultEdit(ResultField field) const;

    // Handlers, by the names the layout binds them with.
    void FormCreate();
    void AnalyzeClick();
    void AboutButtonClick();
    void RFdetectorHelpBtnClick();
    void EquationBtnClick();
    void PrintBtnClick();
    // The printer of this run: the system's default at first, then the one last confirmed.
    QPrinter* CurrentPrinter() const { return printer_.get(); }

signals:
    // Any input text or list choice changed, by the user or by ApplySetup.
    void SetupEdited();

protected:
    void changeEvent(QEvent* event) override;

private:
    class FieldWriter;
    QString InputText(InputField field) const;
    void Guarded(const std::function<void()>& handler);

    std::unique_ptr<Ui::TMainForm> ui_;
    std::unique_ptr<SensitivityCharts> charts_;
    Services services_;
    char decimalSeparator_ = '.';
    std::optional<Setup> lastCalculated_;  // the inputs of the last calculation
    std::string lastFailure_;
    std::unique_ptr<TAboutBox> aboutBox_;
    std::unique_ptr<TDetectorForm> detectorForm_;
    std::unique_ptr<TEquationList> equationList_;
    std::unique_ptr<QPrinter> printer_;
    std::array<corvane::ResultEdit*, kResultFieldCount> resultEdits_{};
    std::array<QLineEdit*, kInputFieldCount> inputEdits_{};  // null for the two lists
    std::optional<SweepGrid> lastSweep_;
    std::vector<std::string> lastNotices_;
};

}  // namespace corvane
