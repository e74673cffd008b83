// The Radiometer's charts read at night: axes at round steps with their units, the value under
// the pointer, zoom and pan that a live run does not undo, summaries for screen readers, the
// receiver's DC spike masked on the chart only, and the charts and their data exported.
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QLineSeries>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSpinBox>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QValueAxis>
#include <QtTest>
#include <cmath>

#include "analysis/utc_time.h"
#include "chart_navigation.h"
#include "dc_mask.h"
#include "measure/power_history.h"
#include "radiometer_charts.h"
#include "radiometer_exports.h"
#include "recorders.h"
#include "reference_station.h"
#include "round_ticks.h"
#include "tradiometer.h"
#include "ui_radiometer.h"
#include "waterfall_view.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

constexpr double kRate_Hz = 1000;
constexpr double kStartUtc_s = 1797249603.7;  // 2026-12-14 12:00:03.7 UTC: not a round time

// A run of `seconds` one-second integrations whose power climbs by one count a second from 1000,
// and, when `channels` is given, a spectrum rising by one a channel with the DC spike at the
// centre channel and a dip beside it.
measure::Snapshot Run(int seconds, std::size_t channels = 0) {
    measure::PowerHistory history;
    for (int n = 0; n < seconds; ++n) {
        measure::Integration i;
        i.firstIndex = static_cast<std::uint64_t>(n) * 1000;
        i.samples = 1000;
        i.power = 1000 + n;
        history.Append(i);
    }
    measure::Snapshot s;
    s.status.sampleRate_Hz = kRate_Hz;
    s.status.startUtc_s = kStartUtc_s;
    s.status.elapsed_s = seconds;
    s.tau_s = 1;
    s.history = history.View();
    if (channels > 0) {
        auto spectrum = std::make_shared<measure::Spectrum>();
        auto f = std::make_shared<std::vector<double>>();
        for (std::size_t k = 0; k < channels; ++k) {
            spectrum->power.push_back(100.0f + static_cast<float>(k));
            f->push_back(1420.4e6 + (static_cast<double>(k) - static_cast<double>(channels / 2)) * 1e4);
        }
        spectrum->power[channels / 2] = 5000;     // the spike at 0 Hz
        spectrum->power[channels / 2 - 1] = 0.5;  // and the dip of a removed offset
        s.spectrum = spectrum;
        s.frequencies_Hz = f;
    }
    return s;
}

// The position in `view` of a value of the chart's first series.
QPoint Where(QChartView* view, QPointF value) {
    QChart* chart = view->chart();
    return view->mapFromScene(chart->mapToScene(chart->mapToPosition(value, chart->series().front())));
}

// The points of the spectrum's signal line (the second series: the grey reference is drawn first).
QList<QPointF> SignalPoints(QChartView* spectrum) {
    return qobject_cast<QLineSeries*>(spectrum->chart()->series().at(1))->points();
}

double ShownAt(QChartView* spectrum, double mhz) {
    for (const QPointF& p : SignalPoints(spectrum))
        if (std::abs(p.x() - mhz) < 1e-7) return p.y();
    return NAN;
}

// The pointer moved over `w` at `at` with no button down (QTest moves the system's cursor for
// that, which the offscreen platform does not follow).
void Hover(QWidget* w, QPoint at) {
    QMouseEvent move(QEvent::MouseMove, at, w->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(w, &move);
}

bool IsRoundStep(double step) {
    const double mantissa = step / std::pow(10.0, std::floor(std::log10(step) + 1e-9));
    return std::abs(mantissa - 1) < 1e-6 || std::abs(mantissa - 2) < 1e-6 || std::abs(mantissa - 5) < 1e-6;
}

bool Whole(double value, double step) { return std::abs(value / step - std::round(value / step)) < 1e-6; }

// Two charts and a waterfall as the Live page lays them out.
struct LivePage {
    QWidget page;
    QChartView* strip = new QChartView;
    QChartView* spectrum = new QChartView;
    WaterfallView* waterfall = new WaterfallView;
    std::unique_ptr<RadiometerCharts> charts;
    LivePage() {
        auto* layout = new QVBoxLayout(&page);
        layout->addWidget(strip);
        layout->addWidget(spectrum);
        layout->addWidget(waterfall);
        charts = std::make_unique<RadiometerCharts>(strip, spectrum, waterfall);
        page.resize(900, 800);
        page.show();
    }
    void Settle() { QCoreApplication::processEvents(); }
};

}  // namespace

class RadiometerChartsTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void roundValueSteps_data() {
        QTest::addColumn<double>("lo");
        QTest::addColumn<double>("hi");
        QTest::addColumn<double>("step");
        QTest::newRow("0 to 1") << 0.0 << 1.0 << 0.2;
        QTest::newRow("a night's counts") << 1203.0 << 1297.0 << 20.0;
        QTest::newRow("residuals across zero") << -0.37 << 0.42 << 0.2;
        QTest::newRow("a band in MHz") << 1419.2 << 1421.6 << 0.5;
        QTest::newRow("microvolts") << 3e-6 << 7e-6 << 1e-6;
        QTest::newRow("one value") << 5.0 << 5.0 << 0.02;
        QTest::newRow("reversed") << 10.0 << 0.0 << 2.0;
        QTest::newRow("millions") << 2.2e6 << 9.7e6 << 2e6;
    }
    void roundValueSteps() {
        QFETCH(double, lo);
        QFETCH(double, hi);
        QFETCH(double, step);
        const RoundScale s = RoundValueScale(lo, hi);
        QCOMPARE(s.step, step);
        QVERIFY2(s.ticks >= 4 && s.ticks <= 8, qPrintable(QString::number(s.ticks)));
        QVERIFY(s.lo <= std::min(lo, hi) && s.hi >= std::max(lo, hi));
        QVERIFY(Whole(s.lo, s.step) && Whole(s.hi, s.step));
        QCOMPARE(s.ticks, static_cast<int>(std::lround((s.hi - s.lo) / s.step)) + 1);
        // The labels show the step: 0.02 needs two decimals, 20 none.
        QCOMPARE(s.decimals, std::max(0, static_cast<int>(-std::floor(std::log10(step) + 1e-9))));
    }

    void roundTimeSteps_data() {
        QTest::addColumn<double>("span");
        QTest::addColumn<double>("step");
        QTest::newRow("5 s") << 5.0 << 1.0;
        QTest::newRow("a minute") << 60.0 << 10.0;
        QTest::newRow("10 minutes") << 600.0 << 120.0;
        QTest::newRow("an hour") << 3600.0 << 600.0;
        QTest::newRow("8 hours") << 8 * 3600.0 << 7200.0;
        QTest::newRow("3 days") << 3 * 86400.0 << 43200.0;
        QTest::newRow("a month") << 30 * 86400.0 << 5 * 86400.0;
    }
    void roundTimeSteps() {
        QFETCH(double, span);
        QFETCH(double, step);
        QCOMPARE(RoundTimeStep(span), step);
    }

    // Every axis of the live charts at round steps, with units, and the strip's times at round
    // seconds of UTC however the run's start falls.
    void liveAxesAreRound() {
        LivePage live;
        live.charts->Show(Run(90, 1024), 60);
        live.Settle();
        for (QChartView* view : {live.strip, live.spectrum})
            for (QAbstractAxis* axis : view->chart()->axes()) {
                QVERIFY2(QRegularExpression(R"(\(.+\)|LSB²|K/channel)").match(axis->titleText()).hasMatch(),
                         qPrintable(axis->titleText()));
                if (qobject_cast<QCategoryAxis*>(axis)) continue;  // the strip's times, below
                if (auto* values = qobject_cast<QValueAxis*>(axis); values && values->isVisible()) {
                    QVERIFY2(values->tickType() == QValueAxis::TicksDynamic, qPrintable(axis->titleText()));
                    QVERIFY2(IsRoundStep(values->tickInterval()), qPrintable(axis->titleText()));
                    QVERIFY2((values->max() - values->min()) / values->tickInterval() < 8,
                             qPrintable(axis->titleText()));
                }
            }
        auto* power = qobject_cast<QValueAxis*>(live.strip->chart()->axes(Qt::Vertical).front());
        QVERIFY(Whole(power->min(), power->tickInterval()) && Whole(power->max(), power->tickInterval()));
        QVERIFY(power->min() <= 1030 && power->max() >= 1089);
        auto* time = qobject_cast<QCategoryAxis*>(live.strip->chart()->axes(Qt::Horizontal).front());
        QVERIFY(time);
        const QStringList labels = time->categoriesLabels();
        QVERIFY2(labels.size() >= 4 && labels.size() <= 8, qPrintable(labels.join(' ')));
        for (const QString& label : labels) {
            const double utc = kStartUtc_s + time->endValue(label);
            QVERIFY2(Whole(utc, 10), qPrintable(label));
            QCOMPARE(label, QDateTime::fromSecsSinceEpoch(std::llround(utc), Qt::UTC).toString("HH:mm:ss"));
            QVERIFY(time->endValue(label) >= time->min() && time->endValue(label) <= time->max());
        }
    }

    // A zoomed strip stays where it was put while integrations come; Home has it follow again,
    // and the wheel zooms about the pointer.
    void zoomHoldsAgainstNewFramesUntilReset() {
        LivePage live;
        live.charts->Show(Run(120), 60);
        live.Settle();
        const auto [from, to] = live.charts->StripRange();
        QCOMPARE(to, 119.5);  // follows the newest integration's middle
        QCOMPARE(from, 59.5);
        live.charts->ZoomStrip(0.5, 0.5);
        const auto zoomed = live.charts->StripRange();
        QCOMPARE(zoomed.first, 74.5);
        QCOMPARE(zoomed.second, 104.5);
        for (const int seconds : {130, 140, 150}) {
            live.charts->Show(Run(seconds), 60);
            QCOMPARE(live.charts->StripRange(), zoomed);
        }
        // The power axis fits what the zoom shows, not the run.
        auto* power = qobject_cast<QValueAxis*>(live.strip->chart()->axes(Qt::Vertical).front());
        QVERIFY(power->max() < 1149);
        live.strip->setFocus();
        QTest::keyClick(live.strip, Qt::Key_Home);
        QVERIFY(!live.charts->StripZoomed());
        QCOMPARE(live.charts->StripRange().second, 149.5);
        live.charts->Show(Run(160), 60);
        QCOMPARE(live.charts->StripRange().second, 159.5);
        // Two notches of the wheel at the newest end keep that end and show 64 % of the span.
        const QPoint end = Where(live.strip, {159.5, 1150});
        QWheelEvent wheel(end, live.strip->viewport()->mapToGlobal(end), {}, {0, 240}, Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QApplication::sendEvent(live.strip->viewport(), &wheel);
        const auto [a, b] = live.charts->StripRange();
        QVERIFY2(std::abs(b - 159.5) < 0.5 && std::abs((b - a) - 0.64 * 60) < 0.5,
                 qPrintable(QStringLiteral("%1 to %2").arg(a).arg(b)));
        live.charts->Show(Run(170), 60);
        QCOMPARE(live.charts->StripRange(), std::pair(a, b));
        // Panning keeps the width; a double-click follows the run again.
        QTest::keyClick(live.strip, Qt::Key_Left);
        QCOMPARE(live.charts->StripRange().second - live.charts->StripRange().first, b - a);
        QVERIFY(live.charts->StripRange().second < b);
        // Never before the run's start, whatever the pan.
        live.charts->PanStrip(-100);
        QCOMPARE(live.charts->StripRange().first, 0.0);
        QCOMPARE(live.charts->StripRange().second, b - a);
        QTest::mouseDClick(live.strip->viewport(), Qt::LeftButton, {}, end);
        QCOMPARE(live.charts->StripRange().second, 169.5);
        // Choosing another span follows the run over it.
        live.charts->ZoomStrip(0.5, 0.5);
        live.charts->Show(Run(170), 600);
        QVERIFY(!live.charts->StripZoomed());
        QCOMPARE(live.charts->StripRange(), std::pair(0.0, 169.5));
    }

    // The pointer over a known point reads its time in UTC and its power; over the spectrum its
    // frequency, velocity and power.
    void readoutUnderThePointer() {
        LivePage live;
        live.charts->Show(Run(120, 1024), 60);
        live.Settle();
        Hover(live.strip->viewport(), Where(live.strip, {90.5, 1090}));
        const QString strip = live.charts->StripNavigation().Readout();
        const auto m = QRegularExpression(R"((\d\d):(\d\d):(\d\d(?:\.\d+)?) UTC · ([\d.]+) counts)").match(strip);
        QVERIFY2(m.hasMatch(), qPrintable(strip));
        // 12:00:03.7 + 90.5 s = 12:01:34.2, within a pixel of the plot.
        const double seconds =
            m.captured(1).toDouble() * 3600 + m.captured(2).toDouble() * 60 + m.captured(3).toDouble();
        QVERIFY2(std::abs(seconds - (12 * 3600 + 60 + 34.2)) < 0.2, qPrintable(strip));
        QVERIFY2(std::abs(m.captured(4).toDouble() - 1090) < 1, qPrintable(strip));

        const double mhz = 1420.4 + 100 * 1e-2;  // channel 612, 1 MHz above the centre
        Hover(live.spectrum->viewport(), Where(live.spectrum, {mhz, 300}));
        const QString spectrum = live.charts->SpectrumNavigation().Readout();
        const auto s = QRegularExpression(R"(([\d.]+) MHz · (-?[\d.]+) km/s · ([\d.]+) LSB²)").match(spectrum);
        QVERIFY2(s.hasMatch(), qPrintable(spectrum));
        QVERIFY2(std::abs(s.captured(1).toDouble() - mhz) < 0.01, qPrintable(spectrum));
        // v = c (1 - f / f0) with f0 = 1420.405751768 MHz: 1 MHz above is -209.9 km/s.
        QVERIFY2(std::abs(s.captured(2).toDouble() - -209.9) < 2.5, qPrintable(spectrum));
        auto* level = qobject_cast<QValueAxis*>(live.spectrum->chart()->axes(Qt::Vertical).front());
        const double pixel = (level->max() - level->min()) / live.spectrum->chart()->plotArea().height();
        QVERIFY2(std::abs(s.captured(3).toDouble() - 300) <= 1.5 * pixel, qPrintable(spectrum));
        // For a person to look at, when CORVANE_READOUT_PICTURE names a file.
        if (qEnvironmentVariableIsSet("CORVANE_READOUT_PICTURE"))
            live.page.grab().save(qEnvironmentVariable("CORVANE_READOUT_PICTURE"));
        // The tooltips say how to read, zoom and go back.
        for (QChartView* view : {live.strip, live.spectrum})
            QVERIFY(view->toolTip().contains("Home") && view->toolTip().contains("double-click"));
    }

    // What a screen reader is told of each chart: the last value, the extremes, the range, the unit.
    void summariesForScreenReaders() {
        LivePage live;
        live.charts->Show(Run(60, 1024), 600);
        QCOMPARE(live.strip->accessibleDescription(),
                 QStringLiteral("Power: last 1059 counts, min 1000, max 1059, range 59 over the whole run"));
        const QString spectrum = live.spectrum->accessibleDescription();
        QVERIFY2(spectrum.startsWith("Spectrum: peak 1123 LSB² per channel at 1425.510 MHz, min 100"),
                 qPrintable(spectrum));
        QVERIFY2(spectrum.contains("centre 3 channels masked (DC)"), qPrintable(spectrum));
    }

    // The spike at 0 Hz and the dip beside it are bridged on the chart, the snapshot keeps them,
    // and a mask of 0 shows them again.
    void dcMaskOnTheChartOnly() {
        LivePage live;
        const measure::Snapshot run = Run(10, 256);
        live.charts->Show(run, 60);
        const double centre = 1420.4, channel = 0.01;
        QCOMPARE(ShownAt(live.spectrum, centre - channel), 227.0);  // the line from 226 to 230
        QCOMPARE(ShownAt(live.spectrum, centre), 228.0);
        QCOMPARE(ShownAt(live.spectrum, centre + channel), 229.0);
        QCOMPARE(ShownAt(live.spectrum, centre - 2 * channel), 226.0);  // its neighbours as measured
        QCOMPARE(run.spectrum->power[128], 5000.0f);
        QCOMPARE(run.spectrum->power[127], 0.5f);
        auto* note = live.spectrum->findChild<QLabel*>();
        const auto notes = live.spectrum->findChildren<QLabel*>();
        QVERIFY(std::any_of(notes.begin(), notes.end(),
                            [](QLabel* l) { return !l->isHidden() && l->text() == "centre 3 channels masked (DC)"; }));
        QVERIFY(note);
        QVERIFY(live.spectrum->toolTip().contains("DC offset"));
        live.charts->SetDcMask(0);
        QCOMPARE(ShownAt(live.spectrum, centre), 5000.0);
        QCOMPARE(ShownAt(live.spectrum, centre - channel), 0.5);
        QVERIFY(std::none_of(notes.begin(), notes.end(),
                             [](QLabel* l) { return !l->isHidden() && l->text().contains("DC"); }));
        // An even count takes one more below 0 Hz than above.
        QCOMPARE(DcChannels(256, 2).first, std::size_t(127));
        QCOMPARE(DcChannels(256, 2).end, std::size_t(129));
        QCOMPARE(DcChannels(4, 3).end, std::size_t(0));  // no neighbours left to bridge from
    }

    // The mask is one of the window's settings, kept in the setup.
    void dcMaskKeptInTheSetup() {
        RecordingErrors errors;
        RecordingNotices notices;
        auto window = ReferenceStationWindow(errors, notices);
        QVERIFY(window);
        QSpinBox* mask = window->Radiometer().Form().DcMask;
        QCOMPARE(mask->value(), 3);
        mask->setValue(5);
        QCOMPARE(window->CurrentSetup().tools.at("radiometer.dcMask"), std::string("5"));
    }

    // PNG, SVG and both CSVs written through the scripted file chooser; the CSVs hold what the
    // charts show, the spectrum's as measured beside as shown.
    void exportsWriteTheFiles() {
        LivePage live;
        live.charts->Show(Run(120, 256), 60);
        live.charts->ZoomStrip(0.5, 0.5);  // 74.5 to 104.5 s
        live.charts->ZoomSpectrum(0.5, 0.1);
        live.Settle();
        QPushButton button;
        ScriptedFileDialogs files;
        RadiometerExports exports(&button, *live.charts, [&] { return &live.page; });
        exports.SetFileDialogs(&files);
        QCOMPARE(button.menu()->actions().size(), 4);
        QTemporaryDir dir;
        const auto read = [&](const QString& name) {
            QFile f(dir.filePath(name));
            return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
        };
        files.savePath = dir.filePath("night").toStdString();  // the suffix is added
        button.menu()->actions()[0]->trigger();
        QImage png(dir.filePath("night.png"));
        QCOMPARE(png.size(), live.page.size());
        QVERIFY(png.pixelColor(png.width() / 2, png.height() / 2) != QColor(Qt::black));
        button.menu()->actions()[1]->trigger();
        const QByteArray svg = read("night.svg");
        QVERIFY(svg.contains("<svg") && svg.contains("<path"));
        exports.ExportStripCsv();
        const QList<QByteArray> strip = read("night.csv").split('\n');
        QCOMPARE(strip.front(), QByteArray("utc,elapsed_s,power_lsb2\r"));
        // Integrations 74 to 104: middles 74.5 to 104.5, then the empty text after the last CR LF.
        QCOMPARE(strip.size(), 1 + 31 + 1);
        QCOMPARE(strip[1], QByteArray("2026-12-14T12:01:18.200Z,74.5,1074\r"));
        QCOMPARE(strip[31], QByteArray("2026-12-14T12:01:48.200Z,104.5,1104\r"));
        // A file that exists is replaced only when the user says so.
        for (const bool replace : {false, true}) {
            files.replace = replace;
            exports.ExportSpectrumCsv();
            QCOMPARE(read("night.csv").startsWith("frequency_MHz"), replace);
        }
        const QList<QByteArray> spectrum = read("night.csv").split('\n');
        QVERIFY(spectrum.size() < 256);  // the zoomed band only
        const auto centre = std::find_if(spectrum.begin(), spectrum.end(),
                                         [](const QByteArray& row) { return row.startsWith("1420.4,"); });
        QVERIFY(centre != spectrum.end());
        const QList<QByteArray> fields = centre->trimmed().split(',');
        // Measured beside shown: the spike stays in the data. v = c (1 - f / f0) = 1.214 km/s.
        QCOMPARE(fields.mid(2), (QList<QByteArray>{"5000", "228"}));
        QVERIFY(std::abs(fields[1].toDouble() - 1.2140) < 1e-3);
    }

    // The window itself: the Export menu through the main window's file chooser, and a picture at
    // 1366×768 for a person to look at when CORVANE_PICTURE names a file.
    void windowExportsAndPicture() {
        RecordingErrors errors;
        RecordingNotices notices;
        ScriptedFileDialogs files;
        auto window = ReferenceStationWindow(errors, notices, &files);
        QVERIFY(window);
        TRadiometer& r = window->Radiometer();
        r.resize(1366, 768);
        r.show();
        QVERIFY(QTest::qWaitForWindowExposed(&r));
        QTemporaryDir dir;
        files.savePath = dir.filePath("live.png").toStdString();
        r.Form().Export->menu()->actions()[0]->trigger();
        QCOMPARE(QImage(dir.filePath("live.png")).size(), r.Form().LiveTab->size());
        // Every title whole at this size, on both pages.
        for (QWidget* page : {r.Form().LiveTab, r.Form().AnalysisTab}) {
            r.Form().Views->setCurrentWidget(page);
            QCoreApplication::processEvents();
            for (QChartView* view : page->findChildren<QChartView*>()) {
                const QRectF plot = view->chart()->plotArea();
                for (QAbstractAxis* axis : view->chart()->axes()) {
                    if (!axis->isVisible()) continue;
                    const double room = axis->orientation() == Qt::Vertical ? plot.height() : plot.width();
                    QVERIFY2(QFontMetricsF(axis->titleFont()).horizontalAdvance(axis->titleText()) <= room,
                             qPrintable(view->objectName() + ": " + axis->titleText()));
                }
            }
        }
        if (qEnvironmentVariableIsSet("CORVANE_PICTURE")) r.grab().save(qEnvironmentVariable("CORVANE_PICTURE"));
    }
};

QTEST_MAIN(RadiometerChartsTest)
#include "radiometer_charts_test.moc"
