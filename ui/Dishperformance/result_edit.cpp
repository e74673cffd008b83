// Result fields: shown from the first digit, an ellipsis where clipped, greyed when out of date.
#include "result_edit.h"

#include <QPainter>
#include <QStyle>
#include <QStyleOptionFrame>

namespace corvane {
namespace {

const QString kEllipsis = QStringLiteral("\u2026");
const QString kOutOfDate = QStringLiteral("Out of date: the last calculation stopped before this field.");

}  // namespace

ResultEdit::ResultEdit(QWidget* parent) : QLineEdit(parent) {
    // A user may type into a result field; what is typed is judged like a result.
    connect(this, &QLineEdit::textChanged, this, [this] { Describe(); });
}

void ResultEdit::ShowResult(const QString& text) {
    setText(text);
    setCursorPosition(0);  // a long number reads from its first digit, never from its end
    SetOutOfDate(false);
    Describe();
}

void ResultEdit::SetOutOfDate(bool outOfDate) {
    if (outOfDate_ == outOfDate) return;
    outOfDate_ = outOfDate;
    QFont f = font();
    f.setStrikeOut(outOfDate);
    setFont(f);
    QPalette p = palette();
    p.setColor(QPalette::Text, outOfDate ? QColor(Qt::gray) : QColor(Qt::black));
    setPalette(p);
    Describe();
}

bool ResultEdit::IsClipped() const {
    QStyleOptionFrame option;
    initStyleOption(&option);
    const QRect contents = style()->subElementRect(QStyle::SE_LineEditContents, &option, this);
    const QMargins margins = textMargins();
    // QLineEdit keeps two pixels free on each side of its text.
    const int room = contents.width() - margins.left() - margins.right() - 4;
    return fontMetrics().horizontalAdvance(text()) > room;
}

void ResultEdit::Describe() {
    if (!hintKept_) {
        hint_ = toolTip();
        hintKept_ = true;
    }
    QStringList parts;
    if (outOfDate_) parts << kOutOfDate;
    if (IsClipped()) parts << QStringLiteral("Full value: %1").arg(text());
    setAccessibleDescription(parts.join(' '));
    QStringList tip;
    if (!hint_.isEmpty()) tip << hint_;
    tip << parts;
    setToolTip(tip.join('\n'));
    update();
}

void ResultEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    Describe();
}

void ResultEdit::paintEvent(QPaintEvent* event) {
    QLineEdit::paintEvent(event);
    if (!IsClipped() || hasFocus()) return;
    // An ellipsis at the right edge says that the number goes on; the tooltip holds it whole.
    QPainter painter(this);
    const int width = fontMetrics().horizontalAdvance(kEllipsis) + 4;
    const QRect mark(rect().right() - width - 2, 3, width, height() - 6);
    painter.fillRect(mark, palette().color(QPalette::Base));
    painter.setPen(palette().color(QPalette::Text));
    painter.drawText(mark, Qt::AlignCenter, kEllipsis);
}

}  // namespace corvane
