// Chart pictures and the PDF report.
#include "exports.h"

#include <QChartView>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSaveFile>
#include <QSvgGenerator>
#include <QTextDocument>

namespace corvane {
namespace {

constexpr int kChartGap = 16;  // pixels between the two charts in a picture

QSize PairSize(const QChartView* left, const QChartView* right) {
    return {left->width() + kChartGap + right->width(), std::max(left->height(), right->height())};
}

// Draws both charts side by side into `target`, keeping their proportions.
void PaintPair(QPainter& painter, const QRectF& target, QChartView* left, QChartView* right) {
    const QSize pair = PairSize(left, right);
    const qreal scale = std::min(target.width() / pair.width(), target.height() / pair.height());
    qreal x = target.left();
    for (QChartView* view : {left, right}) {
        const QRectF place(x, target.top(), view->width() * scale, view->height() * scale);
        view->render(&painter, place, view->viewport()->rect());
        x += (view->width() + kChartGap) * scale;
    }
}

struct Fonts {
    QFont title, heading, body, bold, small;
};

Fonts ReportFonts() {
    Fonts f;
    f.title = QFont(QStringLiteral("Liberation Sans"), 18, QFont::Bold);
    f.heading = QFont(QStringLiteral("Liberation Sans"), 12, QFont::Bold);
    f.body = QFont(QStringLiteral("Liberation Sans"), 9);
    f.bold = QFont(QStringLiteral("Liberation Sans"), 9, QFont::Bold);
    f.small = QFont(QStringLiteral("Liberation Sans"), 8);
    return f;
}

// A table of label, text and unit with a header row; returns the y below it.
qreal DrawTable(QPainter& p, const Fonts& f, qreal x, qreal y, qreal width, const QString& heading,
                const std::vector<TextRow>& rows) {
    p.setFont(f.heading);
    const qreal headingHeight = QFontMetricsF(f.heading, p.device()).height();
    p.setPen(QColor(0, 0, 160));
    p.drawText(QRectF(x, y, width, headingHeight), Qt::AlignLeft | Qt::AlignVCenter, heading);
    p.setPen(Qt::black);
    y += headingHeight * 1.3;

    const qreal row = QFontMetricsF(f.body, p.device()).height() * 1.45;
    const qreal columns[] = {0.62, 0.26, 0.12};
    const auto cells = [&](qreal top, const QStringList& texts, const QFont& font) {
        p.setFont(font);
        qreal left = x;
        for (int i = 0; i < 3; ++i) {
            const qreal w = width * columns[i];
            const int align = (i == 1 ? Qt::AlignRight : Qt::AlignLeft) | Qt::AlignVCenter;
            p.drawText(QRectF(left + row * 0.25, top, w - row * 0.5, row), align, texts[i]);
            left += w;
        }
    };
    p.fillRect(QRectF(x, y, width, row), QColor(220, 226, 240));
    p.setPen(Qt::black);
    cells(y, {"Quantity", "Value", "Unit"}, f.bold);
    y += row;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        if (i % 2 == 1) p.fillRect(QRectF(x, y, width, row), QColor(244, 244, 244));
        p.setPen(Qt::black);
        cells(y,
              {QString::fromStdString(rows[i].label), QString::fromStdString(rows[i].text),
               QString::fromStdString(rows[i].unit)},
              f.body);
        y += row;
    }
    p.setPen(QPen(QColor(160, 160, 160), 0));
    p.drawLine(QPointF(x, y), QPointF(x + width, y));
    return y + row;
}

// A paragraph that wraps within `width`; returns the y below it.
qreal DrawParagraph(QPainter& p, const QFont& font, qreal x, qreal y, qreal width, const QString& text,
                    const QColor& colour = Qt::black) {
    p.setFont(font);
    p.setPen(colour);
    const QRectF bounds =
        p.boundingRect(QRectF(x, y, width, 1e6), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    p.drawText(QRectF(x, y, width, bounds.height()), Qt::TextWordWrap | Qt::AlignLeft | Qt::AlignTop, text);
    return y + bounds.height();
}

}  // namespace

bool WriteAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly)) {
        *error = file.errorString();
        return false;
    }
    if (!write(file)) {
        *error = file.errorString().isEmpty() ? QStringLiteral("writing failed") : file.errorString();
        file.cancelWriting();
        file.commit();  // with the writing cancelled this removes the temporary file and keeps the old one
        return false;
    }
    if (!file.commit()) {
        *error = file.errorString();
        return false;
    }
    return true;
}

QImage ChartsImage(QChartView* left, QChartView* right, qreal scale) {
    const QSize pair = PairSize(left, right);
    QImage image(pair * scale, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::white);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    PaintPair(painter, QRectF(QPointF(0, 0), QSizeF(image.size())), left, right);
    return image;
}

bool WriteChartsSvg(QIODevice* device, QChartView* left, QChartView* right, const QString& title) {
    QSvgGenerator svg;
    svg.setOutputDevice(device);
    svg.setSize(PairSize(left, right));
    svg.setViewBox(QRect(QPoint(0, 0), PairSize(left, right)));
    svg.setTitle(title);
    svg.setDescription(QStringLiteral("The sensitivity charts of Corvane"));
    QPainter painter;
    if (!painter.begin(&svg)) return false;
    painter.fillRect(QRect(QPoint(0, 0), PairSize(left, right)), Qt::white);
    PaintPair(painter, QRectF(QPointF(0, 0), QSizeF(PairSize(left, right))), left, right);
    return painter.end();
}

int WriteReportPdf(QIODevice* device, const ReportContent& c) {
    QPdfWriter writer(device);
    writer.setResolution(300);
    writer.setPageLayout(QPageLayout(QPageSize(QPageSize::A4), QPageLayout::Portrait, QMarginsF(18, 16, 18, 16),
                                     QPageLayout::Millimeter));
    writer.setTitle(QStringLiteral("Corvane report"));
    writer.setCreator(QStringLiteral("Corvane ") + c.version);
    QPainter p;
    if (!p.begin(&writer)) return 0;
    const Fonts f = ReportFonts();
    const QRectF page = QRectF(writer.pageLayout().paintRectPixels(writer.resolution()))
                            .translated(-writer.pageLayout().paintRectPixels(writer.resolution()).topLeft());
    const qreal w = page.width();

    // Page 1: what was set up and what came of it.
    qreal y = DrawParagraph(p, f.title, 0, 0, w, QStringLiteral("Corvane \u2014 receiving system and sensitivity"));
    const QColor heading(0, 0, 160), grey(90, 90, 90);
    const QString subtitle = QStringLiteral("%1   \u00b7   Corvane %2%3")
                                 .arg(QLocale().toString(c.when, QLocale::LongFormat), c.version,
                                      c.fileName.isEmpty() ? QString() : QStringLiteral("   \u00b7   ") + c.fileName);
    y = DrawParagraph(p, f.body, 0, y + 8, w, subtitle, grey);
    p.setPen(QPen(QColor(0, 0, 160), 4));
    p.drawLine(QPointF(0, y + 16), QPointF(w, y + 16));
    y += 48;
    p.setPen(Qt::black);
    if (!c.notes.isEmpty()) {
        y = DrawParagraph(p, f.heading, 0, y, w, QStringLiteral("Notes"), heading);
        y = DrawParagraph(p, f.body, 0, y + 10, w, c.notes) + 40;
    }
    y = DrawTable(p, f, 0, y, w, QStringLiteral("Inputs"), c.inputs);
    DrawTable(p, f, 0, y, w, QStringLiteral("Results"), c.results);

    // Page 2: the charts, then whatever the calculation had to say.
    writer.newPage();
    y = DrawParagraph(p, f.heading, 0, 0, w, QStringLiteral("Sensitivity against bandwidth and integration time"),
                      heading);
    y += 20;
    for (QChartView* view : c.charts) {
        if (!view) continue;
        const qreal h = w * view->height() / view->width();
        view->render(&p, QRectF(0, y, w, h), view->viewport()->rect());
        y += h + 30;
    }
    y = DrawParagraph(p, f.heading, 0, y, w, QStringLiteral("Notices of the last calculation"), heading);
    QString notices = QStringLiteral("None.");
    if (!c.notices.empty()) {
        QStringList lines;
        for (const std::string& n : c.notices) lines << QString::fromStdString(n);
        notices = lines.join('\n');
    }
    DrawParagraph(p, f.body, 0, y + 10, w, notices);
    DrawParagraph(p, f.small, 0, page.height() - 60, w,
                  QStringLiteral("Made with Corvane, a sensitivity calculator for amateur radio astronomy."), grey);
    return p.end() ? 2 : 0;
}

}  // namespace corvane
