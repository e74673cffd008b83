// A map of the sky round a source, as a rotator's map run gridded it: each cell coloured by its
// value on a scale whose legend stands beside it, the offsets from the source across the
// elevation axis and in elevation on round axes, the fitted beam drawn at half power where the
// fit found the source, the source's own place marked at (0, 0), and the offsets and value under
// the mouse said below. Cells without data are left grey.
#pragma once

#include <QImage>
#include <QString>
#include <QWidget>
#include <optional>

#include "analysis/map_analysis.h"

class QPainter;

namespace corvane {

class MapView : public QWidget {
public:
    explicit MapView(QWidget* parent = nullptr);

    // The map and its fit; unit names the map's values ("LSB²", "K").
    void Show(const analysis::MapResult& map, const QString& unit);
    // No map, and why.
    void ShowEmpty(const QString& why);
    bool HasMap() const { return map_.has_value(); }

    // What the line under the map says of the point under the mouse (or how to get it).
    QString CursorReadout() const { return readout_; }
    // Where a point of the sky (offsets in degrees) is drawn in the widget.
    QPointF PixelOf(double x_deg, double y_deg) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    struct Frame {
        QRectF plot, bar;  // the map, square in degrees, and the colour scale's bar
        QRectF title, readout;
    };
    Frame Layout() const;
    void Describe();
    void ReadAt(QPointF at);
    void PaintAxes(QPainter& p, const Frame& f) const;
    void PaintScale(QPainter& p, const Frame& f) const;
    void PaintFit(QPainter& p, const Frame& f) const;

    std::optional<analysis::MapResult> map_;
    QString unit_;
    QString empty_;
    QImage cells_;              // one pixel a cell, the highest elevation at the top
    double lo_ = 0, hi_ = 1;    // the colour scale's ends: the map's lowest and highest values
    double xlo_ = 0, xhi_ = 1;  // the map's extent in degrees, the cells' outer edges
    double ylo_ = 0, yhi_ = 1;
    QString readout_;
};

}  // namespace corvane
