// The Planner window offscreen: the catalogue for the reference station, sorting that keeps
// each row's source, problems beside their inputs, and "Use".
#include <QDateEdit>
#include <QLabel>
#include <QLineEdit>
#include <QStandardPaths>
#include <QTableWidget>
#include <QtTest>

#include "reference_station.h"
#include "tplanner.h"
#include "tradiometer.h"
#include "ui_mainform.h"
#include "ui_planner.h"
#include "ui_radiometer.h"

using namespace corvane;
using namespace corvane::testing;

// Drives the Planner window of a reference-station main window through its form widgets, then
// reads the results from the Sources table and the main and Radiometer forms. init builds a new
// window before every test and fixes the planner date so the rise, transit and set times are
// reproducible. Cell finds rows by source name, because sorting moves rows and row numbers cannot
// be trusted.
class PlannerTest : public QObject {
    Q_OBJECT

private:
    // These recorders are handed to every window that init builds, and they live as long as the
    // test object.
    RecordingErrors errors;
    RecordingNotices notices;
    // Owns the window under test; each init replaces it, which destroys the previous one.
    std::unique_ptr<TMainWindow> window;

    TPlanner& Planner() { return window->Planner(); }
    QTableWidget* Table() { return Planner().Form().Sources; }
    // Looks a row up by the name column. It returns an empty QString when no source matches, so a
    // later comparison fails instead of reading a missing row.
    QString Cell(const QString& source, int column) {
        for (int row = 0; row < Table()->rowCount(); ++row)
            if (Table()->item(row, TPlanner::kName)->text() == source) return Table()->item(row, column)->text();
        return {};
    }

private slots:
    // Qt's test mode points standard locations at test directories, so settings written by the
    // windows stay out of the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        window = ReferenceStationWindow(errors, notices);
        QVERIFY(window);
        // The expected times in catalogueForTheReferenceStation hold only for this date; changing
        // it changes them.
        Planner().Form().Date->setDate(QDate(2026, 12, 12));
    }

    void catalogueForTheReferenceStation() {
        QCOMPARE(Table()->rowCount(), 6);
        QCOMPARE(Cell("Cas A", TPlanner::kTransit), QStringLiteral("17:59"));   // Boulder, in Mountain time
        QCOMPARE(Cell("Cas A", TPlanner::kRise), QStringLiteral("always up"));  // circumpolar there
        // A circumpolar source never sets, so its set column shows an em dash instead of a time.
        QCOMPARE(Cell("Cas A", TPlanner::kSet), QStringLiteral("\u2014"));
        QVERIFY(Cell("Vir A", TPlanner::kTime).endsWith("ms"));
    }

    void sortingKeepsEachRowsSource() {
        // The selection is checked again after a second sort, so Selected must follow the row's
        // source rather than its position.
        Table()->sortByColumn(TPlanner::kFlux, Qt::AscendingOrder);
        QCOMPARE(Table()->item(0, TPlanner::kName)->text(), QStringLiteral("Vir A"));
        QCOMPARE(Table()->item(5, TPlanner::kName)->text(), QStringLiteral("Sun"));
        Table()->selectRow(0);
        QCOMPARE(Planner().Selected()->name, std::string("Vir A"));
        Table()->sortByColumn(TPlanner::kName, Qt::DescendingOrder);
        QCOMPARE(Table()->item(0, TPlanner::kName)->text(), QStringLiteral("Vir A"));
        QCOMPARE(Planner().Selected()->name, std::string("Vir A"));
    }

    void useWritesTheDilutedFluxAndCalculates() {
        // Another entry is chosen first, so the check after Use shows that the click changed the
        // combo to the flux entry.
        window->Form().Form().SourceCombo->setCurrentIndex(3);
        Table()->sortByColumn(TPlanner::kName, Qt::AscendingOrder);
        Table()->selectRow(0);  // Cas A
        const SourceRow* casA = Planner().Selected();
        QCOMPARE(casA->name, std::string("Cas A"));
        Planner().Form().Use->click();
        QCOMPARE(window->Form().Form().SourceCombo->currentText(), QStringLiteral(" Flux (Jy)"));
        // The level written is flux divided by dilution to four decimals: for example, flux 2000
        // and dilution 4 give "500.0000".
        QCOMPARE(window->Form().Form().SourceLevelEdit->text(),
                 QString::number(casA->flux_Jy / casA->dilution, 'f', 4));
        QCOMPARE(window->Form().Form().Analyze->text(), QStringLiteral("Re-Calculate"));
        QVERIFY(errors.shown.empty());
    }

    // A past transit is refused with the reason; a coming one has the Radiometer wait for it.
    void recordDriftScanSchedulesTheRadiometer() {
        Table()->sortByColumn(TPlanner::kName, Qt::AscendingOrder);
        Table()->selectRow(0);  // Cas A
        // Against the fixed date from init, the transit lies before the current clock time, so the
        // scan is refused.
        Planner().Form().RecordScan->click();
        QVERIFY2(Planner().Form().ScanStatus->text().contains("is past"),
                 qPrintable(Planner().Form().ScanStatus->text()));
        QVERIFY(!window->Radiometer().ScanScheduled());
        // Two days after today makes the transit a coming one. The table is sorted and its first
        // row selected again before the click, as before the first click.
        Planner().Form().Date->setDate(QDate::currentDate().addDays(2));
        Table()->sortByColumn(TPlanner::kName, Qt::AscendingOrder);
        Table()->selectRow(0);
        Planner().Form().RecordScan->click();
        QVERIFY(Planner().Form().ScanStatus->isHidden());
        TRadiometer& radiometer = window->Radiometer();
        QVERIFY(radiometer.isVisible() && radiometer.ScanScheduled() && !radiometer.Running());
        QVERIFY2(radiometer.Form().Schedule->text().startsWith("Drift scan of Cas A: recording from"),
                 qPrintable(radiometer.Form().Schedule->text()));
        // Stopping the run also drops the pending scan.
        radiometer.StopRun();
        QVERIFY(!radiometer.ScanScheduled());
    }

    void problemsShowBesideTheirInputs() {
        Planner().Form().Latitude->setText("95");
        // setText does not emit textEdited, so the signal is sent by hand to make the Planner
        // check the input. A latitude beyond 90 empties the rows.
        emit Planner().Form().Latitude->textEdited("95");
        QVERIFY(Planner().Rows().empty());
        QVERIFY(!Planner().Form().LatitudeProblem->isHidden());
        QVERIFY(Planner().Form().LatitudeProblem->text().contains("latitude"));
        Planner().Form().TimeZone->setCurrentText("Mars/Olympus");
        QVERIFY(!Planner().Form().TimeZoneProblem->isHidden());
        Planner().Form().Latitude->setText("40");
        emit Planner().Form().Latitude->textEdited("40");
        Planner().Form().TimeZone->setCurrentText("Europe/Berlin");
        QCOMPARE(Table()->rowCount(), 6);
        // Berlin is one hour ahead of UTC in December, so the setup keeps "1".
        QCOMPARE(window->CurrentSetup().tools.at("planner.utcOffset"), std::string("1"));
    }

    // Inputs that once overflowed the SNR chart's axis are refused beside their fields, with the
    // Sun selected, and the window goes on.
    void absurdInputsAreRefusedNotCharted() {
        Table()->sortByColumn(TPlanner::kName, Qt::AscendingOrder);
        for (int row = 0; row < Table()->rowCount(); ++row)
            if (Table()->item(row, TPlanner::kName)->text() == "Sun") Table()->selectRow(row);
        const std::pair<QLineEdit*, QLabel*> cases[] = {{Planner().Form().SunFlux, Planner().Form().SunFluxProblem},
                                                        {Planner().Form().Snr, Planner().Form().SnrProblem}};
        for (const auto& [edit, problem] : cases) {
            // Each field is reset to 5 afterwards, so the next case starts from valid input.
            edit->setText("1e308");
            emit edit->textEdited("1e308");
            QVERIFY(!problem->isHidden());
            QVERIFY(Planner().Rows().empty());
            edit->setText("5");
            emit edit->textEdited("5");
        }
        // A user source whose flux field is 1e308 is refused beside the user sources input.
        Planner().Form().UserSources->setText("Huge,1e308,1420,0,0,0,40");
        emit Planner().Form().UserSources->textEdited("Huge,1e308,1420,0,0,0,40");
        QVERIFY(!Planner().Form().UserSourcesProblem->isHidden());
    }
};

QTEST_MAIN(PlannerTest)
#include "planner_test.moc"
