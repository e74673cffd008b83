/*
 * Fills the analysis charts, table and notes label from a finished analysis: a power chart with a
 * smaller residual chart under it on the same horizontal axis, a spectral line chart, and a
 * comparison table. The constructor builds every axis and series once; each later call only
 * replaces points, ranges and titles. Show for a recording draws a drift scan and a line. Show for
 * a rotator's run draws a cross scan's two legs, or clears the scan chart for a map, an on/off or
 * a track. Every drawing starts from ClearScan, so nothing from the previous result remains. Each
 * view's accessible description from construction serves as a base text that later calls extend
 * with figures.
 */
#include "analysis_view.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineSeries>
#include <QScatterSeries>
#include <QTableWidget>
#include <QValueAxis>
#include <algorithm>
#include <cmath>
#include <initializer_list>

#include "axis_titles.h"
#include "chart_views.h"
#include "planning/lsr_frame.h"
#include "round_axis.h"

namespace corvane {

using namespace analysis;

namespace {

// The range of 0 to 1 only holds until the first result gives real limits.
QValueAxis* Axis(QChart* chart, Qt::Alignment where, const QStringList& titles) {
    auto* axis = new QValueAxis;
    chart->addAxis(axis, where);
    SetAxisTitles(chart, axis, titles);
    axis->setRange(0, 1);
    SetRoundTicks(axis);
    return axis;
}

// The series joins the chart before attachAxis is called, since the axes can only be attached to a
// series the chart already holds.
template <typename Series>
Series* Attached(QChart* chart, QValueAxis* x, QValueAxis* y) {
    auto* s = new Series;
    chart->addSeries(s);
    s->attachAxis(x);
    s->attachAxis(y);
    return s;
}

// The drift fit's and azimuth fit's colours take turns on curve_, chosen in UseOffsetAxis; the two
// elevation colours belong only to the cross scan's elevation series.
const QColor kDriftFit(0xc0, 0x30, 0x20);
const QColor kAzimuthFit(0x10, 0x30, 0x80);
const QColor kElevationDots(0xe0, 0x80, 0x10);
const QColor kElevationFit(0x90, 0x40, 0x00);

// Title lists run fullest first, as in LineTitles; the offset axis has three, the time axis one.
const QStringList kTimeTitles{QObject::tr("Time from the recording's start (s)")};
const QStringList kOffsetTitles{QObject::tr("Offset from the source on the sky (deg): az cos el, or el"),
                                QObject::tr("Offset from the source (deg)"), QObject::tr("Offset (deg)")};

// "+0.31 ± 0.02"
QString WithError(const Measured& m, int decimals) {
    // The value has a fixed number of decimals and the error two significant figures: value 0.3127
    // and error 0.0184 with 2 decimals give "0.31 ± 0.018".
    return QObject::tr("%1 \u00b1 %2").arg(m.value, 0, 'f', decimals).arg(m.error, 0, 'g', 2);
}

// A little beyond [lo, hi], to whole round steps with a tick at each.
void Fit(QValueAxis* axis, double lo, double hi) { SetRoundRange(axis, lo, hi); }

// The line's level, fullest first, in kelvin, in fractions of Tsys or in the receiver's units.
QStringList LineTitles(bool inKelvin, const std::string& unit) {
    // Only the exact unit "Tsys" picks the fractional titles; any other unit, the empty one the
    // constructor passes included, gets the LSB² titles.
    if (inKelvin) return {QObject::tr("T_A (K), less the baseline"), QObject::tr("T_A (K)")};
    if (unit == "Tsys") return {QObject::tr("Fraction of Tsys, less the baseline"), QObject::tr("Fraction of Tsys")};
    return {QObject::tr("LSB\u00b2 per channel, less the baseline"), QObject::tr("Power (LSB\u00b2/channel)"),
            QObject::tr("LSB\u00b2/channel")};
}

}  // namespace

// The three descriptions are read here, before any Show, and kept as base texts: every later
// description is a base plus figures, so the figures never pile up across calls.
AnalysisView::AnalysisView(QChartView* fit, QChartView* residuals, QChartView* line, QTableWidget* table, QLabel* notes)
    : fit_(new QChart),
      residuals_(new QChart),
      line_(new QChart),
      table_(table),
      notes_(notes),
      fitView_(fit),
      residualView_(residuals),
      lineView_(line),
      fitSays_(fit->accessibleDescription()),
      residualSays_(residuals->accessibleDescription()),
      lineSays_(line->accessibleDescription()) {
    line_->legend()->hide();
    lineVelocity_ = Axis(line_, Qt::AlignBottom, {QString::fromUtf8(hi::kVelocityAxisLabel)});
    lineLevel_ = Axis(line_, Qt::AlignLeft, LineTitles(false, ""));
    lineSeries_ = Attached<QLineSeries>(line_, lineVelocity_, lineLevel_);
    KeepTicksReadable(line_);
    KeepTitlesWhole(line_);
    InstallChart(line, line_);
    fit_->legend()->hide();
    residuals_->legend()->hide();
    fitTime_ = Axis(fit_, Qt::AlignBottom, kTimeTitles);
    fitPower_ = Axis(
        fit_, Qt::AlignLeft,
        {QObject::tr("Power (ADC counts, LSB\u00b2)"), QObject::tr("Power (LSB\u00b2)"), QObject::tr("LSB\u00b2")});
    // A low chart under the fit, on the same time: its plot takes the room of the time's labels and title.
    residualTime_ = Axis(residuals_, Qt::AlignBottom, {QString()});
    residualTime_->setLabelsVisible(false);  // the fit's, just above, with the same ticks
    // Its plot takes what the frame's margins would: three labels up its side need some 40 pixels.
    // Only above and below, so that its time stays under the fit's.
    QMargins margins = residuals_->margins();
    margins.setTop(0);
    margins.setBottom(0);
    residuals_->setMargins(margins);
    qreal left, top, right, bottom;
    residuals_->layout()->getContentsMargins(&left, &top, &right, &bottom);
    residuals_->layout()->setContentsMargins(left, 0, right, 0);
    residualPower_ =
        Axis(residuals_, Qt::AlignLeft, {QObject::tr("Residual (LSB\u00b2)"), QObject::tr("LSB\u00b2"), QString()});
    // The recorded dots are attached before any curve, so they draw beneath it.
    points_ = Attached<QScatterSeries>(fit_, fitTime_, fitPower_);
    // Small dots without the theme's white rim, which hides them at a page's resolution.
    for (QScatterSeries* dots :
         {points_, residualPoints_ = Attached<QScatterSeries>(residuals_, residualTime_, residualPower_)}) {
        dots->setMarkerSize(5);
        dots->setColor(QColor(0x20, 0x60, 0xb0));
        dots->setBorderColor(Qt::transparent);
    }
    points_->setName(QObject::tr("Recorded"));
    // A cross scan's elevation leg, in a colour of its own beside the azimuth leg's blue; both
    // legs' dots under both fitted curves (a chart draws its series in the order they came).
    elPoints_ = Attached<QScatterSeries>(fit_, fitTime_, fitPower_);
    curve_ = Attached<QLineSeries>(fit_, fitTime_, fitPower_);
    curve_->setName(QObject::tr("Fit"));
    curve_->setPen(QPen(kDriftFit, 2));
    elCurve_ = Attached<QLineSeries>(fit_, fitTime_, fitPower_);
    elResidualPoints_ = Attached<QScatterSeries>(residuals_, residualTime_, residualPower_);
    for (QScatterSeries* dots : {elPoints_, elResidualPoints_}) {
        dots->setMarkerSize(5);
        dots->setColor(kElevationDots);
        dots->setBorderColor(Qt::transparent);
    }
    elPoints_->setName(QObject::tr("Elevation leg"));
    elCurve_->setName(QObject::tr("Fit, elevation"));
    elCurve_->setPen(QPen(kElevationFit, 2));
    fit_->legend()->setAlignment(Qt::AlignTop);
    KeepTicksReadable(fit_);
    KeepTicksReadable(residuals_);
    KeepTitlesWhole(fit_);
    KeepTitlesWhole(residuals_);
    InstallChart(fit, fit_);
    InstallChart(residuals, residuals_);
    // An empty comparison gives just the header, so the table's column count and labels always
    // follow ComparisonTexts.
    const auto header = ComparisonTexts({}).header;
    table_->setColumnCount(int(header.size()));
    QStringList labels;
    for (const std::string& h : header) labels << QString::fromStdString(h);
    table_->setHorizontalHeaderLabels(labels);
    // Figures as wide as they are; what a difference means takes the rest and wraps.
    QHeaderView* columns = table_->horizontalHeader();
    // Column 0 starts 230 pixels wide and the user can drag it; the last column takes the
    // remaining width.
    columns->setSectionResizeMode(QHeaderView::ResizeToContents);
    columns->setSectionResizeMode(0, QHeaderView::Interactive);
    columns->resizeSection(0, 230);
    columns->setSectionResizeMode(int(header.size()) - 1, QHeaderView::Stretch);
    table_->verticalHeader()->hide();
}

// Scan first, then the line, then the table and the recording's notes.
void AnalysisView::Show(const RecordingAnalysis& analysis) {
    ShowScan(analysis);
    ShowLine(analysis);
    QStringList notes;
    for (const std::string& n : analysis.notes) notes << QString::fromStdString(n);
    ShowTable(analysis.rows, notes);
}

// A rotator's run has no spectral line, so the line chart is emptied and its description goes back
// to the base text. Only the first result present is drawn, checked in this order: cross scan,
// map, on/off, then a plain track.
void AnalysisView::Show(const PointedRunAnalysis& run) {
    lineSeries_->clear();
    line_->setTitle(QObject::tr("No line from a rotator's run"));
    lineView_->setAccessibleDescription(lineSays_);
    QStringList notes;
    // ShowLegs clears the scan chart itself before drawing both legs.
    if (run.crossScan) {
        const CrossScanResult& c = *run.crossScan;
        ShowLegs(c);
        notes << QObject::tr(
                     "A cross scan of %1 through az %2\u00b0 el %3\u00b0: %4 rows in azimuth, %5 in "
                     "elevation; reduced \u03c7\u00b2 %6 and %7.")
                     .arg(QString::fromStdString(c.target))
                     .arg(c.centre.az_deg, 0, 'f', 2)
                     .arg(c.centre.el_deg, 0, 'f', 2)
                     .arg(c.azimuth.power.size())
                     .arg(c.elevation.power.size())
                     .arg(c.offsets.azimuthScan.reducedChiSquare, 0, 'f', 2)
                     .arg(c.offsets.elevationScan.reducedChiSquare, 0, 'f', 2);
    } else if (run.map) {
        const MapResult& m = *run.map;
        ClearScan(QObject::tr("A map: its picture is on the Map page"));
        notes << QObject::tr(
                     "A map of %1: %2 rows of its raster gridded into %3 \u00d7 %4 cells of %5\u00b0 with a "
                     "kernel %6\u00b0 wide (the map's beam %7\u00b0); %8 cells fitted, reduced \u03c7\u00b2 %9.")
                     .arg(QString::fromStdString(m.target))
                     .arg(m.samples.value.size())
                     .arg(m.map.grid.nx)
                     .arg(m.map.grid.ny)
                     .arg(m.map.grid.step_deg, 0, 'g', 3)
                     .arg(m.map.kernelFwhm_deg, 0, 'f', 2)
                     .arg(m.map.mapBeam_deg, 0, 'f', 2)
                     .arg(m.fit.cells)
                     .arg(m.fit.reducedChiSquare, 0, 'f', 2);
    } else if (run.onOff) {
        const OnOffResult& o = *run.onOff;
        ClearScan(QObject::tr("On/off: no scan to draw"));
        notes << QObject::tr("On/off of %1: %2 dwells on it and %3 s on the reference beside it, %4 s on the source.")
                     .arg(QString::fromStdString(o.target))
                     .arg(o.ratios.size())
                     .arg(o.offTime_s, 0, 'f', 0)
                     .arg(o.onTime_s, 0, 'f', 0);
    } else {
        ClearScan(QObject::tr("A track: no scan to draw"));
    }
    ShowTable(run.rows, notes);
}

// setRowCount drops rows left from an earlier, longer table; setItem replaces any item already in
// a cell.
void AnalysisView::ShowTable(const std::vector<Comparison>& comparisons, const QStringList& notes) {
    const auto [header, rows] = ComparisonTexts(comparisons);
    table_->setRowCount(int(rows.size()));
    for (std::size_t i = 0; i < rows.size(); ++i)
        for (std::size_t k = 0; k < rows[i].size(); ++k) {
            auto* item = new QTableWidgetItem(QString::fromStdString(rows[i][k]));
            // Columns 1 to 4 hold figures and are right-aligned. The tooltip repeats each cell's
            // full text, which a narrow column can cut short.
            if (k >= 1 && k <= 4) item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
            item->setToolTip(QString::fromStdString(rows[i][k]));
            table_->setItem(int(i), int(k), item);
        }
    table_->resizeRowsToContents();
    // Clears the red style ShowFailure may have set; with no notes the label is left empty.
    notes_->setStyleSheet(QString());
    notes_->setText(notes.join('\n'));
}

// Draws the line's level against velocity and titles it with the peak, centre and FWHM. Without a
// line it only empties the chart and says what the analysis needs.
void AnalysisView::ShowLine(const RecordingAnalysis& analysis) {
    if (!analysis.line) {
        lineSeries_->clear();
        line_->setTitle(QObject::tr("No line asked for: give line-free velocities and the pointing"));
        lineView_->setAccessibleDescription(lineSays_);
        return;
    }
    const LineAnalysis& l = *analysis.line;
    QList<QPointF> points;
    // The limits start at ±infinity, so the first level sets both.
    double lo = INFINITY, hi = -INFINITY;
    // Points pair up by index and stop at the shorter of the levels and the velocities.
    for (std::size_t k = 0; k < l.line.size() && k < analysis.lineVelocity_kms.size(); ++k) {
        points.append({analysis.lineVelocity_kms[k], l.line[k]});
        lo = std::min(lo, l.line[k]);
        hi = std::max(hi, l.line[k]);
    }
    lineSeries_->replace(points);
    // The velocity axis spans every velocity, not only those paired with a level, and it keeps the
    // exact ends rather than a rounded range.
    const auto [vlo, vhi] = std::minmax_element(analysis.lineVelocity_kms.begin(), analysis.lineVelocity_kms.end());
    lineVelocity_->setRange(*vlo, *vhi);  // the band's own ends
    SetRoundTicks(lineVelocity_);
    Fit(lineLevel_, lo, hi);
    // The axis titles and the description's unit word follow the same choice: kelvin, then "Tsys",
    // then LSB².
    SetAxisTitles(line_, lineLevel_, LineTitles(analysis.lineInKelvin, analysis.lineUnit));
    lineView_->setAccessibleDescription(lineSays_ + QObject::tr(". Peak %1 at %2 km/s; min %3, max %4, range %5 %6")
                                                        .arg(l.peak, 0, 'g', 3)
                                                        .arg(l.centre_kms, 0, 'f', 1)
                                                        .arg(lo, 0, 'g', 3)
                                                        .arg(hi, 0, 'g', 3)
                                                        .arg(hi - lo, 0, 'g', 3)
                                                        .arg(analysis.lineInKelvin ? QObject::tr("K")
                                                             : analysis.lineUnit == "Tsys"
                                                                 ? QObject::tr("of Tsys")
                                                                 : QObject::tr("LSB\u00b2 per channel")));
    line_->setTitle(QObject::tr("Peak %1 at %2 km/s, FWHM %3 km/s")
                        .arg(l.peak, 0, 'g', 3)
                        .arg(l.centre_kms, 0, 'f', 1)
                        .arg(l.fwhm_kms, 0, 'f', 1));
}

// The fit chart along time (a drift scan) or along the offset from the source (a cross scan's
// legs, told apart by a legend).
void AnalysisView::UseOffsetAxis(bool offsets) {
    SetAxisTitles(fit_, fitTime_, offsets ? kOffsetTitles : kTimeTitles);
    fit_->legend()->setVisible(offsets);
    points_->setName(offsets ? QObject::tr("Azimuth leg") : QObject::tr("Recorded"));
    curve_->setName(offsets ? QObject::tr("Fit, azimuth") : QObject::tr("Fit"));
    curve_->setPen(QPen(offsets ? kAzimuthFit : kDriftFit, 2));
    for (QAbstractSeries* s : std::initializer_list<QAbstractSeries*>{elPoints_, elCurve_, elResidualPoints_})
        s->setVisible(offsets);
}

// Puts the scan chart back to its time-axis drift form, empties all six scan series and restores
// both base descriptions; every scan drawing and ShowFailure start here.
void AnalysisView::ClearScan(const QString& title) {
    UseOffsetAxis(false);
    for (QXYSeries* s :
         std::initializer_list<QXYSeries*>{points_, curve_, residualPoints_, elPoints_, elCurve_, elResidualPoints_})
        s->clear();
    fit_->setTitle(title);
    fitView_->setAccessibleDescription(fitSays_);
    residualView_->setAccessibleDescription(residualSays_);
}

// Both legs write into one set of limits captured by reference, so they share one offset axis and
// one power axis. The residual axis is made symmetric about zero from the largest absolute
// residual: residuals of −0.4 and 0.3 give r = 0.4 and an axis from −0.4 to 0.4 before rounding. r
// starts at 0, so a leg without residuals adds nothing to it.
void AnalysisView::ShowLegs(const CrossScanResult& scan) {
    ClearScan(QString());
    UseOffsetAxis(true);
    double lo = INFINITY, hi = -INFINITY, xlo = INFINITY, xhi = -INFINITY, r = 0;
    const auto leg = [&](const CrossScan& data, const CrossScanFit& fit, QScatterSeries* dots, QLineSeries* curve,
                         QScatterSeries* residuals) {
        QList<QPointF> points, line, off;
        // Points stop at the shorter of the offsets and powers; a residual is plotted only where
        // one exists at that index.
        for (std::size_t k = 0; k < data.offset_deg.size() && k < data.power.size(); ++k) {
            points.append({data.offset_deg[k], data.power[k]});
            lo = std::min(lo, data.power[k]);
            hi = std::max(hi, data.power[k]);
            xlo = std::min(xlo, data.offset_deg[k]);
            xhi = std::max(xhi, data.offset_deg[k]);
            if (k < fit.residuals.size()) {
                off.append({data.offset_deg[k], fit.residuals[k]});
                r = std::max(r, std::abs(fit.residuals[k]));
            }
        }
        for (std::size_t k = 0; k < fit.curveOffset_deg.size() && k < fit.curvePower.size(); ++k)
            line.append({fit.curveOffset_deg[k], fit.curvePower[k]});
        // Legs of more than 100 points get smaller dots, and the leg's residuals copy the size.
        dots->setMarkerSize(points.size() > 100 ? 3 : 5);
        residuals->setMarkerSize(dots->markerSize());
        dots->replace(points);
        curve->replace(line);
        residuals->replace(off);
        return QObject::tr("%1 points, peak %2 LSB\u00b2, FWHM %3\u00b0, the source at %4\u00b0")
            .arg(points.size())
            .arg(fit.peak.value, 0, 'g', 4)
            .arg(WithError(fit.fwhm_deg, 2))
            .arg(WithError(fit.offset_deg, 2));
    };
    const PointingOffsets& o = scan.offsets;
    // The azimuth leg goes into the primary series, which UseOffsetAxis has just renamed; the
    // elevation leg uses its own three series.
    const QString az = leg(scan.azimuth, o.azimuthScan, points_, curve_, residualPoints_);
    const QString el = leg(scan.elevation, o.elevationScan, elPoints_, elCurve_, elResidualPoints_);
    // Both time axes get the same offset range, keeping the residuals under the fit.
    Fit(fitTime_, xlo, xhi);
    Fit(residualTime_, xlo, xhi);
    Fit(fitPower_, lo, hi);
    Fit(residualPower_, -r, r);
    fit_->setTitle(QObject::tr("%1: FWHM %2\u00b0 in az, %3\u00b0 in el; corrections %4\u00b0 across, %5\u00b0 in el")
                       .arg(QString::fromStdString(scan.target))
                       .arg(o.azimuthScan.fwhm_deg.value, 0, 'f', 2)
                       .arg(o.elevationScan.fwhm_deg.value, 0, 'f', 2)
                       .arg(o.crossElevation_deg.value, 0, 'f', 2)
                       .arg(o.elevation_deg.value, 0, 'f', 2));
    fitView_->setAccessibleDescription(
        QObject::tr("The cross scan's two legs: power against the offset from the source on the sky, each with its "
                    "fitted Gaussian on a sloping baseline. Azimuth leg: %1. Elevation leg: %2")
            .arg(az, el));
    // The residual description gives the shared bound r across both legs.
    residualView_->setAccessibleDescription(residualSays_ +
                                            QObject::tr(": both legs, within \u00b1%1 LSB\u00b2").arg(r, 0, 'g', 3));
}

// Draws the fitted readings of a drift scan, the fitted curve and the residuals, or clears the
// chart and says there is no scan.
void AnalysisView::ShowScan(const RecordingAnalysis& analysis) {
    if (!analysis.scan) return ClearScan(QObject::tr("No drift scan in this recording"));
    ClearScan(QString());
    const DriftScanFit& f = analysis.scan->fit;
    const std::vector<PowerReading>& scan = analysis.fitted;
    QList<QPointF> points, curve, residuals;
    double lo = INFINITY, hi = -INFINITY, rlo = INFINITY, rhi = -INFINITY;
    // Residuals pair with readings by index, and only as far as the fit has residuals.
    for (std::size_t k = 0; k < scan.size(); ++k) {
        const PowerReading& r = scan[k];
        points.append({r.elapsed_s, r.power});
        lo = std::min(lo, r.power);
        hi = std::max(hi, r.power);
        if (k < f.residuals.size()) {
            residuals.append({r.elapsed_s, f.residuals[k]});
            rlo = std::min(rlo, f.residuals[k]);
            rhi = std::max(rhi, f.residuals[k]);
        }
    }
    for (std::size_t k = 0; k < f.curveTime_s.size() && k < f.curvePower.size(); ++k)
        curve.append({f.curveTime_s[k], f.curvePower[k]});
    // The time range runs from the first reading to the last, and the same range goes to both time
    // axes.
    const double t0 = scan.front().elapsed_s, t1 = scan.back().elapsed_s;
    // Dots small enough that the curve shows through an hour of them.
    for (QScatterSeries* dots : {points_, residualPoints_}) dots->setMarkerSize(points.size() > 300 ? 3 : 5);
    points_->replace(points);
    curve_->replace(curve);
    residualPoints_->replace(residuals);
    Fit(fitTime_, t0, t1);
    Fit(residualTime_, t0, t1);
    Fit(fitPower_, lo, hi);
    // The residual axis is symmetric about zero: residuals from −2 to 5 give r = 5 and an axis
    // from −5 to 5, so zero sits at the middle.
    const double r = std::max(std::abs(rlo), std::abs(rhi));
    Fit(residualPower_, -r, r);
    fitView_->setAccessibleDescription(fitSays_ +
                                       QObject::tr(". %1 points over %2 s: last %3 LSB\u00b2, min %4, max %5, range %6")
                                           .arg(scan.size())
                                           .arg(t1 - t0, 0, 'f', 1)
                                           .arg(scan.back().power, 0, 'g', 5)
                                           .arg(lo, 0, 'g', 5)
                                           .arg(hi, 0, 'g', 5)
                                           .arg(hi - lo, 0, 'g', 4));
    residualView_->setAccessibleDescription(residualSays_ +
                                            QObject::tr(": within \u00b1%1 LSB\u00b2").arg(r, 0, 'g', 3));
    fit_->setTitle(QObject::tr("%1: peak %2 \u00b1 %3, FWHM %4 \u00b1 %5 s, centre %6 \u00b1 %7 s")
                       .arg(QString::fromStdString(analysis.scan->source))
                       .arg(f.peak, 0, 'g', 4)
                       .arg(f.peakError, 0, 'g', 2)
                       .arg(f.fwhm_s, 0, 'g', 4)
                       .arg(f.fwhmError_s, 0, 'g', 2)
                       .arg(f.centre_s, 0, 'g', 6)
                       .arg(f.centreError_s, 0, 'g', 2));
}

// Empties both charts and the table and shows the reason in red; the next ShowTable removes the
// red.
void AnalysisView::ShowFailure(const QString& reason) {
    lineView_->setAccessibleDescription(lineSays_);
    ClearScan(QString());
    lineSeries_->clear();
    line_->setTitle(QString());
    table_->setRowCount(0);
    notes_->setStyleSheet(QStringLiteral("color: #a00000;"));
    notes_->setText(reason);
}

}  // namespace corvane
