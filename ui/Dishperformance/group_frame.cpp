// A group box drawn by hand rather than through a style sheet: a style sheet anywhere on the
// window makes every control go through Qt's style-sheet style, a tenth of start-up.
#include "group_frame.h"

#include <QPainter>

namespace corvane {
namespace {

constexpr int kFrameTop = 6;      // the frame's top edge, below the group's top
constexpr int kTitleLeft = 8;     // the title's gap, from the group's left
constexpr int kTitlePadding = 2;  // blank on either side of the title, within the gap
const QColor kFrameColour(0xa0, 0xa0, 0xa0);

}  // namespace

void GroupFrame::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const QFontMetrics metrics(font());
    // Qt's own groups leave a blank's width beside the title and centre it in the gap.
    const int width = metrics.size(Qt::TextShowMnemonic, title() + QLatin1Char(' ')).width();
    const QRect gap(kTitleLeft, 0, width + 2 * kTitlePadding, metrics.height());
    painter.save();
    painter.setClipRegion(QRegion(rect()) - (title().isEmpty() ? QRegion() : QRegion(gap)));
    painter.setPen(kFrameColour);
    painter.drawRect(rect().adjusted(0, kFrameTop, -1, -1));
    painter.restore();
    painter.setPen(palette().color(QPalette::WindowText));
    painter.drawText(gap.adjusted(kTitlePadding, 0, -kTitlePadding, 0), Qt::AlignCenter, title());
}

}  // namespace corvane
