// The Radiometer window on a laptop's screen (1366×768 less a title bar and a panel): it asks for
// no more room than that, its settings scroll beside the charts, and every button and field can
// be brought into view, by the scroll bar or by Tab. Run at 100 % and, through ctest, at 200 %.
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QScrollBar>
#include <QStandardPaths>
#include <QTabWidget>
#include <QTableWidget>
#include <QtTest>

#include "reference_station.h"
#include "tradiometer.h"
#include "ui_radiometer.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Whether the whole of `w` shows: nothing of it cut off by the scroll area or the window's edge.
bool WhollyShown(const QWidget* w) {
    if (!w->isVisible()) return false;
    for (const QWidget* p = w->parentWidget(); p; p = p->parentWidget()) {
        if (!p->rect().contains(QRect(w->mapTo(p, QPoint(0, 0)), w->size()))) return false;
        if (p->isWindow()) break;
    }
    return true;
}

QString Where(const QWidget* w) {
    const QRect r(w->mapTo(w->window(), QPoint(0, 0)), w->size());
    return QStringLiteral("%1 at %2,%3 %4×%5 in a window of %6×%7")
        .arg(w->objectName())
        .arg(r.x())
        .arg(r.y())
        .arg(r.width())
        .arg(r.height())
        .arg(w->window()->width())
        .arg(w->window()->height());
}

}  // namespace

class RadiometerLayoutTest : public QObject {
    Q_OBJECT

private:
    RecordingErrors errors;
    RecordingNotices notices;
    std::unique_ptr<TMainWindow> window;

    TRadiometer& Radiometer() { return window->Radiometer(); }
    static void Type(QLineEdit* edit, const QString& text) {
        edit->selectAll();
        QTest::keyClicks(edit, text);
    }

    // The window shown at 1366×700, its settings scrolled to the top.
    Ui::TRadiometer& OnALaptop() {
        TRadiometer& r = Radiometer();
        r.resize(1366, 700);
        r.show();
        r.activateWindow();
        [&] { QVERIFY(QTest::qWaitForWindowActive(&r)); }();
        r.Form().ControlsScroll->verticalScrollBar()->setValue(0);
        return r.Form();
    }

private slots:
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }
    void init() {
        window = ReferenceStationWindow(errors, notices);
        QVERIFY(window);
    }
    void cleanup() { window.reset(); }

    void asksForNoMoreThanALaptopScreen() {
        auto& f = Radiometer().Form();
        if (qEnvironmentVariableIsSet("QT_SCALE_FACTOR")) {  // the run at 200 %: on a laptop's screen
            QCOMPARE(Radiometer().devicePixelRatio(), qEnvironmentVariable("QT_SCALE_FACTOR").toDouble());
            QCOMPARE(Radiometer().screen()->size(), QSize(1366, 768));
        }
        const QSize least = Radiometer().minimumSizeHint();
        QVERIFY2(least.width() <= 1300 && least.height() <= 680,
                 qPrintable(QStringLiteral("%1×%2").arg(least.width()).arg(least.height())));
        // Inputs refused at Start are named below the settings, and the window still fits.
        Type(f.Tau, "0");
        Type(f.Rate, "fast");
        Type(f.Spectrum, "-1");
        Type(f.SwitchBy, "0.3");
        Type(f.SwitchEvery, "never");
        QTest::mouseClick(f.Start, Qt::LeftButton);
        QVERIFY(!f.Problems->isHidden());
        const QSize withProblems = Radiometer().minimumSizeHint();
        QVERIFY2(withProblems.height() <= 680,
                 qPrintable(QStringLiteral("%1 high with the problems named").arg(withProblems.height())));
    }

    void everyButtonCanBeScrolledIntoView() {
        auto& f = OnALaptop();
        QCOMPARE(Radiometer().size(), QSize(1366, 700));
        QVERIFY2(f.ControlsScroll->verticalScrollBar()->maximum() > 0, "the settings fit without scrolling");
        QVERIFY2(!WhollyShown(f.Analyse), qPrintable(Where(f.Analyse)));
        // The charts have what the settings leave.
        QVERIFY2(f.Views->width() >= 900, qPrintable(Where(f.Views)));
        QVERIFY2(f.Strip->height() >= 250 && f.SpectrumChart->height() >= 250, qPrintable(Where(f.Strip)));
        for (int page : {0, 1}) {
            f.Views->setCurrentIndex(page);
            for (QWidget* w : std::initializer_list<QWidget*>{f.Source, f.Centre, f.Folder, f.Analyse, f.Pointing,
                                                              f.Start, f.Stop, f.Record, f.Span}) {
                if (f.Controls->isAncestorOf(w)) f.ControlsScroll->ensureWidgetVisible(w);
                QVERIFY2(WhollyShown(w), qPrintable(Where(w)));
            }
        }
        for (QWidget* w : std::initializer_list<QWidget*>{f.FitChart, f.ResidualChart, f.LineChart, f.Comparison,
                                                          f.UseRise, f.AnalysisNotes})
            QVERIFY2(WhollyShown(w), qPrintable(Where(w)));
    }

    // Tab and Shift+Tab through the settings scroll each control they reach into view.
    void tabBringsEachSettingIntoView() {
        auto& f = OnALaptop();
        QVERIFY(f.ControlsScroll->verticalScrollBar()->maximum() > 0);
        f.Source->setFocus(Qt::TabFocusReason);
        QStringList walked;
        for (QWidget* to : std::initializer_list<QWidget*>{f.Start, f.Source}) {
            const Qt::Key key = to == f.Start ? Qt::Key_Tab : Qt::Key_Backtab;
            for (int step = 0; step < 60 && QApplication::focusWidget() != to; ++step) {
                QTest::keyClick(QApplication::focusWidget(), key);
                QWidget* now = QApplication::focusWidget();
                QVERIFY(now);
                walked << now->objectName();
                QVERIFY2(WhollyShown(now), qPrintable(Where(now) + " after " + walked.join(' ')));
            }
            QCOMPARE(QApplication::focusWidget(), to);
        }
        QVERIFY2(walked.contains("Analyse") && walked.contains("Pointing"), qPrintable(walked.join(' ')));
    }
};

QTEST_MAIN(RadiometerLayoutTest)
#include "radiometer_layout_test.moc"
