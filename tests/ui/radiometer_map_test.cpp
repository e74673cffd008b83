// A rotator's run analysed in the Radiometer: a map's recordings gridded, fitted and shown on the
// Map page with the fit in its description and the value under the mouse; a cross scan's legs
// on the fit chart and its corrections in the table; a run that cannot be analysed says why.
// The recordings are written as a run with a rotator writes them: a power recording and, beside
// it, the dish's readings with the same run, for a point source at a known offset.
#include <QAbstractSeries>
#include <QChart>
#include <QChartView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QXYSeries>
#include <QtTest>
#include <cmath>
#include <fstream>
#include <optional>
#include <random>

#include "analysis/pointing_recording.h"
#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "map_view.h"
#include "reference_station.h"
#include "tradiometer.h"
#include "ui_radiometer.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr double kStartUtc = 1796000000;  // 2026-11-30
constexpr double kSourceAz = 150, kSourceEl = 40;
// Where the beam finds the source, from where it was commanded: the corrections the fit gives.
constexpr double kAcross = 0.4, kUp = -0.3;
constexpr double kBaseline = 1000, kPeak = 200;

// The dish's path as offsets from the source at each moment, with the leg's mark.
struct Step {
    double utc_s, x_deg, y_deg;
    std::string mark;
};

// The power recording and the dish's readings of one run: the dish read every 0.2 s and the
// power every 0.1 s from a point source in a Gaussian beam of hpbw_deg, with a little noise.
// The dish's readings may be another run's (dishRun) or of another time (dishLate_s after).
struct Dish {
    std::string run;
    double late_s = 0;
};
void WriteRun(const QString& folder, const std::string& run, const std::string& mode, const std::vector<Step>& path,
              double hpbw_deg, const std::vector<std::pair<std::string, std::string>>& more = {},
              std::optional<Dish> other = {}) {
    QDir().mkpath(folder);
    std::vector<std::pair<std::string, std::string>> header{{"target", "Cas A"}, {"mode", mode}};
    header.insert(header.end(), more.begin(), more.end());
    {
        analysis::PointingRecorder dish((folder + "/20261130T000000Z-pointing.csv").toStdString(), "corvane-test",
                                        other ? other->run : run, header);
        for (const Step& s : path) {
            const double el = kSourceEl + s.y_deg;
            dish.Write({s.utc_s + (other ? other->late_s : 0), kSourceAz + s.x_deg / std::cos(el * kDegree), el, 0, 0,
                        kSourceAz, kSourceEl, s.mark});
        }
    }
    std::ofstream power((folder + "/20261130T000000Z-power.csv").toStdString());
    power << analysis::format::kPowerTitle << "\n"
          << analysis::format::HeaderLine(analysis::format::kRun, run)
          << analysis::format::HeaderLine(analysis::format::kStartUtc, analysis::FormatUtc(kStartUtc))
          << analysis::format::kPowerColumns << "\n";
    std::mt19937 random(7);
    std::normal_distribution<double> noise(0, 1.5);
    const double a = 4 * std::log(2.0) / (hpbw_deg * hpbw_deg);
    for (std::size_t k = 0; k + 1 < path.size(); ++k)
        for (const double half : {0.0, 0.5}) {
            const Step &s = path[k], &n = path[k + 1];
            const double x = s.x_deg + half * (n.x_deg - s.x_deg), y = s.y_deg + half * (n.y_deg - s.y_deg);
            const double utc = s.utc_s + half * (n.utc_s - s.utc_s);
            const double p = kBaseline +
                             kPeak * std::exp(-a * ((x - kAcross) * (x - kAcross) + (y - kUp) * (y - kUp))) +
                             noise(random);
            power << analysis::FormatUtc(utc) << ',' << utc - kStartUtc << ',' << p << ",10,0,1024,,0\n";
        }
}

// A raster 16° square of rows 2° apart, each driven at 1°/s in turn each way, with a second's
// slew between rows.
std::vector<Step> Raster() {
    std::vector<Step> path;
    double t = kStartUtc;
    for (int row = 0; row <= 8; ++row) {
        const double y = -8 + 2 * row, sign = row % 2 ? -1 : 1;
        for (int k = 0; k <= 80; ++k, t += 0.2) path.push_back({t, sign * (-8 + 0.2 * k), y, "map-row"});
        for (int k = 1; k <= 4; ++k, t += 0.2) path.push_back({t, sign * 8, y + 0.5 * k, "slew"});
    }
    return path;
}

// A cross scan 10° either side of the source, in azimuth and then in elevation.
std::vector<Step> Cross() {
    std::vector<Step> path;
    double t = kStartUtc;
    for (int k = 0; k <= 100; ++k, t += 0.2) path.push_back({t, -10 + 0.2 * k, 0, "az-scan"});
    for (int k = 0; k <= 100; ++k, t += 0.2) path.push_back({t, 0, -10 + 0.2 * k, "el-scan"});
    return path;
}

}  // namespace

class RadiometerMapTest : public QObject {
    Q_OBJECT

private:
    RecordingErrors errors;
    RecordingNotices notices;
    std::unique_ptr<TMainWindow> window;
    QString folder;
    double hpbw_deg = 0;

    TRadiometer& Radiometer() { return window->Radiometer(); }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }
    // The run in `folder` analysed as the user does: its power recording named, Analyse pressed.
    Ui::TRadiometer& Analysed() {
        auto& f = Radiometer().Form();
        Type(f.AnalysePath, folder + "/20261130T000000Z-power.csv");
        QTest::mouseClick(f.Analyse, Qt::LeftButton);
        return f;
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        window = ReferenceStationWindow(errors, notices);
        QVERIFY(window);
        hpbw_deg = StationOf(CalculateStation(window->Link())).hpbw_deg;
        folder = QDir::temp().filePath(QStringLiteral("corvane-map-test-%1").arg(QCoreApplication::applicationPid()));
        QDir(folder).removeRecursively();
    }
    void cleanup() {
        window.reset();
        QDir(folder).removeRecursively();
    }

    // The map is the page shown; its description gives the fit, which finds the source where it
    // was put; the readout names the offsets and value under the mouse, the peak's near the top.
    void aMapIsGriddedFittedAndShown() {
        WriteRun(folder, "a1b2", "map", Raster(), hpbw_deg, {{"map_size_deg", "16"}, {"map_step_deg", "2"}});
        Radiometer().resize(1366, 740);
        Radiometer().show();
        QVERIFY(QTest::qWaitForWindowExposed(&Radiometer()));
        auto& f = Analysed();
        QCOMPARE(f.Views->currentWidget(), f.MapTab);
        QVERIFY2(f.Map->HasMap(), qPrintable(f.AnalysisNotes->text()));
        const QString says = f.Map->accessibleDescription();
        const QRegularExpressionMatch fit =
            QRegularExpression(
                "peak ([0-9.]+) ± [0-9.e+-]+ LSB² at ([+-][0-9.]+) ± [0-9.e+-]+ deg across and "
                "([+-][0-9.]+) ± [0-9.e+-]+ deg in elevation from the source, FWHM ([0-9.]+) ± "
                "[0-9.e+-]+ by ([0-9.]+) ± [0-9.e+-]+ deg")
                .match(says);
        QVERIFY2(fit.hasMatch(), qPrintable(says));
        QVERIFY2(std::fabs(fit.captured(2).toDouble() - kAcross) < 0.1, qPrintable(says));
        QVERIFY2(std::fabs(fit.captured(3).toDouble() - kUp) < 0.1, qPrintable(says));
        // The map's beam: the dish's widened by the gridding kernel, a third of it (in quadrature).
        const double mapBeam = hpbw_deg * std::sqrt(1 + 1.0 / 9);
        for (int k : {4, 5}) QVERIFY2(std::fabs(fit.captured(k).toDouble() / mapBeam - 1) < 0.08, qPrintable(says));
        QVERIFY2(std::fabs(fit.captured(1).toDouble() / kPeak - 1) < 0.2, qPrintable(says));
        QVERIFY2(says.contains("Map of Cas A"), qPrintable(says));
        // The corrections and the map's beam beside the prediction, in the table.
        QCOMPARE(f.Comparison->rowCount(), 4);
        QCOMPARE(f.Comparison->item(0, 0)->text(),
                 QStringLiteral("Pointing correction across the elevation axis (az cos el)"));

        // Under the mouse: the offsets of the point and the value of its cell.
        const QPointF peak = f.Map->PixelOf(kAcross, kUp);
        QTest::mouseMove(f.Map, peak.toPoint());
        const QRegularExpressionMatch read =
            QRegularExpression("^([+-][0-9.]+)° across, ([+-][0-9.]+)° in elevation: ([0-9.]+) LSB²$")
                .match(f.Map->CursorReadout());
        QVERIFY2(read.hasMatch(), qPrintable(f.Map->CursorReadout()));
        const double pixel = 0.05;  // more than half a pixel's worth of degrees on a map this size
        QVERIFY2(std::fabs(read.captured(1).toDouble() - kAcross) < pixel, qPrintable(f.Map->CursorReadout()));
        QVERIFY2(std::fabs(read.captured(2).toDouble() - kUp) < pixel, qPrintable(f.Map->CursorReadout()));
        QVERIFY2(std::fabs(read.captured(3).toDouble() - (kBaseline + kPeak)) < 0.1 * kPeak,
                 qPrintable(f.Map->CursorReadout()));
        QTest::mouseMove(f.Map, QPoint(2, 2));  // off the map
        QVERIFY2(f.Map->CursorReadout().startsWith("Point at the map"), qPrintable(f.Map->CursorReadout()));

        // For a person to look at: the window at a laptop's size, saved where the variable says.
        if (qEnvironmentVariableIsSet("CORVANE_MAP_PICTURE")) {
            QTest::mouseMove(f.Map, f.Map->PixelOf(-3, 2.5).toPoint());
            QTest::qWait(300);
            Radiometer().grab().save(qEnvironmentVariable("CORVANE_MAP_PICTURE"));
        }
    }

    // A cross scan: its two legs and their fits on the fit chart, its corrections in the table
    // where they were put, and the Map page saying there is no map.
    void aCrossScanFillsTheTableAndTheFitChart() {
        WriteRun(folder, "c3d4", "cross scan", Cross(), hpbw_deg);
        auto& f = Analysed();
        QCOMPARE(f.Views->currentWidget(), f.AnalysisTab);
        QCOMPARE(f.Comparison->rowCount(), 5);
        const struct {
            const char* quantity;
            double measured, within;
        } rows[] = {
            {"Pointing correction in azimuth", kAcross / std::cos(kSourceEl * kDegree), 0.1},
            {"Pointing correction in elevation", kUp, 0.1},
            {"Pointing correction across the elevation axis (az cos el)", kAcross, 0.1},
            {"Beam width at half power, azimuth scan", hpbw_deg, 0.05 * hpbw_deg},
            {"Beam width at half power, elevation scan", hpbw_deg, 0.05 * hpbw_deg},
        };
        for (int k = 0; k < 5; ++k) {
            QCOMPARE(f.Comparison->item(k, 0)->text(), QString(rows[k].quantity));
            const double measured = f.Comparison->item(k, 2)->text().toDouble();
            QVERIFY2(std::fabs(measured - rows[k].measured) < rows[k].within,
                     qPrintable(QStringLiteral("%1: %2").arg(rows[k].quantity).arg(measured)));
        }
        // Each leg's points and its fitted curve: four series drawn, none empty.
        int drawn = 0;
        for (QAbstractSeries* s : f.FitChart->chart()->series())
            if (s->isVisible() && !static_cast<QXYSeries*>(s)->points().isEmpty()) ++drawn;
        QCOMPARE(drawn, 4);
        QVERIFY2(f.FitChart->accessibleDescription().contains("Elevation leg: 200 points"),
                 qPrintable(f.FitChart->accessibleDescription()));
        QVERIFY(!f.Map->HasMap());
        QVERIFY2(f.Map->accessibleDescription().contains("cross scan"), qPrintable(f.Map->accessibleDescription()));
        if (qEnvironmentVariableIsSet("CORVANE_CROSS_PICTURE")) {
            Radiometer().resize(1366, 740);
            Radiometer().show();
            QTest::qWait(500);
            Radiometer().grab().save(qEnvironmentVariable("CORVANE_CROSS_PICTURE"));
        }
    }

    // A run that gives no answer says why, on the page and on the Map page; the table is emptied.
    void aRunThatCannotBeAnalysedSaysWhy() {
        const struct {
            const char* mode;
            Dish dish;
            const char* reason;  // in the notes and on the Map page
        } cases[] = {
            {"strip", {"e5f6", 0}, "is a strip run: a track, on/off, cross scan or map is analysed here"},
            {"map", {"e5f6", 3600}, "the map has 0 power rows on its raster"},
            // Another run's readings are not this run's: it is read as a recording without a rotator.
            {"map", {"0000", 0}, "no pointing recording of its run lies beside it"},
        };
        for (const auto& c : cases) {
            WriteRun(folder, "e5f6", c.mode, Raster(), hpbw_deg, {}, c.dish);
            auto& f = Analysed();
            QCOMPARE(f.Comparison->rowCount(), 0);
            QVERIFY(!f.Map->HasMap());
            const QString said = f.AnalysisNotes->text() + " | " + f.Map->accessibleDescription();
            QVERIFY2(said.contains(c.reason), qPrintable(said));
            QDir(folder).removeRecursively();
        }
    }
};

QTEST_MAIN(RadiometerMapTest)
#include "radiometer_map_test.moc"
