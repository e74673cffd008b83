// The two charts: curves after a calculation, their titles and colours, and the cursor readouts.
#include <QChart>
#include <QChartView>
#include <QGraphicsPathItem>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QtTest>

#include "axis_format.h"
#include "minor_ticks.h"
#include "recorders.h"
#include "sensitivity_charts.h"
#include "tmainform.h"
#include "ui_mainform.h"

using namespace corvane;
using namespace corvane::testing;

// Qt Test runs init before every private slot, so each test starts from a new main form with no
// calculation done and empty recorders. Helpers reach the charts and widgets only through that
// form, which makes every slot depend on init having run first.
class ChartsTest : public QObject {
    Q_OBJECT

private:
    // Collects each error the form shows. Being a member, it outlives a slot, so init clears it;
    // slots then expect it empty, or to hold exactly one entry after a failing calculation.
    RecordingErrors errors;
    RecordingNotices notices;
    // Replacing this pointer in init, or in the locale test, destroys the previous form before the
    // new one is used.
    std::unique_ptr<TMainForm> form;

    SensitivityCharts& charts() { return form->Charts(); }
    Ui::TMainForm& ui() { return form->Form(); }

    // The worked example is the first antenna type with every other field left at its initial
    // text. A failing QVERIFY here returns only from this helper, though the calling slot is
    // already marked failed.
    void CalculateWorkedExample() {
        ui().AntennaCombo->setCurrentIndex(0);  // a dish, every other field at its initial text
        ui().Analyze->click();
        QVERIFY(errors.shown.empty());
    }

    // The view position of a value pair on a chart.
    static QPointF ViewPoint(QChartView* view, QLineSeries* series, QPointF value) {
        // Maps a data pair on the series' axes to chart coordinates, then to scene and view
        // coordinates. View coordinates are what the mouse-move handlers take.
        const QPointF inChart = view->chart()->mapToPosition(value, series);
        return view->viewportTransform().map(view->chart()->mapToScene(inChart));
    }

private slots:
    void init() {
        errors.shown.clear();
        // The third service is a callable returning '.'; the locale test builds a form whose
        // callable returns ',' instead.
        form = std::make_unique<TMainForm>(TMainForm::Services{&errors, &notices, [] { return '.'; }});
        form->show();
        // The chart's layout (plot area, legend, axis positions) has to exist before any slot maps
        // values to pixels.
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
    }

    void settingsBeforeAnyCalculation() {
        QCOMPARE(SensitivityCharts::PlainTitle(charts().DeltaJy()),
                 QStringLiteral("Detectable Flux Density Change\nVS Receiver BW and Integration Time"));
        QCOMPARE(SensitivityCharts::PlainTitle(charts().RMSnoise()),
                 QStringLiteral("          Minimum Detectable Temperature Change\n"
                                "          vs Receiver BW and Integration time"));
        const QStringList names{"Series1", "Series2", "Series3", "Series4"};
        const QStringList rmsNames{"Series10", "Series11", "Series12", "Series13"};
        const QList<QColor> colours{QColor(255, 0, 0), QColor(128, 255, 0), QColor(0, 255, 255), QColor(255, 128, 255)};
        // Only the fourth colour differs between the charts: (255, 128, 255) on the flux chart,
        // (255, 0, 255) on the temperature chart.
        const QList<QColor> rmsColours{QColor(255, 0, 0), QColor(128, 255, 0), QColor(0, 255, 255),
                                       QColor(255, 0, 255)};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(charts().DeltaJySeries(i)->name(), names[i]);
            QCOMPARE(charts().RMSnoiseSeries(i)->name(), rmsNames[i]);
            QCOMPARE(charts().DeltaJySeries(i)->pen().color(), colours[i]);
            QCOMPARE(charts().RMSnoiseSeries(i)->pen().color(), rmsColours[i]);
            QCOMPARE(charts().DeltaJySeries(i)->pen().width(), 2);
            QVERIFY(!charts().DeltaJySeries(i)->pointsVisible());
            QCOMPARE(charts().DeltaJySeries(i)->count(), 0);
        }
        const auto bottom = qobject_cast<QLogValueAxis*>(charts().DeltaJy()->axes(Qt::Horizontal).first());
        const auto left = qobject_cast<QLogValueAxis*>(charts().DeltaJy()->axes(Qt::Vertical).first());
        QVERIFY(bottom && left);
        QCOMPARE(bottom->titleText(), QStringLiteral(" Bandwidth (MHz)"));
        QCOMPARE(left->titleText(), QStringLiteral("Jansky (-26 W/m2/Hz)"));
        // 0.001 has no exact binary form, so the minimum is checked as a ratio within 1e-9. The
        // maximum of 1000 is exact.
        QVERIFY(qAbs(bottom->min() / 0.001 - 1) < 1e-9 && bottom->max() == 1000);
        QVERIFY(qAbs(left->min() / 0.01 - 1) < 1e-9 && left->max() == 1000);
        QCOMPARE(charts().RMSnoiseLeftAxis()->titleText(), QStringLiteral("mKelvin"));
        QCOMPARE(ui().DeltaJyChart->cursor().shape(), Qt::CrossCursor);
        // The legend's top edge sits 19 % of the chart's height below its top.
        const QRectF legend = charts().DeltaJy()->legend()->geometry();
        QVERIFY2(qAbs(legend.top() - 0.19 * charts().DeltaJy()->size().height()) < 1.0,
                 qPrintable(QString::number(legend.top())));
    }

    // Each curve has seven bandwidths, one per decade from 0.001 to 1000 MHz. The loop checks that
    // point j of a curve equals point j+1 of the curve for a tenth of the time: for example, 10 s
    // at 0.001 MHz equals 1 s at 0.01 MHz. QCOMPARE on doubles is a fuzzy comparison.
    void workedExampleCurves() {
        CalculateWorkedExample();
        const QStringList titles{"   1 sec", "  10 sec", " 100 sec", "1000 sec"};
        const QList<double> xs{0.001, 0.01, 0.1, 1, 10, 100, 1000};
        for (int i = 0; i < 4; ++i) {
            QCOMPARE(charts().DeltaJySeries(i)->name(), titles[i]);
            QCOMPARE(charts().RMSnoiseSeries(i)->name(), titles[i]);
            const auto jy = charts().DeltaJySeries(i)->points();
            const auto mk = charts().RMSnoiseSeries(i)->points();
            QCOMPARE(jy.size(), 7);
            QCOMPARE(mk.size(), 7);
            for (int j = 0; j < 7; ++j) {
                QCOMPARE(jy[j].x(), xs[j]);
                // Ten times the integration time gives the value of ten times the bandwidth.
                if (i > 0 && j < 6) QCOMPARE(jy[j].y(), charts().DeltaJySeries(i - 1)->points()[j + 1].y());
            }
        }
        const auto first = charts().DeltaJySeries(0)->points();
        // Six decades of bandwidth lower the 1 s curve by three decades, from 371.67 to 0.37167,
        // so the value falls as one over the square root of the bandwidth.
        QCOMPARE(QString::number(first.front().y(), 'g', 6), QStringLiteral("371.67"));
        QCOMPARE(QString::number(first.back().y(), 'g', 6), QStringLiteral("0.37167"));
        const auto last = charts().RMSnoiseSeries(3)->points();
        QCOMPARE(QString::number(last.front().y(), 'g', 6), QStringLiteral("35.3854"));
        QCOMPARE(QString::number(last.back().y(), 'g', 6), QStringLiteral("0.0353854"));
        // The temperature chart's left axis is fitted to what it plots.
        QCOMPARE(QString::number(charts().RMSnoiseLeftAxis()->max(), 'g', 6), QStringLiteral("1118.98"));
        QVERIFY(qAbs(charts().RMSnoiseLeftAxis()->min() / last.back().y() - 1) < 1e-9);
        const auto markers = charts().DeltaJy()->legend()->markers();
        QCOMPARE(markers.size(), 4);
        QCOMPARE(markers[3]->label(), QStringLiteral("1000 sec"));
    }

    // A second Analyze must replace the points rather than add to them, or the count would reach
    // 14. A calculation that fails reports one error and leaves the earlier points in place.
    void calculatingTwiceKeepsSevenPointsAndFailuresKeepTheCurves() {
        CalculateWorkedExample();
        ui().Analyze->click();
        QCOMPARE(charts().DeltaJySeries(2)->count(), 7);
        const auto before = charts().RMSnoiseSeries(1)->points();
        ui().NoiseFigure->setText("0");  // stops at G/T
        ui().Analyze->click();
        QCOMPARE(errors.shown.size(), size_t(1));
        QCOMPARE(charts().RMSnoiseSeries(1)->points(), before);
    }

    // A constant of 0 makes every value zero, and -1 makes them negative. Neither can sit on a log
    // axis, so the series stay empty while their names are still set. All clicks happen on the
    // same form, so a constant of 1 must bring back all seven points.
    void pointsALogAxisCannotShowAreLeftOut() {
        ui().AntennaCombo->setCurrentIndex(0);
        ui().SensitivityConstant->setText("0");  // a grid of zeros
        ui().Analyze->click();
        QCOMPARE(charts().DeltaJySeries(0)->count(), 0);
        QCOMPARE(charts().RMSnoiseSeries(0)->name(), QStringLiteral("   1 sec"));
        ui().SensitivityConstant->setText("-1");
        ui().Analyze->click();
        QCOMPARE(charts().RMSnoiseSeries(3)->count(), 0);
        ui().SensitivityConstant->setText("1");
        ui().Analyze->click();
        QCOMPARE(charts().RMSnoiseSeries(3)->count(), 7);
    }

    void readoutInsideThePlotArea() {
        // The flux chart's axes are fixed, so it reads out before any calculation too.
        ui().DeltaJyChart->resize(417, 217);
        const QPointF at = ViewPoint(ui().DeltaJyChart, charts().DeltaJySeries(0), {1, 11.7532});
        charts().DeltaJyChartMouseMove(at);
        QCOMPARE(ui().DeltaJyCursor->text(), QStringLiteral("11.753 Jy 1 MHz"));

        CalculateWorkedExample();
        // 1118.98 is the fitted axis maximum, so this point lies on the plot area's top edge.
        const QPointF rms = ViewPoint(ui().RMSnoiseChart, charts().RMSnoiseSeries(0), {0.001, 1118.98});
        charts().RMSnoiseChartMouseMove(rms);  // the top edge is inside
        QCOMPARE(ui().RMSnoiseCursor->text(), QStringLiteral("1,118.98 mK   0.001 MHz"));
    }

    // Under a comma locale the axes and the readout still write numbers as the results do.
    void numbersAsTheResultsWriteThemInAnyLocale() {
        // German is the default only while the form is built, and C is restored at once so later
        // slots don't inherit it. The chart's decimal point and the readout, with "1,000" and
        // "0.5", must still follow the C-style writing of the results.
        QLocale::setDefault(QLocale(QLocale::German, QLocale::Germany));
        form = std::make_unique<TMainForm>(TMainForm::Services{&errors, &notices, [] { return ','; }});
        form->show();
        QVERIFY(QTest::qWaitForWindowExposed(form.get()));
        QLocale::setDefault(QLocale::c());
        QCOMPARE(charts().DeltaJy()->locale().decimalPoint(), QStringLiteral("."));
        ui().DeltaJyChart->resize(417, 217);
        charts().DeltaJyChartMouseMove(ViewPoint(ui().DeltaJyChart, charts().DeltaJySeries(0), {0.5, 1000}));
        QCOMPARE(ui().DeltaJyCursor->text(), QStringLiteral("1,000 Jy 0.5 MHz"));
    }

    // Together with the top-left check below, this treats the plot area as half-open: left and top
    // edges count, right and bottom edges do not. Moves over the flux chart must leave the
    // temperature readout at "0,0".
    void readoutIgnoresEverythingOutsideThePlotArea() {
        CalculateWorkedExample();
        ui().DeltaJyCursor->setText("kept");
        QChart* chart = charts().DeltaJy();
        const QRectF plot = chart->plotArea();
        const auto toView = [&](QPointF p) { return ui().DeltaJyChart->viewportTransform().map(chart->mapToScene(p)); };
        const QPointF outside[] = {
            toView({plot.right(), plot.center().y()}),   // the right edge is outside
            toView({plot.center().x(), plot.bottom()}),  // so is the bottom edge
            toView({plot.center().x(), 5}),              // the title
            toView(chart->legend()->geometry().center()),
            toView({plot.left() - 10, plot.center().y()}),  // the axis labels
        };
        for (const QPointF& p : outside) {
            charts().DeltaJyChartMouseMove(p);
            QCOMPARE(ui().DeltaJyCursor->text(), QStringLiteral("kept"));
        }
        charts().DeltaJyChartMouseMove(toView(plot.topLeft()));  // the top-left corner is inside
        QVERIFY(ui().DeltaJyCursor->text() != QStringLiteral("kept"));
        QCOMPARE(ui().RMSnoiseCursor->text(), QStringLiteral("0,0"));
    }

    // A real mouse event sent to the viewport tests the connection from view to handler, which the
    // other slots bypass by calling the handler directly. No calculation is needed because the
    // flux axes are fixed.
    void mouseMovesReachTheReadout() {
        const QPointF at = ViewPoint(ui().DeltaJyChart, charts().DeltaJySeries(0), {10, 100});
        QMouseEvent move(QEvent::MouseMove, at, ui().DeltaJyChart->viewport()->mapToGlobal(at), Qt::NoButton,
                         Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(ui().DeltaJyChart->viewport(), &move);
        QCOMPARE(ui().DeltaJyCursor->text(), QStringLiteral("100 Jy 10 MHz"));
    }

    // Columns for LogMinorTickOffsets(min, max, 600). The result holds pixel offsets of the minor
    // marks from the low end; an empty or unusable range yields no offsets.
    void minorMarks_data() {
        QTest::addColumn<double>("min");
        QTest::addColumn<double>("max");
        QTest::addColumn<int>("count");
        QTest::addColumn<double>("first");  // pixels from the low end, on an axis 600 pixels long
        QTest::addColumn<double>("last");
        // Six whole decades, 100 pixels each: 2 × 0.001 lies log10(2) of a decade in.
        QTest::newRow("flux chart's bandwidths") << 0.001 << 1000.0 << 48 << 30.103 << 595.424;
        // Marks only inside the range: 0.4 … 0.9, 2 … 9, 20 … 90, 200 and 300.
        QTest::newRow("part decades") << 0.37 << 371.0 << 24 << 6.769 << 581.557;
        // Only the mark at 3 falls inside: log10(3/2.5)/log10(3.5/2.5) × 600 is about 325.117 px.
        QTest::newRow("less than a decade") << 2.5 << 3.5 << 1 << 325.117 << 325.117;
        // A zero or reversed range, a NaN minimum and an infinite maximum all give an empty list.
        QTest::newRow("zero minimum") << 0.0 << 10.0 << 0 << 0.0 << 0.0;
        QTest::newRow("reversed") << 10.0 << 1.0 << 0 << 0.0 << 0.0;
        QTest::newRow("not a number") << qQNaN() << 10.0 << 0 << 0.0 << 0.0;
        QTest::newRow("infinite maximum") << 1.0 << qInf() << 0 << 0.0 << 0.0;
    }

    void minorMarks() {
        QFETCH(double, min);
        QFETCH(double, max);
        QFETCH(int, count);
        QFETCH(double, first);
        QFETCH(double, last);
        const std::vector<double> offsets = LogMinorTickOffsets(min, max, 600);
        QCOMPARE(static_cast<int>(offsets.size()), count);
        // Stops before front() and back(), which must not be called on an empty vector.
        if (count == 0) return;
        QVERIFY2(qAbs(offsets.front() - first) < 0.01, qPrintable(QString::number(offsets.front())));
        QVERIFY2(qAbs(offsets.back() - last) < 0.01, qPrintable(QString::number(offsets.back())));
    }

    // Each chart draws its minor marks as one path along its plot area's bottom and left edges,
    // and the temperature chart's follow its axis when a calculation rescales it.
    void minorMarksOnTheCharts() {
        // Finds the chart's first path child, or null if it has none.
        const auto marks = [](QChart* chart) {
            for (QGraphicsItem* item : chart->childItems())
                if (auto* path = dynamic_cast<QGraphicsPathItem*>(item)) return path;
            return static_cast<QGraphicsPathItem*>(nullptr);
        };
        QGraphicsPathItem* flux = marks(charts().DeltaJy());
        QGraphicsPathItem* temperature = marks(charts().RMSnoise());
        QVERIFY(flux && temperature);
        // 48 marks along the bandwidths and 40 along 0.01 … 1,000 Jy, two path elements each.
        QCOMPARE(flux->path().elementCount(), 2 * (48 + 40));
        const QRectF plot = charts().DeltaJy()->plotArea();
        const QRectF drawn = flux->path().boundingRect();
        // The marks reach 2.5 px beyond the plot area's left and bottom edges, and none reaches
        // its right or top edge.
        QVERIFY(qAbs(drawn.left() - (plot.left() - 2.5)) < 0.01);
        QVERIFY(qAbs(drawn.bottom() - (plot.bottom() + 2.5)) < 0.01);
        QVERIFY(drawn.right() < plot.right() && drawn.top() > plot.top());

        const int before = temperature->path().elementCount();
        CalculateWorkedExample();
        // The temperature chart's left axis is refitted by the calculation, so its marks are
        // redrawn with a different count.
        QVERIFY(temperature->path().elementCount() != before);
    }

    // Values keep at most three decimals, with trailing zeros dropped and thousands grouped.
    // Anything that rounds to zero, including -0.0001, is written "0", not "-0". The locale passed
    // in, not the default, picks the separators, so de_DE swaps them.
    void axisFormat_data() {
        QTest::addColumn<double>("value");
        QTest::addColumn<QString>("locale");
        QTest::addColumn<QString>("text");
        QTest::newRow("decimals") << 11.7532 << "en_US"
                                  << "11.753";
        QTest::newRow("thousands") << 1118.98 << "en_US"
                                   << "1,118.98";
        QTest::newRow("smallest") << 0.001 << "en_US"
                                  << "0.001";
        QTest::newRow("no decimals") << 1000.0 << "en_US"
                                     << "1,000";
        QTest::newRow("rounds up") << 0.99951 << "en_US"
                                   << "1";
        QTest::newRow("rounds") << 2.34567 << "en_US"
                                << "2.346";
        QTest::newRow("trailing zeros") << 2.5 << "en_US"
                                        << "2.5";
        QTest::newRow("below a thousandth") << 0.0004 << "en_US"
                                            << "0";
        QTest::newRow("negative") << -1234.5 << "en_US"
                                  << "-1,234.5";
        QTest::newRow("negative rounding to zero") << -0.0001 << "en_US"
                                                   << "0";
        QTest::newRow("millions") << 1234567.0 << "en_US"
                                  << "1,234,567";
        QTest::newRow("swapped separators") << 1118.98 << "de_DE"
                                            << "1.118,98";
        QTest::newRow("swapped, small") << 0.001 << "de_DE"
                                        << "0,001";
    }

    void axisFormat() {
        QFETCH(double, value);
        QFETCH(QString, locale);
        QFETCH(QString, text);
        QCOMPARE(FormatAxisValue(value, QLocale(locale)), text);
    }
};

// QTEST_MAIN creates the application object and runs the slots. The moc include is needed because
// the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ChartsTest)
#include "charts_test.moc"
