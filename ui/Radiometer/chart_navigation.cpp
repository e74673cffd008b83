/*
 * Turns mouse and key events on a chart view into calls to the owner's zoom, pan, reset and
 * readout callbacks, each measured as a fraction of the plot's width. The object filters both the
 * view, for keys, and its viewport, for the mouse. The only state it keeps is the drag: a left
 * press starts one, each move pans by the change in fraction since the last, and a release or a
 * double-click ends it.
 */
#include "chart_navigation.h"

#include <QChart>
#include <QChartView>
#include <QKeyEvent>
#include <QLabel>
#include <QMouseEvent>
#include <QWheelEvent>
#include <algorithm>
#include <cmath>

namespace corvane {

namespace {

constexpr double kZoomStep = 0.8;  // each wheel notch or + shows 80 % of the width
constexpr double kPanStep = 0.1;   // each arrow key moves a tenth of the width

}  // namespace

QString NavigationHelp() {
    return QObject::tr(
        "The value under the pointer shows at the top right. Wheel or + and −: zoom; drag or the arrow keys: "
        "pan; Home or a double-click: back to the whole (the strip follows the run again).");
}

// Parented to the view, so it goes with it. The label is the view's child and lets the mouse
// through, so it never takes the pointer's events from the plot.
ChartNavigation::ChartNavigation(QChartView* view, QChart* chart, Actions actions, const QString& help)
    : QObject(view), view_(view), chart_(chart), actions_(std::move(actions)), label_(new QLabel(view)) {
    label_->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 220); color: black; padding: 2px;"));
    label_->setAttribute(Qt::WA_TransparentForMouseEvents);
    label_->hide();
    // Tracking on both the view and its viewport makes moves arrive with no button held, which the
    // readout needs. StrongFocus lets the view take the keys.
    view_->setMouseTracking(true);
    view_->viewport()->setMouseTracking(true);
    view_->setFocusPolicy(Qt::StrongFocus);
    view_->viewport()->installEventFilter(this);
    view_->installEventFilter(this);
    SetHelp(help);
}

void ChartNavigation::SetHelp(const QString& help) { view_->setToolTip(help + "\n" + NavigationHelp()); }

QString ChartNavigation::Readout() const { return label_->isHidden() ? QString() : label_->text(); }

double ChartNavigation::Across(const QPointF& viewPosition) const {
    const QRectF plot = chart_->plotArea();
    // A view position goes through the scene into chart coordinates and comes back as its fraction
    // across the plot. It is below 0 left of the plot and above 1 right of it, and a plot of no
    // width gives the middle, 0.5.
    const QPointF scene = view_->mapToScene(viewPosition.toPoint());
    const QPointF inChart = chart_->mapFromScene(scene);
    return plot.width() > 0 ? (inChart.x() - plot.left()) / plot.width() : 0.5;
}

void ChartNavigation::PointAt(const QPointF& viewPosition) {
    const QPointF inChart = chart_->mapFromScene(view_->mapToScene(viewPosition.toPoint()));
    // The readout is asked for only inside the plot and only when the chart has series. Otherwise
    // the text is empty and the label hides.
    const QString text = chart_->plotArea().contains(inChart) && chart_->series().size() > 0
                             ? actions_.readout(Across(viewPosition), chart_->mapToValue(inChart).y())
                             : QString();
    label_->setText(text);
    label_->setVisible(!text.isEmpty());
    if (text.isEmpty()) return;
    label_->adjustSize();
    const QRectF plot = chart_->mapRectToScene(chart_->plotArea());
    const QPoint topRight = view_->mapFromScene(plot.topRight());
    // Placed 4 pixels in from the plot's top right corner, but never past the view's left edge.
    label_->move(std::max(0, topRight.x() - label_->width() - 4), topRight.y() + 4);
}

bool ChartNavigation::eventFilter(QObject* watched, QEvent* event) {
    switch (event->type()) {
        case QEvent::MouseMove: {
            if (watched != view_->viewport()) break;
            const auto* e = static_cast<QMouseEvent*>(event);
            if (dragging_) {
                const double now = Across(e->position());
                // Panning by the old fraction less the new moves the range against the drag.
                // Dragging right from 0.3 to 0.4 pans by −0.1, which shows earlier values, as if
                // the plot were pulled along.
                actions_.pan(dragFrom_ - now);
                dragFrom_ = now;
            }
            PointAt(e->position());
            // A move during a drag is consumed; otherwise the view gets it too.
            return dragging_;
        }
        case QEvent::MouseButtonPress: {
            const auto* e = static_cast<QMouseEvent*>(event);
            if (watched != view_->viewport() || e->button() != Qt::LeftButton) break;
            dragging_ = true;
            dragFrom_ = Across(e->position());
            view_->setFocus(Qt::MouseFocusReason);
            return true;
        }
        case QEvent::MouseButtonRelease:
            if (watched != view_->viewport()) break;
            dragging_ = false;
            return true;
        case QEvent::MouseButtonDblClick:
            if (watched != view_->viewport()) break;
            dragging_ = false;
            actions_.reset();
            return true;
        case QEvent::Leave:
            if (watched == view_->viewport()) label_->hide();
            break;
        case QEvent::Wheel: {
            if (watched != view_->viewport()) break;
            const auto* e = static_cast<QWheelEvent*>(event);
            // One notch is 120 units of angle delta, and integer division turns any smaller delta
            // into no notch, which is consumed. Two notches out give 0.8⁻² ≈ 1.56.
            const int notches = e->angleDelta().y() / 120;
            if (notches == 0) return true;
            // Clamped because the pointer may sit over the axes, outside the plot's width.
            actions_.zoom(std::clamp(Across(e->position()), 0.0, 1.0), std::pow(kZoomStep, notches));
            PointAt(e->position());
            return true;
        }
        case QEvent::KeyPress: {
            if (watched != view_) break;
            const auto* e = static_cast<QKeyEvent*>(event);
            switch (e->key()) {
                case Qt::Key_Plus:
                // Keys zoom about the middle of the plot. Equal is taken as Plus.
                case Qt::Key_Equal: actions_.zoom(0.5, kZoomStep); return true;
                case Qt::Key_Minus: actions_.zoom(0.5, 1 / kZoomStep); return true;
                case Qt::Key_Left: actions_.pan(-kPanStep); return true;
                case Qt::Key_Right: actions_.pan(kPanStep); return true;
                case Qt::Key_Home: actions_.reset(); return true;
                default: break;
            }
            break;
        }
        default: break;
    }
    // Events not handled here, and those on the other watched object, go on as usual.
    return QObject::eventFilter(watched, event);
}

}  // namespace corvane
