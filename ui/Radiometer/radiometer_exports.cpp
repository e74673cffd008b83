/*
 * Turns what the Radiometer's charts show into files: CSV text built from a snapshot's kept
 * integrations and spectrum channels, and pictures of a page's charts painted by one routine into
 * either a PNG image or an SVG generator. RadiometerExports puts four entries on the Export
 * button's menu. Each entry asks for a path through the file dialogs (nothing happens without
 * them), then hands a writer to WriteAtomically and reports a failure through the same dialogs.
 * The CSV entries read the snapshot last drawn and the strip's span or the spectrum's band as the
 * charts hold them, so a file has the rows the chart shows.
 */
#include "radiometer_exports.h"

#include <QChartView>
#include <QFileInfo>
#include <QImage>
#include <QMenu>
#include <QPainter>
#include <QPushButton>
#include <QSvgGenerator>
#include <algorithm>
#include <cmath>

#include "analysis/utc_time.h"
#include "atomic_file.h"
#include "dc_mask.h"
#include "files/csv.h"
#include "planning/hydrogen_line.h"
#include "presenters.h"
#include "radiometer_charts.h"
#include "waterfall_view.h"

namespace corvane {

// Rows come in history order. Integrations whose middle lies before from_s are skipped, and the
// loop stops at the first one past to_s, so it depends on the history running forward in time.
std::string StripCsv(const measure::Snapshot& s, double from_s, double to_s) {
    std::string csv = CsvRecord({"utc", "elapsed_s", "power_lsb2"});
    const double rate = s.status.sampleRate_Hz;
    // A rate that is zero, negative or NaN gives the header alone, because each integration's
    // middle is reckoned from the rate.
    if (!(rate > 0)) return csv;
    // A start UTC that is not finite leaves the utc cell empty on every row, while elapsed_s is
    // still filled.
    const bool utcKnown = std::isfinite(s.status.startUtc_s);
    for (std::size_t n = 0; n < s.history.size; ++n) {
        const measure::KeptIntegration& i = s.history.At(n);
        const double middle = measure::Middle(i, rate);
        if (middle < from_s) continue;
        if (middle > to_s) break;
        csv += CsvRecord({utcKnown ? analysis::FormatUtc(s.status.startUtc_s + middle) : std::string(),
                          CsvNumber(middle), CsvNumber(i.power)});
    }
    return csv;
}

std::string SpectrumCsv(const measure::Snapshot& s, double fromMHz, double toMHz, int dcMask) {
    // The first column is named offset_MHz when the centre frequency is not known, so the file
    // says which kind of frequency it holds.
    std::string csv =
        CsvRecord({s.centreKnown ? "frequency_MHz" : "offset_MHz", "velocity_kms", "power_lsb2", "shown_lsb2"});
    // With no spectrum, or no frequencies for it, the file is the header alone.
    if (!s.spectrum || !s.frequencies_Hz) return csv;
    const std::vector<float>& power = s.spectrum->power;
    // The bridged copy is made once over the whole spectrum, so its centre channels match the
    // chart's whatever band is cut out below.
    const std::vector<float> shown = MaskDc(power, dcMask);
    const std::vector<double>& f = *s.frequencies_Hz;
    // Stops at the shorter of the frequency and power lists, so a mismatch in length never reads
    // past either.
    for (std::size_t k = 0; k < f.size() && k < power.size(); ++k) {
        const double mhz = f[k] / 1e6;
        // The 1e-9 MHz slack keeps a channel that lies exactly on a band edge taken from the axis,
        // even when the edge came back a rounding step inside it.
        if (mhz < fromMHz - 1e-9 || mhz > toMHz + 1e-9) continue;
        // The radio velocity is written only when the centre is known, since it is reckoned from
        // the absolute frequency.
        csv += CsvRecord({CsvNumber(mhz), s.centreKnown ? CsvNumber(hi::RadioVelocity_kms(f[k])) : std::string(),
                          CsvNumber(power[k]), CsvNumber(shown[k])});
    }
    return csv;
}

namespace {

// The charts of a page (and the waterfall) drawn where they lie on it; charts as the vectors
// they are made of, the waterfall as its image.
void PaintCharts(QPainter& painter, QWidget* page) {
    // The white fill gives both outputs a plain background; a QImage made from a size and format
    // starts with undefined pixels.
    painter.fillRect(page->rect(), Qt::white);
    // findChildren is recursive, so charts nested in layouts are found; each is drawn at its
    // offset in the page. Widgets that are neither chart views nor the waterfall are left out.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (!w->isVisibleTo(page)) continue;
        const QPoint at = w->mapTo(page, QPoint(0, 0));
        // The cast picks QGraphicsView::render, which draws the chart's scene through the painter
        // as vectors (so SVG keeps lines as paths), from the view's visible viewport into the
        // widget's rectangle on the page.
        if (auto* chart = qobject_cast<QChartView*>(w))
            static_cast<QGraphicsView*>(chart)->render(&painter, QRectF(at, QSizeF(chart->size())),
                                                       chart->viewport()->rect());
        else if (auto* waterfall = dynamic_cast<WaterfallView*>(w))
            waterfall->render(&painter, at, QRegion(), QWidget::DrawChildren);
    }
}

}  // namespace

bool WriteChartsPng(QIODevice& device, QWidget* page) {
    // The image is sized in device pixels so the PNG is as sharp as the screen. Example: an 800 by
    // 600 page at ratio 2 gives a 1600 by 1200 image, and setting the ratio lets the painter keep
    // working in page coordinates.
    const qreal scale = page->devicePixelRatioF();
    QImage image(page->size() * scale, QImage::Format_ARGB32);
    image.setDevicePixelRatio(scale);
    QPainter painter(&image);
    PaintCharts(painter, page);
    // Painting is ended before saving so that every stroke is in the image.
    painter.end();
    return image.save(&device, "PNG");
}

// Size and view box are both the page's, so one SVG unit is one widget pixel and the charts keep
// their places.
bool WriteChartsSvg(QIODevice& device, QWidget* page, const QString& title) {
    QSvgGenerator svg;
    svg.setOutputDevice(&device);
    svg.setSize(page->size());
    svg.setViewBox(page->rect());
    svg.setTitle(title);
    QPainter painter;
    // A generator whose device cannot be started gives false, which Write reports as a failed
    // file.
    if (!painter.begin(&svg)) return false;
    PaintCharts(painter, page);
    return painter.end();
}

RadiometerExports::RadiometerExports(QPushButton* button, const RadiometerCharts& charts,
                                     std::function<QWidget*()> page)
    : button_(button), charts_(charts), page_(std::move(page)) {
    // The menu is owned by the button, and its actions call back into this object through `this`,
    // so the object has to live as long as the button.
    auto* menu = new QMenu(button);
    menu->addAction(QObject::tr("Charts as &PNG picture…"), [this] { ExportPng(); });
    menu->addAction(QObject::tr("Charts as &SVG vector graphics…"), [this] { ExportSvg(); });
    menu->addAction(QObject::tr("S&trip chart's data as CSV…"), [this] { ExportStripCsv(); });
    menu->addAction(QObject::tr("Spectrum's &data as CSV…"), [this] { ExportSpectrumCsv(); });
    button->setMenu(menu);
}

// Returns an empty string whenever nothing should be written: no file dialogs, a cancelled choice,
// or a replacement declined.
QString RadiometerExports::AskPath(const QString& title, const QString& suggested, const QString& filter) {
    if (!files_) return {};
    // The suffix comes from the suggested name, e.g. "radiometer-charts.png" gives ".png".
    const QString suffix = suggested.section('.', -1).prepend('.');
    // The path passes through WithSuffix before the existence check, so the file asked about for
    // replacement is the one that will be written.
    const QString path =
        WithSuffix(QString::fromStdString(files_->SavePath(button_->window(), title.toStdString(),
                                                           suggested.toStdString(), filter.toStdString())),
                   suffix);
    if (path.isEmpty()) return {};
    if (QFileInfo::exists(path) && !files_->AskReplace(button_->window(), QFileInfo(path).fileName().toStdString()))
        return {};
    return path;
}

// WriteAtomically fills `why` on failure; the failure is shown only when file dialogs are set.
void RadiometerExports::Write(const QString& path, const std::function<bool(QIODevice&)>& write) {
    QString why;
    if (!WriteAtomically(path, write, &why) && files_)
        files_->Inform(
            button_->window(),
            QObject::tr("The file \"%1\" could not be written: %2").arg(QFileInfo(path).fileName(), why).toStdString());
}

void RadiometerExports::ExportPng() {
    const QString path = AskPath(QObject::tr("Export Charts"), "radiometer-charts.png", "PNG pictures (*.png)");
    // page_ is called when the file is written, so the page current at that moment is drawn.
    if (!path.isEmpty()) Write(path, [this](QIODevice& d) { return WriteChartsPng(d, page_()); });
}

void RadiometerExports::ExportSvg() {
    const QString path = AskPath(QObject::tr("Export Charts"), "radiometer-charts.svg", "SVG graphics (*.svg)");
    if (!path.isEmpty())
        Write(path, [this](QIODevice& d) { return WriteChartsSvg(d, page_(), QObject::tr("Corvane Radiometer")); });
}

namespace {

bool WriteText(QIODevice& d, const std::string& text) {
    // True only when every byte went in one write call; a short write counts as a failure.
    return d.write(text.data(), static_cast<qint64>(text.size())) == static_cast<qint64>(text.size());
}

}  // namespace

void RadiometerExports::ExportStripCsv() {
    const measure::Snapshot* s = charts_.Drawn();
    // Checked before the path is asked, so the user is not asked for a file when there is nothing
    // to put in it.
    if (!s) {
        if (files_) files_->Inform(button_->window(), QObject::tr("Nothing measured yet to export.").toStdString());
        return;
    }
    const QString path = AskPath(QObject::tr("Export Strip Chart Data"), "radiometer-power.csv", "CSV files (*.csv)");
    // The strip's axis ends in elapsed seconds of the run, the same scale StripCsv filters on.
    const auto [from, to] = charts_.StripRange();
    if (!path.isEmpty()) Write(path, [&](QIODevice& d) { return WriteText(d, StripCsv(*s, from, to)); });
}

void RadiometerExports::ExportSpectrumCsv() {
    const measure::Snapshot* s = charts_.Drawn();
    if (!s || !s->spectrum) {
        if (files_) files_->Inform(button_->window(), QObject::tr("No spectrum yet to export.").toStdString());
        return;
    }
    const QString path = AskPath(QObject::tr("Export Spectrum Data"), "radiometer-spectrum.csv", "CSV files (*.csv)");
    // The band in MHz from the chart, and the chart's current DC mask for the shown column.
    const auto [from, to] = charts_.SpectrumBand();
    if (!path.isEmpty())
        Write(path, [&](QIODevice& d) { return WriteText(d, SpectrumCsv(*s, from, to, charts_.DcMask())); });
}

}  // namespace corvane
