// The Radiometer window offscreen against the simulated receiver on loopback: its settings kept
// in the setup, bad inputs named, and a run that fills the charts, counts every sample and
// records.
#include <QAccessible>
#include <QCheckBox>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QValueAxis>
#include <QtTest>
#include <filesystem>
#include <thread>

#include "analysis/utc_time.h"
#include "loopback.h"
#include "planning/drift_scan_times.h"
#include "planning/lsr_frame.h"
#include "radiometer_charts.h"
#include "reference_station.h"
#include "sim/rtl_tcp_server.h"
#include "tmainform.h"
#include "tplanner.h"
#include "tradiometer.h"
#include "tsystembudget.h"
#include "ui_mainform.h"
#include "ui_planner.h"
#include "ui_radiometer.h"
#include "ui_systembudget.h"

using namespace corvane;
using namespace corvane::testing;

class RadiometerTest : public QObject {
    Q_OBJECT

private:
    RecordingErrors errors;
    RecordingNotices notices;
    ScriptedFileDialogs files;
    std::unique_ptr<TMainWindow> window;

    TRadiometer& Radiometer() { return window->Radiometer(); }
    void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        if (text.isEmpty()) QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

    // The simulated receiver on `port` at 250 kS/s, which every build keeps up with, in 50 ms
    // integrations, recorded into a fresh `folder`.
    // A 100 m dish at 100 GHz crosses a source in about a second, as the simulated bumps do, so
    // the analysis takes them for drift scans through its beam; the receiver sits at the
    // hydrogen line as an IF behind a down-converter.
    void MeasureSlowly(std::uint16_t port, const QString& folder) {
        window->Form().Form().OprFreq->setText("100000");
        window->Form().Form().AntennaInput->setText("100");
        QDir(folder).removeRecursively();
        auto& f = Radiometer().Form();
        Type(f.Centre, "1420.405751768");
        Type(f.Port, QString::number(port));
        Type(f.Rate, "0.25");
        Type(f.Tau, "0.05");
        Type(f.Spectrum, "0.5");
        f.Channels->setCurrentText("256");
        Type(f.Folder, folder);
    }

    // Moves the site in longitude until the planner has `source` transit at `utc_s`: the analysis
    // names a scan for a source only near its transit.
    void PutTransitAt(const std::string& source, double utc_s) {
        constexpr double siderealDay_s = 86164.0905;
        TPlanner& planner = window->Planner();
        for (int pass = 0; pass < 3; ++pass) {
            std::vector<TextProblem> ignored;
            const PlannerSettings settings = PlannerOf(window->CurrentSetup().tools, ignored);
            const LocalDay day = DayOf(utc_s, settings.day.utcOffset_h);
            planner.Form().Date->setDate(QDate(day.year, day.month, day.day));
            planner.Recompute();
            const auto row = std::find_if(planner.Rows().begin(), planner.Rows().end(),
                                          [&](const SourceRow& r) { return r.name == source; });
            QVERIFY(row != planner.Rows().end() && row->track.transit_h);
            const double late_s = std::remainder(UtcOfLocalHour(day, *row->track.transit_h) - utc_s, siderealDay_s);
            if (std::fabs(late_s) < 0.05) return;
            const double east_deg = std::remainder(settings.site.longitude_deg + late_s / siderealDay_s * 360, 360.0);
            Type(planner.Form().Longitude, QString::number(east_deg, 'f', 6));
        }
        QFAIL("the transit did not come to the time asked");
    }

    // The window as it looks now, saved where the environment variable says (with the suffix),
    // for a person to look at; nothing without it.
    void Picture(const char* variable, const QString& suffix = {}, int height = 900) {
        if (!qEnvironmentVariableIsSet(variable)) return;
        Radiometer().resize(1200, height);
        Radiometer().show();
        QTest::qWait(1000);
        Radiometer().grab().save(qEnvironmentVariable(variable) + suffix);
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        window = ReferenceStationWindow(errors, notices, &files);
        QVERIFY(window);
    }

    void settingsLiveInTheSetup() {
        auto& f = Radiometer().Form();
        QCOMPARE(f.Port->text(), QStringLiteral("1234"));
        QVERIFY(f.Centre->placeholderText().startsWith("1420.405751768"));  // the main window's frequency
        Type(f.Port, "4321");
        Type(f.Tau, "0.5");
        f.Channels->setCurrentText("8192");
        f.Raw->setChecked(true);
        const Setup setup = window->CurrentSetup();
        QCOMPARE(setup.tools.at("radiometer.port"), std::string("4321"));
        QCOMPARE(setup.tools.at("radiometer.tau"), std::string("0.5"));
        QCOMPARE(setup.tools.at("radiometer.channels"), std::string("8192"));
        QCOMPARE(setup.tools.at("radiometer.raw"), std::string("yes"));
        QVERIFY(f.RawSize->text().contains("17.3 GB"));  // 2.4 MS/s of RTL-SDR bytes an hour
    }

    // A field set as a screen reader sets it, through the accessibility interface, is taken as
    // if typed.
    void aFieldSetThroughAccessibilityIsTaken() {
        auto& f = Radiometer().Form();
        QAccessibleInterface* tau = QAccessible::queryAccessibleInterface(f.Tau);
        QVERIFY(tau && tau->editableTextInterface());
        tau->setText(QAccessible::Value, QStringLiteral("0.25"));
        QCOMPARE(f.Tau->text(), QStringLiteral("0.25"));
        QCOMPARE(window->CurrentSetup().tools.at("radiometer.tau"), std::string("0.25"));
    }

    void badInputsAreNamedAndNothingStarts() {
        auto& f = Radiometer().Form();
        Type(f.Tau, "0");
        Type(f.Rate, "fast");
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QVERIFY(!Radiometer().Running());
        QVERIFY(!f.Problems->isHidden());
        QVERIFY2(f.Problems->text().contains("Integration (s): \"0\" is not an integration time"),
                 qPrintable(f.Problems->text()));
        QVERIFY(f.Problems->text().contains("Sample rate (MS/s): \"fast\""));
    }

    void aRunFillsTheChartsAndRecords() {
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 1.024e6;
        sky.sky.bumpAmplitude = 1.0;
        sky.sky.bumpFwhm_s = 1.0;
        sky.sky.bumpCentre_s = 1.0;
        sky.port = 0;
        measure::RtlTcpServer server(sky);
        std::thread serving([&] { server.Run(); });
        const QString folder = QDir::temp().filePath("corvane-radiometer-test");
        QDir(folder).removeRecursively();

        auto& f = Radiometer().Form();
        Type(f.Port, QString::number(server.Port()));
        Type(f.Rate, "1.024");
        Type(f.Tau, "0.05");
        Type(f.Spectrum, "0.5");
        f.Channels->setCurrentText("1024");
        Type(f.Folder, folder);
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QVERIFY(Radiometer().Running());
        QVERIFY(!f.Start->isEnabled() && f.Stop->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Radiometer().Shown() && Radiometer().Shown()->Integrations() >= 40, 20000);
        QTRY_VERIFY_WITH_TIMEOUT(Radiometer().Shown()->spectrum != nullptr, 10000);
        QVERIFY2(f.Status->text().contains("rtl_tcp 127.0.0.1:" + QString::number(server.Port())),
                 qPrintable(f.Status->text()));
        QVERIFY(f.Status->text().contains("0 lost (0 gaps)"));
        // The recording opens once the run's start in UTC is settled, within seconds.
        QTRY_VERIFY_WITH_TIMEOUT(f.Status->text().contains("recording " + folder), 10000);
        Picture("CORVANE_PICTURE", "", 800);
        QTest::mouseClick(f.Stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 10000);
        QVERIFY(f.Start->isEnabled());
        QVERIFY2(f.Status->text().contains("finished"), qPrintable(f.Status->text()));
        const auto files = QDir(folder).entryList({"*-power.csv"});
        QCOMPARE(files.size(), 1);
        server.RequestStop();
        serving.join();
        QDir(folder).removeRecursively();
    }

    // Closing the window or the program during a run asks first; kept, the run goes on; stopped,
    // its recording is closed and where it is said.
    void closingDuringARunAsksAndSaysWhereTheRecordingIs() {
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 250e3;
        measure::testing::ServedSky served(sky);
        const QString folder = QDir::temp().filePath("corvane-radiometer-close-test");
        MeasureSlowly(served.Port(), folder);
        auto& f = Radiometer().Form();
        Type(f.Spectrum, "8");
        QTest::mouseClick(f.Start, Qt::LeftButton);
        // Before its first spectrum the chart says when it will come.
        QTRY_VERIFY_WITH_TIMEOUT(f.SpectrumChart->chart()->title().startsWith("First spectrum in about "), 5000);
        QTRY_VERIFY_WITH_TIMEOUT(f.Status->text().contains("recording " + folder), 10000);
        files.stopRun = false;
        QVERIFY(!Radiometer().close());
        QVERIFY(!window->close());
        QVERIFY(Radiometer().Running());
        QCOMPARE(files.askedToStop.size(), std::size_t(2));
        QVERIFY2(QString::fromStdString(files.askedToStop.front()).contains("recording into " + folder),
                 files.askedToStop.front().c_str());
        files.stopRun = true;
        QVERIFY(Radiometer().close());
        QVERIFY(!Radiometer().Running());
        QCOMPARE(files.toldStopped.size(), std::size_t(1));
        QVERIFY2(QString::fromStdString(files.toldStopped.front()).contains("closed and kept in " + folder),
                 files.toldStopped.front().c_str());
        const auto recorded = QDir(folder).entryList({"*-power.csv"});
        QCOMPARE(recorded.size(), 1);
        QVERIFY(QString::fromStdString(files.toldStopped.front()).contains(recorded.front()));
        QDir(folder).removeRecursively();
    }

    // A recording that does not say when it was made replays from the start given (or says
    // its times are from its start); a start that is no UTC time is named.
    void aReplayTakesTheStartGiven() {
        const QString folder = QDir::temp().filePath("corvane-radiometer-replay-test");
        QDir(folder).removeRecursively();
        QDir().mkpath(folder);
        QFile meta(folder + "/bare.sigmf-meta"), data(folder + "/bare.sigmf-data");
        QVERIFY(meta.open(QIODevice::WriteOnly) && data.open(QIODevice::WriteOnly));
        meta.write(
            R"({"global": {"core:datatype": "cu8", "core:sample_rate": 250000}, "captures": [{"core:sample_start": 0}]})");
        QByteArray samples(2 * 125000, '\0');
        for (int k = 0; k < samples.size(); ++k) samples[k] = char(127 + (k * 7919 % 21) - 10);
        data.write(samples);
        meta.close();
        data.close();
        auto& f = Radiometer().Form();
        f.Source->setCurrentText("recording");
        QVERIFY(!f.ReplayStart->isHidden());
        Type(f.Recording, folder + "/bare.sigmf-meta");
        Type(f.Folder, folder + "/out");
        Type(f.Tau, "0.1");
        Type(f.ReplayStart, "21:00 yesterday");
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QVERIFY(!Radiometer().Running());
        QVERIFY2(f.Problems->text().contains("Start (UTC): \"21:00 yesterday\" is not a UTC time"),
                 qPrintable(f.Problems->text()));
        Type(f.ReplayStart, "2026-12-13T21:00:00Z");
        QCOMPARE(window->CurrentSetup().tools.at("radiometer.start"), std::string("2026-12-13T21:00:00Z"));
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 20000);
        QVERIFY2(QFile::exists(folder + "/out/20261213T210000Z-power.csv"),
                 qPrintable(QDir(folder + "/out").entryList().join(", ")));
        f.Source->setCurrentText("rtl_tcp");
        QVERIFY(f.ReplayStart->isHidden());
        QDir(folder).removeRecursively();
    }

    // Hot/cold with Y = 2 between 10 K and 290 K: T_rx = 270 K, so Tsys on the sky is 280 K and a
    // bump that raises the power by half is a source of 140 K.
    void aRunIsCalibratedFittedAndSetBesideThePrediction() {
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 250e3;
        sky.sky.noiseRms = 10;
        sky.sky.hotRatio = 2;
        sky.sky.switchTimes_s = {1.0, 2.0};
        sky.sky.bumpAmplitude = 0.5;
        sky.sky.bumpFwhm_s = 0.6;
        sky.sky.bumpCentre_s = 4.0;
        sky.sky.lineOffset_Hz = 0;  // the hydrogen line at rest, topocentric
        sky.sky.lineFwhm_Hz = 10e3;
        sky.sky.lineAmplitude = 1.0;
        sky.port = 0;
        measure::testing::ServedSky served(sky);  // stopped however the test ends
        const QString folder = QDir::temp().filePath("corvane-radiometer-analysis-test");
        auto& f = Radiometer().Form();
        const auto measure = [&](std::size_t integrations) {
            QTest::mouseClick(f.Start, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(Radiometer().Shown() && Radiometer().Shown()->Integrations() >= integrations,
                                     60000);
            QTest::mouseClick(f.Stop, Qt::LeftButton);
            QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 10000);
        };
        MeasureSlowly(served.Port(), folder);
        // Cas A transits as the simulated bump (4 s into the stream) comes.
        const double transit = analysis::UtcNow_s() + 6;
        PutTransitAt("Cas A", transit);
        QTest::qWait(std::max(0, int((transit - 4 - analysis::UtcNow_s()) * 1000)));
        measure(130);
        QVERIFY2(f.AnalysePath->text().endsWith("-power.csv"), qPrintable(f.AnalysePath->text()));

        // Without a calibration only the rise is measured (the loads' intervals left out: the hot
        // load is a bump too, but not at the transit).
        Type(f.Cold, "0-1");
        Type(f.Hot, "1-2");
        QTest::mouseClick(f.Analyse, Qt::LeftButton);
        QVERIFY(f.Views->currentWidget() == f.AnalysisTab);
        QVERIFY2(f.Comparison->rowCount() > 0, qPrintable(f.AnalysisNotes->text()));

        Type(f.TCold, "10");
        Type(f.THot, "290");
        // The line sits at the LSRK correction toward the pointing; the baseline either side of it.
        const double now = analysis::UtcNow_s();
        std::vector<TextProblem> ignored;
        const Site site = PlannerOf(window->CurrentSetup().tools, ignored).site;
        const double lsr = hi::LsrkCorrection(83.63, 22.01, site, 2440587.5, now / 86400).total_kms;
        Type(f.LineFree, QStringLiteral("%1..%2; %3..%4").arg(lsr - 24).arg(lsr - 8).arg(lsr + 8).arg(lsr + 24));
        Type(f.Pointing, "83.63 22.01");
        QTest::mouseClick(f.Analyse, Qt::LeftButton);
        const auto row = [&](const QString& quantity) {
            for (int r = 0; r < f.Comparison->rowCount(); ++r)
                if (f.Comparison->item(r, 0)->text().startsWith(quantity)) return r;
            return -1;
        };
        const auto measured = [&](const QString& quantity) {
            const int r = row(quantity);
            return r < 0 ? NAN : f.Comparison->item(r, 2)->text().toDouble();
        };
        QVERIFY2(std::abs(measured("System temperature") / 280 - 1) < 0.02, qPrintable(f.AnalysisNotes->text()));
        QVERIFY(std::abs(measured("Source's antenna temperature") / 140 - 1) < 0.05);
        QVERIFY(row("G/T") >= 0 && row("Aperture efficiency") >= 0 && row("Beam width") >= 0);
        const double channel_kms = 299792.458 * 250e3 / 256 / 1420.405751768e6;
        QVERIFY2(std::abs(measured("Line centre") - lsr) < channel_kms, qPrintable(f.AnalysisNotes->text()));
        QVERIFY(row("Column density") >= 0);  // in kelvin by this recording's calibration
        QVERIFY(f.LineChart->chart()->axes(Qt::Horizontal).front()->titleText().startsWith("v_LSRK, radio"));
        // Round ticks, no more than the plots can label.
        for (QChartView* view : {f.FitChart, f.ResidualChart, f.LineChart})
            for (QAbstractAxis* axis : view->chart()->axes()) {
                const auto* values = qobject_cast<QValueAxis*>(axis);
                QVERIFY(values && values->tickType() == QValueAxis::TicksDynamic);
                QVERIFY2((values->max() - values->min()) / values->tickInterval() < 8,
                         qPrintable(view->objectName() + ": " + axis->titleText()));
            }
        // A screen reader hears what each chart shows and then its values, with their units.
        QVERIFY2(QRegularExpression(R"(^The recording's power .*\. \d+ points over [0-9.]+ s: last [0-9.]+ LSB², min )")
                     .match(f.FitChart->accessibleDescription())
                     .hasMatch(),
                 qPrintable(f.FitChart->accessibleDescription()));
        QVERIFY2(QRegularExpression(R"(\. Peak [-0-9.e+]+ at [-0-9.]+ km/s; min .* range [-0-9.e+]+ K$)")
                     .match(f.LineChart->accessibleDescription())
                     .hasMatch(),
                 qPrintable(f.LineChart->accessibleDescription()));
        // Y near 2: the line's own power, on both loads, moves it a little.
        const auto y = QRegularExpression("Y = ([0-9.]+)").match(f.AnalysisNotes->text());
        QVERIFY2(y.hasMatch() && std::abs(y.captured(1).toDouble() / 2 - 1) < 0.01,
                 qPrintable(f.AnalysisNotes->text()));
        Picture("CORVANE_ANALYSIS_PICTURE");
        QVERIFY(f.AnalysisNotes->text().contains("gain was automatic"));  // it may change between the loads
        const Setup setup = window->CurrentSetup();
        QVERIFY(setup.tools.at("radiometer.calibration").rfind("hot/cold (290.0 K and 10.0 K)", 0) == 0);

        // The report has a page of it: the table, how it was made, the scan with its fit.
        files.savePath = (folder + "/report.pdf").toStdString();
        window->ExportReportPdf();
        const QString report = PdfText(folder + "/report.pdf");
        const QString analysed = QFileInfo(f.AnalysePath->text()).fileName();
        for (const QString& expected :
             {QStringLiteral("Measured beside predicted"), QStringLiteral("System temperature"),
              QStringLiteral("Calibrated hot/cold"), "From " + analysed + ", run "})
            QVERIFY2(report.contains(expected), qPrintable(expected));
        if (qEnvironmentVariableIsSet("CORVANE_ANALYSIS_PICTURE"))
            QFile::copy(folder + "/report.pdf", qEnvironmentVariable("CORVANE_ANALYSIS_PICTURE") + ".pdf");

        // The next run is not calibrated by this one's calibration: its header says none.
        const QString first = f.AnalysePath->text();
        measure(10);
        QVERIFY(f.AnalysePath->text() != first);
        QFile next(f.AnalysePath->text());
        QVERIFY(next.open(QIODevice::ReadOnly));
        QVERIFY(!QString::fromUtf8(next.readAll()).contains("# calibration:"));
        // The report still shows the recording analysed, without the new run's strip and spectrum.
        files.replace = true;
        window->ExportReportPdf();
        const QString again = PdfText(folder + "/report.pdf");
        QVERIFY(again.contains("From " + analysed + ", run "));
        QCOMPARE(again.count("From " + analysed + ", run "), report.count("From " + analysed + ", run ") - 2);
        // Carried over, the calibration goes into the next run's header as carried, and its line
        // analysis says so.
        f.CarryCalibration->click();
        QCOMPARE(window->CurrentSetup().tools.at("radiometer.carryCalibration"), std::string("yes"));
        measure(10);
        QFile carried(f.AnalysePath->text());
        QVERIFY(carried.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(carried.readAll()).contains("(carried over from an earlier run)"));
        f.CarryCalibration->click();

        // Bad intervals are named; a recording that does not read is said.
        Type(f.LineFree, "");
        Type(f.Hot, "0.5-1.5");
        QTest::mouseClick(f.Analyse, Qt::LeftButton);
        QVERIFY2(f.AnalysisNotes->text().contains("overlap"), qPrintable(f.AnalysisNotes->text()));
        QCOMPARE(f.Comparison->rowCount(), 0);
        Type(f.Hot, "later");
        QTest::mouseClick(f.Analyse, Qt::LeftButton);
        QVERIFY2(f.Problems->text().contains("Hot interval (s): \"later\" is not an interval"),
                 qPrintable(f.Problems->text()));
        Type(f.AnalysePath, folder + "/none-power.csv");
        QTest::mouseClick(f.Analyse, Qt::LeftButton);
        QVERIFY2(f.AnalysisNotes->text().contains("cannot be opened"), qPrintable(f.AnalysisNotes->text()));
        QDir(folder).removeRecursively();
    }

    // The loads marked on the live run as the guidance asks: the cold sky for its first two
    // seconds, then a hot load of twice the power. Each Mark pair fills its interval; the second
    // calibrates the run at once, Y = 2 between 10 K and 290 K, and the charts gain kelvin.
    void theLoadsAreMarkedOnTheLiveRunAndCalibrateIt() {
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 250e3;
        sky.sky.hotRatio = 2;
        sky.sky.switchTimes_s = {3.0, 5.0};
        sky.port = 0;
        measure::testing::ServedSky served(sky);
        const QString folder = QDir::temp().filePath("corvane-radiometer-marks-test");
        MeasureSlowly(served.Port(), folder);
        auto& f = Radiometer().Form();
        Type(f.TCold, "10");
        Type(f.THot, "290");
        QVERIFY(!f.MarkCold->isEnabled());  // nothing recorded to mark yet
        // The marks go by the run's clock, which started at its first sample's UTC; they can be
        // made once the recording is open, a second or so into the run.
        const auto at = [&](double elapsed_s) {
            QTRY_VERIFY_WITH_TIMEOUT(
                f.MarkCold->isEnabled() && analysis::UtcNow_s() - Radiometer().Shown()->status.startUtc_s >= elapsed_s,
                30000);
        };
        QTest::mouseClick(f.Start, Qt::LeftButton);
        at(1.2);
        QTest::mouseClick(f.MarkCold, Qt::LeftButton);
        QVERIFY2(f.CalibrationGuide->text().startsWith("Cold load from"), qPrintable(f.CalibrationGuide->text()));
        at(2.7);
        QTest::mouseClick(f.MarkCold, Qt::LeftButton);
        QVERIFY2(QRegularExpression("^(1\\.[2-9]|2\\.[01])[0-9]-2\\.[7-8][0-9]$").match(f.Cold->text()).hasMatch(),
                 qPrintable(f.Cold->text() + " / " + f.CalibrationGuide->text()));
        QVERIFY2(f.CalibrationGuide->text().startsWith("Cold load marked. Now the hot load"),
                 qPrintable(f.CalibrationGuide->text()));
        at(3.3);
        QTest::mouseClick(f.MarkHot, Qt::LeftButton);
        at(4.7);
        QTest::mouseClick(f.MarkHot, Qt::LeftButton);
        const QString said = f.CalibrationGuide->text();
        const auto y = QRegularExpression("Y = ([0-9.]+)").match(said);
        QVERIFY2(y.hasMatch() && std::abs(y.captured(1).toDouble() / 2 - 1) < 0.01, qPrintable(said));
        QVERIFY(said.contains("read kelvin from now on"));
        Picture("CORVANE_MARKS_PICTURE");
        QVERIFY(!window->CurrentSetup().tools.at("radiometer.kelvinPerPower").empty());
        QVERIFY(f.Strip->chart()->axes(Qt::Vertical).back()->isVisible());  // the kelvin axis
        QCOMPARE(f.AnalysePath->text(), QString::fromStdString(Radiometer().Shown()->status.recordingPath));
        QTest::mouseClick(f.Stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 10000);
        QVERIFY(!f.MarkCold->isEnabled());
        QFile recorded(f.AnalysePath->text());  // the run says from where its kelvin hold
        QVERIFY(recorded.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(recorded.readAll()).contains("\n# calibration: hot/cold (290.0 K and 10.0 K)"));
        QDir(folder).removeRecursively();
    }

    // Switched by 0.3 MHz against a line 150 kHz above the rest frequency: the live spectrum shows
    // the reference beside the signal, and the analysis folds the line back to its velocity, in
    // units of the system temperature without a calibration.
    void aSwitchedRunShowsBothTuningsAndFoldsTheLine() {
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 1.024e6;
        sky.sky.lineOffset_Hz = 150e3;
        sky.sky.lineFwhm_Hz = 50e3;
        sky.sky.lineAmplitude = 1.0;
        sky.sky.bandpass = 0.3;
        sky.port = 0;
        measure::testing::ServedSky served(sky);
        const QString folder = QDir::temp().filePath("corvane-radiometer-switched-test");
        MeasureSlowly(served.Port(), folder);
        auto& f = Radiometer().Form();
        Type(f.Rate, "1.024");
        f.Channels->setCurrentText("1024");
        Type(f.SwitchBy, "0.3");
        Type(f.SwitchEvery, "1");
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(
            Radiometer().Shown() && Radiometer().Shown()->reference && Radiometer().Shown()->Integrations() >= 120,
            60000);
        QVERIFY2(f.SpectrumChart->chart()->title().contains("reference tuned 0.300 MHz away"),
                 qPrintable(f.SpectrumChart->chart()->title()));
        Picture("CORVANE_SWITCHED_PICTURE", "-live.png");
        QTest::mouseClick(f.Stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 10000);

        std::vector<TextProblem> ignored;
        const Site site = PlannerOf(window->CurrentSetup().tools, ignored).site;
        const double lsr = hi::LsrkCorrection(83.63, 22.01, site, 2440587.5, analysis::UtcNow_s() / 86400).total_kms;
        Type(f.LineFree, QStringLiteral("%1..%2; %3..%4").arg(lsr - 80).arg(lsr - 50).arg(lsr - 12).arg(lsr + 15));
        Type(f.Pointing, "83.63 22.01");
        QTest::mouseClick(f.Analyse, Qt::LeftButton);
        QVERIFY2(f.AnalysisNotes->text().contains("Frequency-switched, the reference +0.300000 MHz away (300 channels"),
                 qPrintable(f.AnalysisNotes->text()));
        int centre = -1;
        for (int r = 0; r < f.Comparison->rowCount(); ++r)
            if (f.Comparison->item(r, 0)->text().startsWith("Line centre")) centre = r;
        QVERIFY2(centre >= 0, qPrintable(f.AnalysisNotes->text()));
        const double channel_kms = 299792.458 * 1.024e6 / 1024 / 1420.405751768e6;
        QVERIFY(std::abs(f.Comparison->item(centre, 2)->text().toDouble() - (lsr - 31.659)) < channel_kms);
        QVERIFY(f.LineChart->chart()->axes(Qt::Vertical).front()->titleText().startsWith("Fraction of Tsys"));
        Picture("CORVANE_SWITCHED_PICTURE", "-analysis.png");
        QDir(folder).removeRecursively();
    }

    // A scheduled scan waits for its start, records to its stop, and is fitted and compared.
    void aScheduledDriftScanRecordsAndAnalysesItself() {
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 250e3;
        sky.sky.bumpAmplitude = 1;
        sky.sky.bumpFwhm_s = 1;
        sky.sky.bumpCentre_s = 3;
        sky.port = 0;
        measure::testing::ServedSky served(sky);
        const QString folder = QDir::temp().filePath("corvane-radiometer-scan-test");
        auto& f = Radiometer().Form();
        MeasureSlowly(served.Port(), folder);
        // Cas A transits as the simulated bump (3 s into the stream) comes.
        PutTransitAt("Cas A", analysis::UtcNow_s() + 6);
        const double now = analysis::UtcNow_s() + 6 - 4.5;
        QVERIFY(analysis::UtcNow_s() < now + 1);
        Radiometer().ScheduleDriftScan({"Cas A", now + 1.5, now + 4.5, now + 7.5, 1});
        QVERIFY(Radiometer().ScanScheduled() && !Radiometer().Running());
        QVERIFY(!f.Schedule->isHidden() && f.Schedule->text().startsWith("Drift scan of Cas A: recording from"));
        // A countdown to its start and end, and the source's elevation now (Cas A is circumpolar at
        // the station's latitude, 40 deg N).
        QVERIFY2(
            QRegularExpression("\nStarts in [0-9]+ s, ends in [0-9]+ s \u00b7 Cas A at [0-9.]+\u00b0 elevation now$")
                .match(f.Schedule->text())
                .hasMatch(),
            qPrintable(f.Schedule->text()));
        QVERIFY(!f.Start->isEnabled() && f.Stop->isEnabled());
        QTRY_VERIFY_WITH_TIMEOUT(Radiometer().Running(), 5000);
        QVERIFY(analysis::UtcNow_s() >= now + 1.5);
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().ScanScheduled(), 20000);
        QVERIFY(!Radiometer().Running());
        QCOMPARE(f.ScanSource->text(), QStringLiteral("Cas A"));
        QVERIFY(f.Views->currentWidget() == f.AnalysisTab);
        QVERIFY2(f.Comparison->rowCount() >= 4, qPrintable(f.AnalysisNotes->text()));
        QVERIFY(f.Comparison->item(0, 0)->text().startsWith("Beam width"));
        // Cas A's rise (power doubled: 3.01 dB) goes to the System Budget's G/T panel.
        QVERIFY(f.UseRise->isEnabled());
        QTest::mouseClick(f.UseRise, Qt::LeftButton);
        TSystemBudget& budget = window->SystemBudget();
        QVERIFY(budget.isVisible());
        QCOMPARE(budget.Form().YSource->currentText(), QStringLiteral("Cas A"));
        QVERIFY2(std::abs(budget.Form().YRise->text().toDouble() - 3.01) < 0.05,
                 qPrintable(budget.Form().YRise->text()));
        QVERIFY2(budget.Form().YResult->text().contains("dB/K"), qPrintable(budget.Form().YResult->text()));

        // A scan still waiting is cancelled by Stop; none is taken while one waits.
        Radiometer().ScheduleDriftScan({"Cas A", now + 600, now + 700, now + 800, 10});
        Radiometer().ScheduleDriftScan({"Cas A", now + 600, now + 700, now + 800, 10});
        QVERIFY(f.Problems->text().contains("a scan waits"));
        QTest::mouseClick(f.Stop, Qt::LeftButton);
        QVERIFY(!Radiometer().ScanScheduled() && f.Start->isEnabled());
        QVERIFY(f.Schedule->text().endsWith("Cancelled."));
        QDir(folder).removeRecursively();
    }

    void aSourceThatNeverComesSaysWhy() {
        auto& f = Radiometer().Form();
        Type(f.Host, "127.0.0.1");
        Type(f.Port, "1");  // nothing listens on port 1
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 10000);
        QVERIFY(!f.Banner->isHidden());
        QVERIFY2(f.Banner->text().contains("nothing is listening on 127.0.0.1:1"), qPrintable(f.Banner->text()));
    }
};

QTEST_MAIN(RadiometerTest)
#include "radiometer_test.moc"
