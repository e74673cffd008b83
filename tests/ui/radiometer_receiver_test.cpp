// The Radiometer's receiver controls offscreen: the frequency correction, the gain's steps and
// the bias tee reach the device through rtl_tcp as the protocol defines them, SoapySDR's devices
// are found to pick from, bad values are named before anything starts, and the readout says what
// the receiver was set to.
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTableWidget>
#include <QToolButton>
#include <QtTest>
#include <thread>

#include "analysis/pointing_recording.h"
#include "analysis/power_recording.h"
#include "analysis/utc_time.h"
#include "dummy_rotator_process.h"
#include "planning/station_texts.h"
#include "pointing/where_to_point.h"
#include "reference_station.h"
#include "sim/rtl_tcp_server.h"
#include "tmainform.h"
#include "tplanner.h"
#include "tradiometer.h"
#include "ui_planner.h"
#include "ui_radiometer.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

QAction* ActionNamed(QMenu* menu, const QString& text) {
    for (QAction* a : menu->actions())
        if (a->text().contains(text)) return a;
    return nullptr;
}

bool Received(const measure::RtlTcpServer& server, measure::rtltcp::Command id, std::int32_t parameter) {
    for (const auto& c : server.Commands())
        if (c.id == static_cast<std::uint8_t>(id) && static_cast<std::int32_t>(c.parameter) == parameter) return true;
    return false;
}

}  // namespace

class RadiometerReceiverTest : public QObject {
    Q_OBJECT

    RecordingErrors errors;
    RecordingNotices notices;
    ScriptedFileDialogs files;
    std::unique_ptr<TMainWindow> window;

    TRadiometer& Radiometer() { return window->Radiometer(); }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClick(edit, Qt::Key_Backspace);
        QTest::keyClicks(edit, text);
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        window = ReferenceStationWindow(errors, notices, &files);
        QVERIFY(window);
    }

    void theControlsReachTheDeviceAndTheReadoutSaysWhatWasSet() {
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 1.024e6;
        sky.port = 0;
        measure::RtlTcpServer server(sky);
        std::thread serving([&] { server.Run(); });
        const QString folder = QDir::temp().filePath("corvane-receiver-test");
        QDir(folder).removeRecursively();

        auto& f = Radiometer().Form();
        Type(f.Port, QString::number(server.Port()));
        Type(f.Rate, "1.024");
        Type(f.Tau, "0.1");
        Type(f.Folder, folder);
        Type(f.Ppm, "-3");
        QAction* step = ActionNamed(f.GainSteps->menu(), "29.7 dB");  // an R820T's until a device says
        QVERIFY(step);
        step->trigger();
        QCOMPARE(f.Gain->text(), QStringLiteral("29.7"));
        f.BiasTee->setChecked(true);
        Type(f.Pointing, "83.63 22.01");  // the spectrum's velocities then in the LSRK frame
        const Setup setup = window->CurrentSetup();
        QCOMPARE(setup.tools.at("radiometer.ppm"), std::string("-3"));
        QCOMPARE(setup.tools.at("radiometer.gain"), std::string("29.7"));
        QCOMPARE(setup.tools.at("radiometer.biasTee"), std::string("yes"));

        QTest::mouseClick(f.Start, Qt::LeftButton);
        QVERIFY(Radiometer().Running());
        QTRY_VERIFY_WITH_TIMEOUT(!f.Readout->isHidden() && f.Readout->text().contains("29.7 dB (R820T)"), 20000);
        QVERIFY2(f.Readout->text().contains("correction -3.0 ppm") && f.Readout->text().contains("bias tee on"),
                 qPrintable(f.Readout->text()));
        QVERIFY2(f.Readout->text().contains("free"), qPrintable(f.Readout->text()));
        QVERIFY(f.Readout->accessibleDescription().contains("Gain 29.7 dB"));
        // Once the run's start in UTC is fixed and the readout next written (once a second).
        QTRY_VERIFY2_WITH_TIMEOUT(f.Readout->text().contains("km/s added toward RA 83.63 Dec 22.01"),
                                  qPrintable(f.Readout->text()), 10000);
        QTest::mouseClick(f.Stop, Qt::LeftButton);
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 10000);
        using measure::rtltcp::Command;
        QVERIFY(Received(server, Command::kFrequencyCorrection, -3));
        QVERIFY(Received(server, Command::kGainMode, 1));
        QVERIFY(Received(server, Command::kGain, 297));
        QVERIFY(Received(server, Command::kBiasTee, 1));
        server.RequestStop();
        serving.join();
        QDir(folder).removeRecursively();
    }

    void badReceiverValuesAreNamedAndNothingStarts() {
        auto& f = Radiometer().Form();
        Type(f.Ppm, "300");
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QVERIFY(!Radiometer().Running());
        QVERIFY2(f.Problems->text().contains("Frequency correction (ppm): \"300\""), qPrintable(f.Problems->text()));
    }

    // A dish at the zenith sees the declination of its latitude (within the precession since
    // J2000's equator), and that place becomes the pointing for the line's LSRK correction.
    void aFixedDishSaysWhatItSeesAndItBecomesThePointing() {
        auto& f = Radiometer().Form();
        Type(f.DishAz, "0");
        Type(f.DishEl, "90");
        std::vector<TextProblem> ignored;
        const double latitude = PlannerOf(window->CurrentSetup().tools, ignored).site.latitude_deg;
        const QRegularExpressionMatch dec = QRegularExpression("Dec (-?[0-9.]+)°").match(f.DishSees->text());
        QVERIFY2(dec.hasMatch(), qPrintable(f.DishSees->text()));
        QVERIFY(std::fabs(dec.captured(1).toDouble() - latitude) < 0.5);
        QVERIFY(f.DishSees->text().contains("Galactic"));
        QTest::mouseClick(f.UseDishPointing, Qt::LeftButton);
        QVERIFY(f.Pointing->text().contains(' '));
        QCOMPARE(window->CurrentSetup().tools.at("radiometer.pointing"), f.Pointing->text().toStdString());
        Type(f.DishEl, "95");
        QVERIFY(!f.UseDishPointing->isEnabled());
    }

    // With a rotator: the run measures while the dish scans across the target through rotctld
    // (Hamlib's dummy), the window says where the dish is, the run ends with the scan, and the
    // dish's readings are recorded beside the power with the same run.
    void aCrossScanRunsBesideTheMeasurement() {
        pointing::DummyRotatorProcess rotator;
        QVERIFY(rotator.Started());
        measure::SimulatorSettings sky;
        sky.sky.sampleRate_Hz = 1.024e6;
        sky.port = 0;
        measure::RtlTcpServer server(sky);
        std::thread serving([&] { server.Run(); });
        const QString folder = QDir::temp().filePath("corvane-rotator-test");
        QDir(folder).removeRecursively();
        auto& f = Radiometer().Form();
        Type(f.Port, QString::number(server.Port()));
        Type(f.Rate, "1.024");
        Type(f.Tau, "0.1");
        Type(f.Folder, folder);
        // A place the dummy reaches from its park in a few seconds: az 10, el 20 now.
        std::vector<TextProblem> ignored;
        const Site site = PlannerOf(window->CurrentSetup().tools, ignored).site;
        const pointing::SkySeen there = pointing::SkyAt({10, 20}, site, analysis::UtcNow_s());
        Type(f.Rotator, QStringLiteral("127.0.0.1:%1").arg(rotator.Port()));
        f.Observe->setCurrentIndex(f.Observe->findData(QStringLiteral("cross scan")));
        Type(f.Target, QStringLiteral("%1,%2").arg(there.icrs.ra_deg, 0, 'f', 4).arg(there.icrs.dec_deg, 0, 'f', 4));
        QCOMPARE(window->CurrentSetup().tools.at("pointing.observe"), std::string("cross scan"));
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QVERIFY2(Radiometer().Running(), qPrintable(f.Problems->text()));
        QTRY_VERIFY_WITH_TIMEOUT(f.RotatorState->text().contains("az-scan"), 30000);
        // The limits in force beside the state: the dummy's own range with the setup's.
        QVERIFY2(f.RotatorState->text().contains("Limits in force: any azimuth of the rotator's"),
                 qPrintable(f.RotatorState->text()));
        QVERIFY2(f.RotatorState->toolTip().contains("from the Sun"), qPrintable(f.RotatorState->toolTip()));
        QTRY_VERIFY_WITH_TIMEOUT(!Radiometer().Running(), 60000);  // the scan done, so is the run
        QVERIFY2(f.RotatorState->text().contains("Done; the dish's readings are in"),
                 qPrintable(f.RotatorState->text()));
        const QStringList pointingFiles = QDir(folder).entryList({"*-pointing.csv"});
        const QStringList powerFiles = QDir(folder).entryList({"*-power.csv"});
        QCOMPARE(pointingFiles.size(), 1);
        QCOMPARE(powerFiles.size(), 1);
        const auto power = analysis::ReadPowerRecording(QDir(folder).filePath(powerFiles[0]).toStdString());
        const auto dish = analysis::ReadPointingRecording(QDir(folder).filePath(pointingFiles[0]).toStdString());
        QCOMPARE(dish.run, power.header.at("run"));
        QVERIFY(std::count_if(dish.rows.begin(), dish.rows.end(), [](const auto& r) { return r.mark == "el-scan"; }) >
                3);
        server.RequestStop();
        serving.join();
        QDir(folder).removeRecursively();
    }

    // The Planner's Cross scan opens the Radiometer on the selected source, ready to scan.
    void thePlannersCrossScanOpensTheRadiometerOnTheSource() {
        TPlanner& planner = window->Planner();
        planner.Form().Sources->selectRow(0);
        const std::string source = planner.Selected()->name;
        QVERIFY(planner.Form().CrossScan->isEnabled());
        QTest::mouseClick(planner.Form().CrossScan, Qt::LeftButton);
        auto& f = Radiometer().Form();
        QCOMPARE(f.Target->text().toStdString(), source);
        QCOMPARE(f.Observe->currentData().toString(), QStringLiteral("cross scan"));
        QCOMPARE(window->CurrentSetup().tools.at("pointing.observe"), std::string("cross scan"));
    }

    // SoapySDR's devices as its modules find them (the simulated receiver's among them), each a
    // choice that fills in the arguments that pick it.
    void findListsTheSoapyDevicesToPickFrom() {
        auto& f = Radiometer().Form();
        QMenu* menu = f.FindDevices->menu();
        QVERIFY(menu);
        emit menu->aboutToShow();
        QAction* sim = ActionNamed(menu, "driver=corvanesim");
        QVERIFY2(sim, qPrintable(menu->actions().isEmpty() ? QString("none") : menu->actions().first()->text()));
        sim->trigger();
        QCOMPARE(f.Device->text(), QStringLiteral("driver=corvanesim"));
        QCOMPARE(window->CurrentSetup().tools.at("radiometer.device"), std::string("driver=corvanesim"));
    }
};

QTEST_MAIN(RadiometerReceiverTest)
#include "radiometer_receiver_test.moc"
