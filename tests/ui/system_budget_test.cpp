// The System Budget window offscreen: editing a stage moves the bar and the total, problems
// show beside their inputs, and "Use in main window" carries Tsys across.
#include <QBarSet>
#include <QChartView>
#include <QHorizontalStackedBarSeries>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

#include "reference_station.h"
#include "tplanner.h"
#include "tsystembudget.h"
#include "ui_mainform.h"
#include "ui_planner.h"
#include "ui_systembudget.h"

using namespace corvane;
using namespace corvane::testing;

// init() builds a fresh window before each test, so an edit made by one test never reaches the
// next.
class SystemBudgetTest : public QObject {
    Q_OBJECT

private:
    // The recorders are members so that they outlive the window that holds pointers to them.
    RecordingErrors errors;
    RecordingNotices notices;
    std::unique_ptr<TMainWindow> window;

    TSystemBudget& Budget() { return window->SystemBudget(); }
    // A label is matched as the stage name followed by a space, so "LNA" cannot pick a stage whose
    // name only begins with it; -1 means no such bar.
    double BarOf(const QString& stage) {
        auto* series = static_cast<QHorizontalStackedBarSeries*>(Budget().Form().Contributions->chart()->series()[0]);
        for (QBarSet* set : series->barSets())
            if (set->label().startsWith(stage + ' ')) return set->at(0);
        return -1;
    }

private slots:
    // Test mode points QStandardPaths at test locations, keeping the user's own settings and files
    // out of the tests.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        window = ReferenceStationWindow(errors, notices);
        QVERIFY(window);
    }

    void referenceStationAndAnEditedStage() {
        QVERIFY(Budget().Current());
        // Formatting to two decimals lets the reference total be compared exactly as text.
        QCOMPARE(QString::number(Budget().Current()->tsys_K, 'f', 2), QStringLiteral("73.27"));
        const double lna = BarOf("LNA");
        QVERIFY(std::abs(lna - 29.98) < 0.01);

        QTableWidget* chain = Budget().Form().Chain;
        // By the usual relation T = 290(10^(NF/10) − 1), the LNA's noise temperature goes from
        // about 28 K to about 75 K, so both the total and the LNA's bar must rise by over 40 K.
        chain->item(0, 3)->setText("1.0");  // the LNA's noise figure, from 0.4 dB
        QVERIFY(Budget().Current()->tsys_K > 73.27 + 40);
        QVERIFY(BarOf("LNA") > lna + 40);
        // The chain is stored in the setup as name, kind and two values per stage, stages joined
        // by ';', so the edit reaches the saved setup and marks the window modified.
        QCOMPARE(window->CurrentSetup().tools.at("budget.chain"),
                 std::string("LNA,amp,30,1.0;Cable,loss,6,290;SDR,amp,0,8"));
        QVERIFY(window->isWindowModified());
    }

    // Every input outside its range is marked beside it with what it should be; nothing
    // computed from it stands as current and "Use in main window" waits.
    void problemsShowBesideTheirInputs_data() {
        // Each row gives the line edit's object name, the text typed and the expected message; the
        // problem label is found under the same name with "Problem" appended.
        QTest::addColumn<QString>("input");
        QTest::addColumn<QString>("text");
        QTest::addColumn<QString>("message");
        QTest::newRow("loss") << "FeedLoss"
                              << "-0.3"
                              << "\"-0.3\" is not a loss from 0 to 30 dB";
        QTest::newRow("feed temperature") << "FeedTemp"
                                          << "-5"
                                          << "\"-5\" is not a temperature from 0 to 1000 K";
        QTest::newRow("elevation") << "Elevation"
                                   << "95"
                                   << "\"95\" is not an elevation from 0 to 90 deg";
        QTest::newRow("sky") << "T408"
                             << "1e308"
                             << "\"1e308\" is not a sky temperature from 0 to 100000 K";
        QTest::newRow("index") << "Beta"
                               << "-5"
                               << "\"-5\" is not a spectral index from 1.5 to 4 (the Galaxy's is "
                                  "2.5 to 3)";
        QTest::newRow("spill") << "Spill"
                               << "150"
                               << "\"150\" is not a spillover from 0 to 100 %";
        QTest::newRow("ground") << "Ground"
                                << "1e308"
                                << "\"1e308\" is not a ground temperature from 0 to 1000 K";
        QTest::newRow("pressure") << "Pressure"
                                  << "5000"
                                  << "\"5000\" is not a pressure from 100 to 1100 hPa";
        QTest::newRow("temperature") << "Temperature"
                                     << "1e308"
                                     << "\"1e308\" is not a temperature from 180 to 330 K";
        QTest::newRow("humidity") << "Humidity"
                                  << "100"
                                  << "\"100\" is not a water vapour density from 0 to 50 g/m^3";
    }
    void problemsShowBesideTheirInputs() {
        QFETCH(QString, input);
        QFETCH(QString, text);
        QFETCH(QString, message);
        auto* edit = Budget().findChild<QLineEdit*>(input);
        auto* problem = Budget().findChild<QLabel*>(input + "Problem");
        QVERIFY(edit && problem);
        const QString before = edit->text();
        edit->setText(text);
        // setText does not emit textEdited, which Qt sends only for user edits, so the test emits
        // it to act as typing.
        emit edit->textEdited(text);
        QVERIFY(!Budget().Current());
        QVERIFY(!problem->isHidden());
        QCOMPARE(problem->text(), message);
        // The accessible description carries the same message, so screen readers hear the problem
        // too.
        QCOMPARE(edit->accessibleDescription(), message);
        QVERIFY(!Budget().Form().UseInMainWindow->isEnabled());
        QVERIFY(Budget().Form().Contributions->chart()->series().isEmpty());
        QVERIFY(Budget().Form().YResult->text().startsWith("Out of date"));
        // Typing back the earlier text must bring back the result, hide the label and enable the
        // button, so a bad input never sticks.
        edit->setText(before);
        emit edit->textEdited(before);
        QVERIFY(Budget().Current());
        QVERIFY(problem->isHidden());
        QVERIFY(Budget().Form().UseInMainWindow->isEnabled());
    }

    void useInMainWindowGivesTheSameTsys() {
        // The main window's noise figure is changed first, so the click has to overwrite it with
        // the budget's value.
        window->Form().Form().NoiseFigure->setText("0.5");
        Budget().Form().UseInMainWindow->click();
        const double main = window->Form().Form().SystemTemp->text().toDouble();
        QVERIFY(std::abs(main - Budget().Current()->tsys_K) < 0.01);
        // As many decimals of the noise figure as it takes for the four decimals of "Receive Noise
        // floor" to agree too, shown from the first digit.
        QVERIFY(std::abs(window->Form().Form().RXfloorK->text().toDouble() - Budget().Current()->tsys_K) < 0.5e-4);
        QCOMPARE(window->Form().Form().SystemTemp->text(), QString::number(Budget().Current()->tsys_K, 'f', 2));
        QCOMPARE(window->Form().Form().NoiseFigure->cursorPosition(), 0);
        // The noise figure text is kept to eight characters at most.
        QVERIFY(window->Form().Form().NoiseFigure->text().size() <= 8);
        QVERIFY(errors.shown.empty());
    }

    void yFactorOnTheSun() {
        // 12 dB is the rise measured on the Sun; emitting textEdited makes the window recompute as
        // if it had been typed.
        Budget().Form().YRise->setText("12");
        emit Budget().Form().YRise->textEdited("12");
        const QString result = Budget().Form().YResult->text();
        QVERIFY2(result.contains("Measured G/T"), qPrintable(result));
        QVERIFY(result.contains("compress"));  // over 10 dB on the Sun

        // A new Sun flux typed in the Planner gives a new G/T at once, the rise standing.
        Budget().show();
        TPlanner& planner = window->Planner();
        planner.show();
        planner.Form().SunFlux->setText("200");
        emit planner.Form().SunFlux->textEdited("200");
        // With the rise unchanged, only the new flux of 200 can have changed the result, which
        // must still be a G/T.
        QVERIFY(Budget().Form().YResult->text() != result);
        QVERIFY(Budget().Form().YResult->text().contains("Measured G/T"));
    }
};

// QTEST_MAIN supplies main(), which runs every private slot, and the .moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(SystemBudgetTest)
#include "system_budget_test.moc"
