// The System Budget window offscreen: editing a stage moves the bar and the total, problems
// show beside their inputs, and "Use in main window" carries Tsys across.
#include <QBarSet>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

#include "reference_station.h"
#include "tsystembudget.h"
#include "ui_mainform.h"
#include "ui_systembudget.h"

using namespace corvane;
using namespace corvane::testing;

class SystemBudgetTest : public QObject {
    Q_OBJECT

private:
    RecordingErrors errors;
    RecordingNotices notices;
    std::unique_ptr<TMainWindow> window;

    TSystemBudget& Budget() { return window->SystemBudget(); }
    double BarOf(const QString& stage) {
        auto* series = static_cast<QHorizontalStackedBarSeries*>(Budget().Form().Contributions->chart()->series()[0]);
        for (QBarSet* set : series->barSets())
            if (set->label().startsWith(stage + ' ')) return set->at(0);
        return -1;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        window = ReferenceStationWindow(errors, notices);
        QVERIFY(window);
    }

    void referenceStationAndAnEditedStage() {
        QVERIFY(Budget().Current());
        QCOMPARE(QString::number(Budget().Current()->tsys_K, 'f', 2), QStringLiteral("73.27"));
        const double lna = BarOf("LNA");
        QVERIFY(std::abs(lna - 29.98) < 0.01);

        QTableWidget* chain = Budget().Form().Chain;
        chain->item(0, 3)->setText("1.0");  // the LNA's noise figure, from 0.4 dB
        QVERIFY(Budget().Current()->tsys_K > 73.27 + 40);
        QVERIFY(BarOf("LNA") > lna + 40);
        QCOMPARE(window->CurrentSetup().tools.at("budget.chain"),
                 std::string("LNA,amp,30,1.0;Cable,loss,6,290;SDR,amp,0,8"));
        QVERIFY(window->isWindowModified());
    }

    void problemsShowBesideTheirInputs() {
        Budget().Form().FeedLoss->setText("-0.3");
        emit Budget().Form().FeedLoss->textEdited("-0.3");
        QVERIFY(!Budget().Current());
        QVERIFY(!Budget().Form().FeedLossProblem->isHidden());
        QCOMPARE(Budget().Form().FeedLossProblem->text(), QStringLiteral("A loss cannot be negative."));
        QCOMPARE(Budget().Form().FeedLoss->accessibleDescription(), QStringLiteral("A loss cannot be negative."));
        QVERIFY(!Budget().Form().UseInMainWindow->isEnabled());
        Budget().Form().FeedLoss->setText("0.3");
        emit Budget().Form().FeedLoss->textEdited("0.3");
        QVERIFY(Budget().Current());
        QVERIFY(Budget().Form().FeedLossProblem->isHidden());
    }

    void useInMainWindowGivesTheSameTsys() {
        window->Form().Form().NoiseFigure->setText("0.5");
        Budget().Form().UseInMainWindow->click();
        const double main = window->Form().Form().SystemTemp->text().toDouble();
        QVERIFY(std::abs(main - Budget().Current()->tsys_K) < 0.01);
        // Six decimals of the noise figure: the four decimals of "Receive Noise floor" agree too.
        QVERIFY(std::abs(window->Form().Form().RXfloorK->text().toDouble() - Budget().Current()->tsys_K) < 1e-4);
        QVERIFY(errors.shown.empty());
    }

    void yFactorOnTheSun() {
        Budget().Form().YRise->setText("12");
        emit Budget().Form().YRise->textEdited("12");
        const QString result = Budget().Form().YResult->text();
        QVERIFY2(result.contains("Measured G/T"), qPrintable(result));
        QVERIFY(result.contains("compress"));  // over 10 dB on the Sun
    }
};

QTEST_MAIN(SystemBudgetTest)
#include "system_budget_test.moc"
