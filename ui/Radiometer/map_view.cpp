/*
 * Paints a gridded map as a false-colour image with degree axes, a colour bar, the fitted beam's
 * half-power ellipse and the source's mark, and reads out the cell under the pointer. Show works
 * out the data range, the image of one pixel per cell and the extent in degrees once. Layout works
 * out the frame again from the widget's size at each paint and pointer move, so PixelOf and ReadAt
 * agree with what is drawn. ShowEmpty forgets the map, after which painting shows only the reason
 * and the pointer reads nothing.
 */
#include "map_view.h"

#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <algorithm>
#include <array>
#include <cmath>

#include "round_ticks.h"

namespace corvane {

namespace {

constexpr int kBarWidth = 16;
const QColor kEmptyCell(0xc8, 0xc8, 0xc8);

// Dark blue through green to yellow, brightness rising steadily (after matplotlib's viridis), as
// the waterfall's: a stronger cell always looks brighter, in colour or in grey.
QRgb Colour(double x) {
    // Linear between six stops. At x = 0.5 the scaled value is 2.5, halfway between the third and
    // fourth stops, which gives (38, 144, 137).
    static constexpr std::array<std::array<int, 3>, 6> kStops{
        {{68, 1, 84}, {65, 68, 135}, {42, 120, 142}, {34, 168, 132}, {122, 209, 81}, {253, 231, 37}}};
    x = std::clamp(x, 0.0, 1.0) * (kStops.size() - 1);
    // The min keeps x = 1 in the last segment instead of one past the end of the stops.
    const auto k = std::min<std::size_t>(static_cast<std::size_t>(x), kStops.size() - 2);
    const double f = x - static_cast<double>(k);
    const auto mix = [&](int c) {
        return static_cast<int>(std::lround(kStops[k][c] + f * (kStops[k + 1][c] - kStops[k][c])));
    };
    return qRgb(mix(0), mix(1), mix(2));
}

// "+0.31", "-0.19": offsets always with their sign.
QString Signed(double v, int decimals) { return QString::asprintf("%+.*f", decimals, v); }

// A tick's label: the scale's decimals, or three figures for values too large or small for them.
QString TickLabel(double v, const RoundScale& s) {
    // Values within a millionth of a step of zero print as 0 rather than as "-0.00".
    if (std::abs(v) < s.step * 1e-6) v = 0;
    const double biggest = std::max(std::abs(s.lo), std::abs(s.hi));
    // More than four decimals, or a range reaching a million, switches to three significant
    // figures.
    if (s.decimals > 4 || biggest >= 1e6) return QString::number(v, 'g', 3);
    return QString::number(v, 'f', s.decimals);
}

// The multiples of the scale's step within [lo, hi].
std::vector<double> TicksWithin(const RoundScale& s, double lo, double hi) {
    std::vector<double> ticks;
    // The small tolerances keep ends that rounding pushes just out. With step 0.5 over [−1.2,
    // 1.2], the ticks are −1, −0.5, 0, 0.5 and 1.
    for (double k = std::ceil(lo / s.step - 1e-9); k * s.step <= hi + s.step * 1e-9; ++k) ticks.push_back(k * s.step);
    return ticks;
}

// A line drawn white over a dark rim, which shows on every colour of the scale.
void RimmedPath(QPainter& p, const QPainterPath& path) {
    p.setBrush(Qt::NoBrush);
    // The wide dark pen first, then the narrow white one over it, leaves a one-pixel dark rim on
    // each side of the line.
    p.setPen(QPen(QColor(0, 0, 0, 200), 4, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
    p.setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap));
    p.drawPath(path);
}

QPainterPath Plus(QPointF at, double r) {
    QPainterPath path;
    path.moveTo(at.x() - r, at.y());
    path.lineTo(at.x() + r, at.y());
    path.moveTo(at.x(), at.y() - r);
    path.lineTo(at.x(), at.y() + r);
    return path;
}

QPainterPath Cross(QPointF at, double r) {
    QPainterPath path;
    path.moveTo(at.x() - r, at.y() - r);
    path.lineTo(at.x() + r, at.y() + r);
    path.moveTo(at.x() - r, at.y() + r);
    path.lineTo(at.x() + r, at.y() - r);
    return path;
}

}  // namespace

MapView::MapView(QWidget* parent) : QWidget(parent) {
    // Tracking brings moves with no button held, which the readout follows.
    setMouseTracking(true);
    setMinimumSize(360, 300);
    setAccessibleName(tr("Map"));
    ShowEmpty(
        tr("No map yet: a run with the rotator set to observe a map is analysed here once it ends, or "
           "when its power recording is analysed."));
}

void MapView::ShowEmpty(const QString& why) {
    map_.reset();
    empty_ = why;
    cells_ = QImage();
    readout_.clear();
    Describe();
    update();
}

void MapView::Show(const analysis::MapResult& map, const QString& unit) {
    map_ = map;
    unit_ = unit;
    const analysis::GriddedMap& g = map_->map;
    lo_ = INFINITY;
    hi_ = -INFINITY;
    // The range takes finite values only, so cells with no data do not count.
    for (const double v : g.value)
        if (std::isfinite(v)) lo_ = std::min(lo_, v), hi_ = std::max(hi_, v);
    // If every finite value is the same, hi becomes lo + 1, so the colour fraction divides by 1
    // and not by 0.
    if (!(hi_ > lo_)) hi_ = lo_ + 1;
    cells_ = QImage(g.grid.nx, g.grid.ny, QImage::Format_RGB32);
    for (int iy = 0; iy < g.grid.ny; ++iy)
        for (int ix = 0; ix < g.grid.nx; ++ix) {
            const double v = g.At(ix, iy);
            // Cell row iy goes to image row ny − 1 − iy because image rows run downward while the
            // map's second axis rises upward.
            cells_.setPixel(ix, g.grid.ny - 1 - iy,
                            std::isfinite(v) ? Colour((v - lo_) / (hi_ - lo_)) : kEmptyCell.rgb());
        }
    // The extent reaches half a step past the outermost cell centres, so each cell is a full step
    // wide. Centres at −1 and +1 with a step of 0.5 give −1.25 to 1.25.
    const double half = g.grid.step_deg / 2;
    xlo_ = g.X(0) - half;
    xhi_ = g.X(g.grid.nx - 1) + half;
    ylo_ = g.Y(0) - half;
    yhi_ = g.Y(g.grid.ny - 1) + half;
    readout_ = tr("Point at the map for the offsets and the value there.");
    Describe();
    update();
}

// Title above; the map, square in degrees, with its elevation axis at the left and its
// cross-elevation axis below; the colour scale at its right; the readout at the bottom.
MapView::Frame MapView::Layout() const {
    const QFontMetricsF fm(font());
    const double line = fm.height();
    Frame f;
    f.title = QRectF(8, 4, width() - 16, line * 1.4);
    f.readout = QRectF(8, height() - line * 1.5, width() - 16, line * 1.4);
    // The left margin holds the rotated axis title and a label as wide as "-10.0". The right one
    // holds the gap, the bar, a label as wide as "-1.23e+03" and the bar's rotated title.
    const double left = 8 + line + 6 + fm.horizontalAdvance(QStringLiteral("-10.0")) + 6;
    const double right = 14 + kBarWidth + 6 + fm.horizontalAdvance(QStringLiteral("-1.23e+03")) + 6 + line + 8;
    const double top = f.title.bottom() + line * 0.6;
    // Below the plot: a line of tick labels and a line for the axis title, 6 pixels each.
    const double bottom = f.readout.top() - (line + 6 + line + 6);
    const double w = std::max(10.0, width() - left - right), h = std::max(10.0, bottom - top);
    // One scale of pixels per degree for both axes, the smaller of the two fits, so the map stays
    // square in degrees and is centred in the room. A 4° × 2° map in 400 × 400 pixels gets 100 px
    // per degree and a 400 × 200 plot.
    const double perDeg = std::min(w / (xhi_ - xlo_), h / (yhi_ - ylo_));
    const double pw = perDeg * (xhi_ - xlo_), ph = perDeg * (yhi_ - ylo_);
    f.plot = QRectF(left + (w - pw) / 2, top + (h - ph) / 2, pw, ph);
    f.bar = QRectF(f.plot.right() + 14, f.plot.top(), kBarWidth, f.plot.height());
    return f;
}

QPointF MapView::PixelOf(double x_deg, double y_deg) const {
    const QRectF plot = Layout().plot;
    // Linear in each axis, with y flipped so higher values sit higher; ReadAt inverts the same
    // mapping.
    return {plot.left() + (x_deg - xlo_) / (xhi_ - xlo_) * plot.width(),
            plot.bottom() - (y_deg - ylo_) / (yhi_ - ylo_) * plot.height()};
}

void MapView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().base());
    p.setPen(palette().text().color());
    if (!map_) {
        p.drawText(rect().adjusted(24, 24, -24, -24), Qt::AlignCenter | Qt::TextWordWrap, empty_);
        return;
    }
    const Frame f = Layout();
    const analysis::MapSourceFit& fit = map_->fit;
    QFont bold = font();
    bold.setBold(true);
    p.setFont(bold);
    p.drawText(f.title, Qt::AlignLeft | Qt::AlignVCenter,
               tr("Map of %1: fitted beam %2\u00b0 \u00d7 %3\u00b0 at %4\u00b0, %5\u00b0 from the source")
                   .arg(QString::fromStdString(map_->target))
                   .arg(fit.fwhmX_deg.value, 0, 'f', 2)
                   .arg(fit.fwhmY_deg.value, 0, 'f', 2)
                   .arg(Signed(fit.x0_deg.value, 2), Signed(fit.y0_deg.value, 2)));
    p.setFont(font());
    p.drawImage(f.plot, cells_);
    p.setPen(palette().text().color());
    p.setBrush(Qt::NoBrush);
    p.drawRect(f.plot);
    PaintAxes(p, f);
    PaintScale(p, f);
    // The fit's marks are clipped to the plot, so an ellipse or a source off the grid does not
    // draw over the axes.
    p.save();
    p.setClipRect(f.plot);
    p.setRenderHint(QPainter::Antialiasing);
    PaintFit(p, f);
    p.restore();
    // The key to the marks at the right of the readout's line, the readout at its left.
    const QFontMetricsF fm(font());
    const QString sourceKey = tr("the source"), beamKey = tr("fitted beam at half power, \u00d7 its peak"),
                  emptyKey = tr("no data");
    // The key's width: its three texts, a 30-pixel swatch and gap before each, and two 16-pixel
    // separators. The readout gets what is left of the line and is elided to fit.
    const double keyWidth = fm.horizontalAdvance(sourceKey) + fm.horizontalAdvance(beamKey) +
                            fm.horizontalAdvance(emptyKey) + 3 * 30 + 2 * 16;
    double x = f.readout.right() - keyWidth;
    const double y = f.readout.center().y();
    p.setRenderHint(QPainter::Antialiasing);
    p.fillRect(QRectF(x, f.readout.top() + 1, 24, f.readout.height() - 2), QColor(68, 1, 84));
    RimmedPath(p, Plus({x + 12, y}, 6));
    p.setPen(palette().text().color());
    p.drawText(QPointF(x + 30, y + fm.ascent() / 2 - 1), sourceKey);
    x += 30 + fm.horizontalAdvance(sourceKey) + 16;
    p.fillRect(QRectF(x, f.readout.top() + 1, 24, f.readout.height() - 2), QColor(68, 1, 84));
    QPainterPath ring;
    ring.addEllipse(QPointF(x + 12, y), 9, 6);
    RimmedPath(p, ring);
    p.setPen(palette().text().color());
    p.drawText(QPointF(x + 30, y + fm.ascent() / 2 - 1), beamKey);
    x += 30 + fm.horizontalAdvance(beamKey) + 16;
    p.fillRect(QRectF(x, f.readout.top() + 1, 24, f.readout.height() - 2), kEmptyCell);
    p.drawText(QPointF(x + 30, y + fm.ascent() / 2 - 1), emptyKey);
    p.setRenderHint(QPainter::Antialiasing, false);
    p.drawText(QRectF(f.readout.left(), f.readout.top(), f.readout.width() - keyWidth - 12, f.readout.height()),
               Qt::AlignLeft | Qt::AlignVCenter, fm.elidedText(readout_, Qt::ElideRight, f.readout.width() - keyWidth));
}

void MapView::PaintAxes(QPainter& p, const Frame& f) const {
    const QFontMetricsF fm(font());
    const double line = fm.height();
    // The same step on both axes, as the map is square in degrees: a tick every 45 pixels or more.
    const int most = std::clamp(int(std::min(f.plot.width(), f.plot.height()) / 45), 3, 11);
    const auto across = RoundValueScale(xlo_, xhi_, most), up = RoundValueScale(ylo_, yhi_, most);
    double labelsLeft = f.plot.left();
    for (const double v : TicksWithin(across, xlo_, xhi_)) {
        const double x = PixelOf(v, 0).x();
        p.drawLine(QPointF(x, f.plot.bottom()), QPointF(x, f.plot.bottom() + 5));
        p.drawText(QRectF(x - 40, f.plot.bottom() + 6, 80, line), Qt::AlignHCenter | Qt::AlignTop,
                   TickLabel(v, across));
    }
    for (const double v : TicksWithin(up, ylo_, yhi_)) {
        const double y = PixelOf(0, v).y();
        p.drawLine(QPointF(f.plot.left() - 5, y), QPointF(f.plot.left(), y));
        const QString label = TickLabel(v, up);
        p.drawText(QRectF(f.plot.left() - 86, y - line / 2, 80, line), Qt::AlignRight | Qt::AlignVCenter, label);
        labelsLeft = std::min(labelsLeft, f.plot.left() - 6 - fm.horizontalAdvance(label));
    }
    // Both titles follow the map's frame; any frame other than "RA/Dec" or "l/b" is read as az/el
    // offsets.
    const QString xTitle = map_ && map_->frame == "RA/Dec" ? tr("Offset in RA on the sky, east to the right (deg)")
                           : map_ && map_->frame == "l/b"
                               ? tr("Galactic longitude less the centre's (deg)")
                               : tr("Offset across the elevation axis, \u0394az cos el (deg)");
    p.drawText(QRectF(f.plot.left() - 100, f.plot.bottom() + 6 + line + 2, f.plot.width() + 200, line),
               Qt::AlignHCenter | Qt::AlignTop, xTitle);
    p.save();
    // The rotated title sits just left of the widest elevation label, but never left of the
    // widget's edge.
    p.translate(std::max(0.0, labelsLeft - 6 - line), f.plot.center().y());
    p.rotate(-90);
    p.drawText(QRectF(-f.plot.height() / 2 - 100, 0, f.plot.height() + 200, line), Qt::AlignHCenter | Qt::AlignTop,
               map_ && map_->frame == "RA/Dec" ? tr("Offset in Dec (deg)")
               : map_ && map_->frame == "l/b"  ? tr("Galactic latitude less the centre's (deg)")
                                               : tr("Offset in elevation (deg)"));
    p.restore();
}

void MapView::PaintScale(QPainter& p, const Frame& f) const {
    const QFontMetricsF fm(font());
    const double line = fm.height();
    const QRectF& bar = f.bar;
    for (int y = 0; y < int(bar.height()); ++y) {
        // The top row is colour 1 and the bottom row 0, so the bar's top matches the highest
        // value, hi_.
        p.setPen(QColor(Colour(1.0 - y / std::max(1.0, bar.height() - 1))));
        p.drawLine(QPointF(bar.left(), bar.top() + y), QPointF(bar.right(), bar.top() + y));
    }
    p.setPen(palette().text().color());
    p.drawRect(bar);
    // One tick per 40 pixels of the bar's height, between 3 and 9.
    const auto scale = RoundValueScale(lo_, hi_, std::clamp(int(bar.height() / 40), 3, 9));
    double labelsRight = bar.right();
    for (const double v : TicksWithin(scale, lo_, hi_)) {
        const double y = bar.bottom() - (v - lo_) / (hi_ - lo_) * bar.height();
        p.drawLine(QPointF(bar.right(), y), QPointF(bar.right() + 4, y));
        const QString label = TickLabel(v, scale);
        p.drawText(QRectF(bar.right() + 6, y - line / 2, 200, line), Qt::AlignLeft | Qt::AlignVCenter, label);
        labelsRight = std::max(labelsRight, bar.right() + 6 + fm.horizontalAdvance(label));
    }
    p.save();
    p.translate(labelsRight + 6, bar.center().y());
    // Turned the other way from the left axis title, so it reads downward beside the labels.
    p.rotate(90);
    p.drawText(QRectF(-bar.height() / 2 - 100, -line, bar.height() + 200, line), Qt::AlignHCenter | Qt::AlignBottom,
               tr("Power (%1)").arg(unit_));
    p.restore();
}

void MapView::PaintFit(QPainter& p, const Frame&) const {
    const analysis::MapSourceFit& fit = map_->fit;
    const QPointF centre = PixelOf(fit.x0_deg.value, fit.y0_deg.value);
    const QPointF corner =
        PixelOf(fit.x0_deg.value + fit.fwhmX_deg.value / 2, fit.y0_deg.value + fit.fwhmY_deg.value / 2);
    QPainterPath beam;
    // The radii are half the fitted FWHM on each axis, measured in pixels from the fitted centre.
    beam.addEllipse(centre, std::abs(corner.x() - centre.x()), std::abs(corner.y() - centre.y()));
    RimmedPath(p, beam);
    RimmedPath(p, Cross(centre, 4));
    // The plus marks offset (0, 0), the source; the smaller cross marks the fitted centre.
    RimmedPath(p, Plus(PixelOf(0, 0), 8));
}

void MapView::mouseMoveEvent(QMouseEvent* event) {
    ReadAt(event->position());
    QWidget::mouseMoveEvent(event);
}

void MapView::leaveEvent(QEvent* event) {
    // Leaving puts back the prompt. With no map there is no readout to replace.
    if (map_) readout_ = tr("Point at the map for the offsets and the value there.");
    update();
    QWidget::leaveEvent(event);
}

void MapView::ReadAt(QPointF at) {
    if (!map_) return;
    const QRectF plot = Layout().plot;
    if (!plot.contains(at)) {
        readout_ = tr("Point at the map for the offsets and the value there.");
    } else {
        // The inverse of PixelOf, from a pixel back to degrees.
        const double x = xlo_ + (at.x() - plot.left()) / plot.width() * (xhi_ - xlo_);
        const double y = ylo_ + (plot.bottom() - at.y()) / plot.height() * (yhi_ - ylo_);
        const analysis::GriddedMap& g = map_->map;
        // Whole steps from the low edge give the cell. The clamp puts a point on the far edge,
        // where the count would be nx, into the last cell.
        const int ix = std::clamp(int(std::floor((x - xlo_) / g.grid.step_deg)), 0, g.grid.nx - 1);
        const int iy = std::clamp(int(std::floor((y - ylo_) / g.grid.step_deg)), 0, g.grid.ny - 1);
        const double v = g.At(ix, iy);
        const QString value = std::isfinite(v) ? tr("%1 %2").arg(v, 0, 'g', 5).arg(unit_) : tr("no data in this cell");
        // Only the az/el frame is read as across and in elevation; other frames name themselves
        // and read as offsets from the centre.
        readout_ = map_->frame == "az/el"
                       ? tr("%1\u00b0 across, %2\u00b0 in elevation: %3").arg(Signed(x, 2), Signed(y, 2), value)
                       : tr("%1\u00b0, %2\u00b0 from the centre (%3): %4")
                             .arg(Signed(x, 2), Signed(y, 2), QString::fromStdString(map_->frame), value);
    }
    update();
}

void MapView::Describe() {
    // With no map the description is the reason given to ShowEmpty.
    if (!map_) return setAccessibleDescription(empty_);
    const analysis::GriddedMap& g = map_->map;
    const analysis::MapSourceFit& fit = map_->fit;
    // An offset with its sign and error, such as "+0.31 ± 0.02".
    const auto pm = [](const analysis::Measured& m) {
        return tr("%1 \u00b1 %2").arg(Signed(m.value, 2)).arg(m.error, 0, 'g', 2);
    };
    setAccessibleDescription(
        tr("Map of %1 round the source, coloured by power from %2 (dark) to %3 %4 (bright): offsets %5 to %6 deg "
           "across the elevation axis and %7 to %8 deg in elevation, %9 by %10 cells of %11 deg. Fitted beam: peak "
           "%12 %4 at %13 deg across and %14 deg in elevation from the source, FWHM %15 by %16 deg.")
            .arg(QString::fromStdString(map_->target))
            .arg(lo_, 0, 'g', 4)
            .arg(hi_, 0, 'g', 4)
            .arg(unit_)
            .arg(xlo_, 0, 'f', 2)
            .arg(xhi_, 0, 'f', 2)
            .arg(ylo_, 0, 'f', 2)
            .arg(yhi_, 0, 'f', 2)
            .arg(g.grid.nx)
            .arg(g.grid.ny)
            .arg(g.grid.step_deg, 0, 'g', 3)
            .arg(tr("%1 \u00b1 %2").arg(fit.peak.value, 0, 'g', 4).arg(fit.peak.error, 0, 'g', 2))
            .arg(pm(fit.x0_deg), pm(fit.y0_deg))
            .arg(tr("%1 \u00b1 %2").arg(fit.fwhmX_deg.value, 0, 'f', 2).arg(fit.fwhmX_deg.error, 0, 'g', 2),
                 tr("%1 \u00b1 %2").arg(fit.fwhmY_deg.value, 0, 'f', 2).arg(fit.fwhmY_deg.error, 0, 'g', 2)));
}

}  // namespace corvane
