// Chart settings, the sweep's curves and the cursor readouts.
#include "sensitivity_charts.h"

#include <QChart>
#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsSimpleTextItem>
#include <QLabel>
#include <QLegend>
#include <QLegendMarker>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QMouseEvent>
#include <QPen>
#include <cmath>
#include <limits>

#include "axis_format.h"
#include "chart_views.h"
#include "minor_ticks.h"
#include "model/constants.h"
#include "model/number_format.h"

namespace corvane {
namespace {

constexpr double kLegendTop = 0.19;  // legend's top edge, as a share of the chart's height
constexpr int kFontPixels = 11;

struct ChartSettings {
    QString titleLines;  // two lines, "\n" between
    QString bottomTitle;
    QString leftTitle;
    std::array<const char*, SweepGrid::kTimes> seriesNames;
    std::array<QColor, SweepGrid::kTimes> colours;
};

const ChartSettings kDeltaJySettings{
    "Detectable Flux Density Change\nVS Receiver BW and Integration Time",
    " Bandwidth (MHz)",
    "Jansky (-26 W/m2/Hz)",
    {"Series1", "Series2", "Series3", "Series4"},
    {QColor(255, 0, 0), QColor(128, 255, 0), QColor(0, 255, 255), QColor(255, 128, 255)}};

const ChartSettings kRMSnoiseSettings{
    "          Minimum Detectable Temperature Change\n          vs Receiver BW and Integration time",
    "Bandwidth (MHz)",
    "mKelvin",
    {"Series10", "Series11", "Series12", "Series13"},
    {QColor(255, 0, 0), QColor(128, 255, 0), QColor(0, 255, 255), QColor(255, 0, 255)}};

QFont ChartFont(bool bold = false) {
    QFont font("Liberation Sans");
    font.setPixelSize(kFontPixels);
    font.setBold(bold);
    return font;
}

// Chart titles are rich text: keep the blanks and break the line.
QString TitleHtml(const QString& lines) {
    QString html = lines.toHtmlEscaped();
    html.replace(' ', "&nbsp;");
    html.replace('\n', "<br>");
    return html;
}

// The charts write numbers as the results beside them do, whatever the user's locale: a point
// before the decimals and commas between thousands (0.001 … 1,000).
QLocale ChartLocale() { return QLocale(QLocale::English, QLocale::UnitedStates); }

QLogValueAxis* LogAxis(const QString& title) {
    auto* axis = new QLogValueAxis;
    axis->setBase(10);
    axis->setTitleText(title);
    axis->setTitleFont(ChartFont(true));
    axis->setLabelsFont(ChartFont());
    // Localised "%.6g" gives the decades as "#,##0.###" does: 0.001 … 1,000.
    axis->setLabelFormat(QStringLiteral("%.6g"));
    return axis;
}

bool Drawable(double y) { return std::isfinite(y) && y > 0; }

// Qt Charts finds a log axis' first label by rounding log10(min) up, and log10(0.001) comes
// out a hair above -3, which would drop the label of the minimum. Opening the range by a
// relative 1e-12 keeps that label without any visible change to the axis.
void SetLogRange(QLogValueAxis* axis, double min, double max) { axis->setRange(min * (1 - 1e-12), max); }

constexpr double kJyMin = 0.01, kJyMax = 1000;  // the flux chart's fixed vertical range
constexpr double kMKMin = 0.01, kMKMax = 1000;  // the temperature chart's range before any data
// Notes are drawn over the plot area, hence their line breaks.
const char* const kNothingToDraw = "Nothing to draw: every value is\nzero, negative or not finite.";
const char* const kOutsideRange = "Every value lies outside the axis\nrange of 0.01 to 1,000 Jy.";
const char* const kOutOfDateNote = "Out of date: the last calculation\nstopped before the charts.";

}  // namespace

SensitivityCharts::SensitivityCharts(QChartView* deltaJyChart, QLabel* deltaJyCursor, QChartView* rmsNoiseChart,
                                     QLabel* rmsNoiseCursor)
    : deltaJyView_(deltaJyChart), rmsView_(rmsNoiseChart) {
    const auto configure = [this](int index, QChartView* view, const ChartSettings& s,
                                  std::array<QLineSeries*, SweepGrid::kTimes>& series, QLogValueAxis*& left) {
        auto* chart = new QChart;
        chart->setProperty("plainTitle", s.titleLines);
        chart->setTitle(TitleHtml(s.titleLines));
        chart->setTitleFont(ChartFont(true));
        chart->setTitleBrush(Qt::blue);
        chart->setBackgroundBrush(Qt::white);
        chart->setBackgroundRoundness(0);
        chart->setPlotAreaBackgroundVisible(false);
        chart->setMargins(QMargins(2, 0, 2, 2));
        chart->layout()->setContentsMargins(0, 0, 0, 0);
        chart->setLocalizeNumbers(true);
        chart->setLocale(ChartLocale());
        // The legend is set up before it has entries, which would otherwise each be laid out
        // again for its font and once more when it leaves the chart's layout.
        chart->legend()->setAlignment(Qt::AlignRight);
        chart->legend()->setFont(ChartFont());
        chart->legend()->detachFromChart();
        chart->legend()->setBackgroundVisible(true);
        chart->legend()->setBrush(Qt::white);
        chart->legend()->setPen(QPen(Qt::gray));

        auto* bottom = LogAxis(s.bottomTitle);
        SetLogRange(bottom, 0.001, 1000);
        left = LogAxis(s.leftTitle);
        // Ranges and everything else are set before the chart meets its view, whose every
        // change after that lays the chart out again.
        SetLogRange(left, kJyMin, kJyMax);
        chart->addAxis(bottom, Qt::AlignBottom);
        chart->addAxis(left, Qt::AlignLeft);
        AddLogMinorTicks(chart, bottom, left);
        for (int i = 0; i < SweepGrid::kTimes; ++i) {
            series[i] = new QLineSeries(chart);
            series[i]->setName(s.seriesNames[i]);
            series[i]->setPen(QPen(s.colours[i], 2));
            series[i]->setPointsVisible(false);
            chart->addSeries(series[i]);
            series[i]->attachAxis(bottom);
            series[i]->attachAxis(left);
        }
        notes_[index] = new QGraphicsSimpleTextItem(chart);
        notes_[index]->setFont(ChartFont(true));
        notes_[index]->setBrush(Qt::darkRed);
        notes_[index]->setZValue(10);

        // The legend's margin is set while the chart has no view yet: set later, it would lay
        // the whole chart out at once and then again when the window is first shown.
        PlaceLegend(chart);
        connect(chart, &QGraphicsWidget::geometryChanged, this, [this, chart] {
            PlaceLegend(chart);
            PlaceNote(chart);
        });
        InstallChart(view, chart);
        view->setCursor(Qt::CrossCursor);
        view->viewport()->setMouseTracking(true);
        view->viewport()->installEventFilter(this);
    };
    QLogValueAxis* deltaJyLeft = nullptr;
    configure(0, deltaJyView_, kDeltaJySettings, deltaJySeries_, deltaJyLeft);
    configure(1, rmsView_, kRMSnoiseSettings, rmsSeries_, rmsLeft_);

    deltaJyReadout_ = {deltaJyView_, deltaJyCursor, deltaJySeries_[0], " Jy "};
    rmsReadout_ = {rmsView_, rmsNoiseCursor, rmsSeries_[0], " mK   "};
}

QChart* SensitivityCharts::DeltaJy() const { return deltaJyView_->chart(); }
QChart* SensitivityCharts::RMSnoise() const { return rmsView_->chart(); }

QString SensitivityCharts::PlainTitle(const QChart* chart) { return chart->property("plainTitle").toString(); }

void SensitivityCharts::PlotSweep(const SweepGrid& grid) {
    double rmsMin = std::numeric_limits<double>::infinity();
    double rmsMax = 0;
    int jyDrawn = 0, jyInRange = 0;
    for (int i = 0; i < SweepGrid::kTimes; ++i) {
        const QString title = QString::fromStdString(FormatFloat("%4.0f sec", grid.IntTimes[i]));
        QList<QPointF> jy, mK;
        for (int j = 0; j < SweepGrid::kBandwidths; ++j) {
            const double mhz = grid.Bandwidths[j] / static_cast<double>(kHzPerMHz);
            const double milliK = grid.DeltaT[i][j] * static_cast<double>(kMilli);
            // A logarithmic axis cannot place zero, negative or infinite values: leave them out.
            if (Drawable(grid.DeltaJy[i][j])) {
                jy.append({mhz, grid.DeltaJy[i][j]});
                if (kJyMin <= grid.DeltaJy[i][j] && grid.DeltaJy[i][j] <= kJyMax) ++jyInRange;
            }
            if (Drawable(milliK)) {
                mK.append({mhz, milliK});
                rmsMin = std::min(rmsMin, milliK);
                rmsMax = std::max(rmsMax, milliK);
            }
        }
        jyDrawn += static_cast<int>(jy.size());
        deltaJySeries_[i]->setName(title);
        deltaJySeries_[i]->replace(jy);
        rmsSeries_[i]->setName(title);
        rmsSeries_[i]->replace(mK);
    }
    // The temperature axis follows the data; with nothing to draw it goes back to where it began,
    // so that no old range suggests old values.
    if (rmsMax > 0)
        SetLogRange(rmsLeft_, rmsMin, rmsMax);
    else
        SetLogRange(rmsLeft_, kMKMin, kMKMax);
    dataNotes_[0] = jyDrawn == 0 ? kNothingToDraw : jyInRange == 0 ? kOutsideRange : "";
    dataNotes_[1] = rmsMax > 0 ? "" : kNothingToDraw;
    plotted_ = true;
    SetOutOfDate(false);
    ShowNote(DeltaJy(), dataNotes_[0]);
    ShowNote(RMSnoise(), dataNotes_[1]);
    PlaceLegend(DeltaJy());
    PlaceLegend(RMSnoise());
}

void SensitivityCharts::SetOutOfDate(bool outOfDate) {
    outOfDate_ = outOfDate && plotted_;
    for (QChart* chart : {DeltaJy(), RMSnoise()}) {
        for (QAbstractSeries* series : chart->series()) series->setOpacity(outOfDate ? 0.3 : 1.0);
        ShowNote(chart, dataNotes_[Index(chart)]);
    }
}

QString SensitivityCharts::Note(const QChart* chart) const { return notes_[Index(chart)]->text(); }

void SensitivityCharts::ShowNote(QChart* chart, const QString& dataNote) {
    QStringList lines;
    if (outOfDate_) lines << kOutOfDateNote;
    if (!dataNote.isEmpty()) lines << dataNote;
    const QString note = lines.join('\n');
    QGraphicsSimpleTextItem* item = notes_[Index(chart)];
    item->setText(note);
    item->setVisible(!note.isEmpty());
    QChartView* view = chart == DeltaJy() ? deltaJyView_ : rmsView_;
    view->setAccessibleDescription(QString(note).replace('\n', ' '));
    PlaceNote(chart);
}

void SensitivityCharts::PlaceNote(QChart* chart) {
    QGraphicsSimpleTextItem* item = notes_[Index(chart)];
    const QRectF plot = chart->plotArea();
    const QRectF box = item->boundingRect();
    item->setPos(plot.center().x() - box.width() / 2, plot.center().y() - box.height() / 2);
}

void SensitivityCharts::PlaceLegend(QChart* chart) {
    QLegend* legend = chart->legend();
    // A marker, its name and the frame around the entries, one entry per line.
    const QFontMetricsF metrics(legend->font());
    qreal widest = 0;
    const auto markers = legend->markers();
    for (const auto* marker : markers) widest = std::max(widest, metrics.horizontalAdvance(marker->label()));
    const QSizeF size(widest + 40, markers.size() * (metrics.height() + 10) + 16);
    // Placed again whenever the chart's geometry changes, so its size here is the one in force.
    const QSizeF chartSize = chart->size();
    legend->setGeometry(
        QRectF(chartSize.width() - size.width() - 4, chartSize.height() * kLegendTop, size.width(), size.height()));
    // The margin depends on the legend's entries alone; setting it anew would lay the chart out again.
    const QMargins margins(2, 0, static_cast<int>(size.width()) + 8, 2);
    if (chart->margins() != margins) chart->setMargins(margins);
    legend->update();
}

void SensitivityCharts::DeltaJyChartMouseMove(QPointF pos) { MouseMove(deltaJyReadout_, pos); }
void SensitivityCharts::RMSnoiseChartMouseMove(QPointF pos) { MouseMove(rmsReadout_, pos); }

void SensitivityCharts::MouseMove(const Readout& readout, QPointF pos) {
    QChart* chart = readout.view->chart();
    const QPointF point = chart->mapFromScene(readout.view->viewportTransform().inverted().map(pos));
    const QRectF plot = chart->plotArea();
    // The right and bottom edges lie outside.
    const bool inside =
        plot.left() <= point.x() && point.x() < plot.right() && plot.top() <= point.y() && point.y() < plot.bottom();
    if (!inside) return;
    const QPointF value = chart->mapToValue(point, readout.firstSeries);
    const QLocale locale = ChartLocale();
    readout.label->setText(FormatAxisValue(value.y(), locale) + readout.unit + FormatAxisValue(value.x(), locale) +
                           " MHz");
}

bool SensitivityCharts::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::MouseMove) {
        const QPointF pos = static_cast<QMouseEvent*>(event)->position();
        if (watched == deltaJyView_->viewport()) DeltaJyChartMouseMove(pos);
        if (watched == rmsView_->viewport()) RMSnoiseChartMouseMove(pos);
    }
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
