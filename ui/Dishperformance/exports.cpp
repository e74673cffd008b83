// Chart pictures and the PDF report.
#include "exports.h"

#include <QChartView>
#include <QGraphicsLayout>
#include <QGraphicsScene>
#include <QPageLayout>
#include <QPainter>
#include <QPdfWriter>
#include <QSvgGenerator>
#include <QTextLayout>
#include <memory>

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

// The report's face, then faces that hold what it lacks (symbols, music, other scripts), so
// that no character is drawn as a box.
QFont ReportFont(int points, QFont::Weight weight = QFont::Normal) {
    QFont font(QStringLiteral("Liberation Sans"), points, weight);
    font.setFamilies({QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans"), QStringLiteral("Symbola")});
    return font;
}

Fonts ReportFonts() {
    return {ReportFont(18, QFont::Bold), ReportFont(12, QFont::Bold), ReportFont(9), ReportFont(9, QFont::Bold),
            ReportFont(8)};
}

// A text laid out in lines within a width, wrapping at words and, where one word is wider than
// the line, anywhere. Line breaks in the text are kept.
class Wrapped {
public:
    Wrapped(const QString& text, const QFont& font, QPaintDevice* device, qreal width,
            Qt::Alignment align = Qt::AlignLeft) {
        QString lines = text;
        lines.replace(QLatin1Char('\n'), QChar::LineSeparator);
        layout_ = std::make_unique<QTextLayout>(lines, font, device);
        QTextOption option(align);
        option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
        layout_->setTextOption(option);
        layout_->beginLayout();
        qreal y = 0;
        for (QTextLine line = layout_->createLine(); line.isValid(); line = layout_->createLine()) {
            line.setLineWidth(width);
            line.setPosition(QPointF(0, y));
            y += line.height();
        }
        layout_->endLayout();
    }
    int Lines() const { return layout_->lineCount(); }
    qreal Height() const { return Lines() == 0 ? 0 : Bottom(Lines() - 1); }
    qreal Top(int line) const { return layout_->lineAt(line).y(); }
    qreal Bottom(int line) const { return Top(line) + layout_->lineAt(line).height(); }
    // Lines [first, end) drawn with line `first` at (x, y).
    void Draw(QPainter& p, qreal x, qreal y, int first, int end) const {
        for (int i = first; i < end; ++i) layout_->lineAt(i).draw(&p, QPointF(x, y - Top(first)));
    }

private:
    std::unique_ptr<QTextLayout> layout_;
};

// The pages of the report with a place to write on: y runs down the current page, and a new
// page begins, with its footer, where the next thing would not fit.
class Pages {
public:
    Pages(QPdfWriter& writer, QPainter& painter, const Fonts& fonts, QString footer)
        : writer_(writer), p(painter), f(fonts), footer_(std::move(footer)) {
        const QRect paint = writer.pageLayout().paintRectPixels(writer.resolution());
        width = paint.width();
        bottom_ = paint.height() - QFontMetricsF(f.small, &writer).height() * 2.5;
        DrawFooter();
    }
    qreal Room() const { return bottom_ - y; }
    qreal PageHeight() const { return bottom_; }
    void NewPage() {
        writer_.newPage();
        ++count;
        y = 0;
        DrawFooter();
    }
    // Space for `height`, on a new page where this one has too little.
    void Need(qreal height) {
        if (height > Room() && y > 0) NewPage();
    }

    // A paragraph, broken between its lines where a page ends.
    void Paragraph(const QFont& font, const QString& text, const QColor& colour = Qt::black) {
        const Wrapped w(text, font, p.device(), width);
        p.setFont(font);
        p.setPen(colour);
        for (int first = 0; first < w.Lines();) {
            int end = first;
            while (end < w.Lines() && w.Bottom(end) - w.Top(first) <= Room()) ++end;
            if (end == first) {
                NewPage();
                continue;
            }
            w.Draw(p, 0, y, first, end);
            y += w.Bottom(end - 1) - w.Top(first);
            first = end;
        }
    }

    QPdfWriter& writer_;
    QPainter& p;
    const Fonts& f;
    qreal width = 0, y = 0;
    int count = 1;

private:
    void DrawFooter() {
        p.setFont(f.small);
        p.setPen(QColor(90, 90, 90));
        p.drawText(QRectF(0, bottom_, width, writer_.height() - bottom_), Qt::AlignLeft | Qt::AlignBottom, footer_);
        p.drawText(QRectF(0, bottom_, width, writer_.height() - bottom_), Qt::AlignRight | Qt::AlignBottom,
                   QStringLiteral("Page %1").arg(count));
    }
    QString footer_;
    qreal bottom_ = 0;
};

// A grid under a heading, with a header row; a row breaks across pages only when it is taller
// than a page, and the header comes again on each page. Rows out of date are greyed.
struct GridRow {
    QStringList cells;
    bool greyed = false;
};
void DrawGrid(Pages& pg, const QString& heading, const QStringList& headerTexts, const std::vector<GridRow>& rows,
              const std::vector<qreal>& fractions, int rightAligned) {
    QPainter& p = pg.p;
    const qreal pad = QFontMetricsF(pg.f.body, p.device()).height() * 0.25;
    const int n = int(fractions.size());
    std::vector<qreal> widths;
    for (qreal f : fractions) widths.push_back(pg.width * f);
    const auto cellsOf = [&](const QStringList& texts, const QFont& font) {
        std::vector<std::unique_ptr<Wrapped>> cells;
        for (int i = 0; i < n; ++i)
            cells.push_back(std::make_unique<Wrapped>(i < texts.size() ? texts[i] : QString(), font, p.device(),
                                                      widths[std::size_t(i)] - 2 * pad,
                                                      (rightAligned >> i) & 1 ? Qt::AlignRight : Qt::AlignLeft));
        return cells;
    };
    const auto heightOf = [](const std::vector<std::unique_ptr<Wrapped>>& cells) {
        qreal h = 0;
        for (const auto& c : cells) h = std::max(h, c->Height());
        return h;
    };
    const auto header = cellsOf(headerTexts, pg.f.bold);
    const qreal headerHeight = heightOf(header) + 2 * pad;
    const auto drawHeader = [&] {
        p.fillRect(QRectF(0, pg.y, pg.width, headerHeight), QColor(220, 226, 240));
        p.setPen(Qt::black);
        qreal x = 0;
        for (int i = 0; i < n; ++i) {
            header[std::size_t(i)]->Draw(p, x + pad, pg.y + pad, 0, header[std::size_t(i)]->Lines());
            x += widths[std::size_t(i)];
        }
        pg.y += headerHeight;
    };

    const qreal headingHeight = Wrapped(heading, pg.f.heading, p.device(), pg.width).Height();
    pg.Need(headingHeight * 1.3 + 2 * headerHeight);
    pg.Paragraph(pg.f.heading, heading, QColor(0, 0, 160));
    pg.y += headingHeight * 0.3;
    drawHeader();
    for (std::size_t r = 0; r < rows.size(); ++r) {
        const GridRow& row = rows[r];
        const auto cells = cellsOf(row.cells, pg.f.body);
        const qreal height = heightOf(cells) + 2 * pad;
        if (height > pg.Room() && height <= pg.PageHeight() - headerHeight) {
            pg.NewPage();
            drawHeader();
        }
        // Line by line where the row is taller than what is left of the page.
        std::vector<int> next(std::size_t(n), 0);
        while (true) {
            std::vector<int> end = next;
            qreal used = 0;
            for (std::size_t i = 0; i < std::size_t(n); ++i) {
                while (end[i] < cells[i]->Lines() &&
                       cells[i]->Bottom(end[i]) - cells[i]->Top(next[i]) + 2 * pad <= pg.Room())
                    ++end[i];
                if (end[i] > next[i]) used = std::max(used, cells[i]->Bottom(end[i] - 1) - cells[i]->Top(next[i]));
            }
            if (r % 2 == 1) p.fillRect(QRectF(0, pg.y, pg.width, used + 2 * pad), QColor(244, 244, 244));
            p.setPen(row.greyed ? QColor(128, 128, 128) : QColor(Qt::black));
            qreal x = 0;
            bool done = true;
            for (std::size_t i = 0; i < std::size_t(n); ++i) {
                cells[i]->Draw(p, x + pad, pg.y + pad, next[i], end[i]);
                x += widths[i];
                done = done && end[i] == cells[i]->Lines();
            }
            pg.y += used + 2 * pad;
            next = end;
            if (done) break;
            pg.NewPage();
            drawHeader();
        }
    }
    p.setPen(QPen(QColor(160, 160, 160), 0));
    p.drawLine(QPointF(0, pg.y), QPointF(pg.width, pg.y));
    pg.y += headerHeight;
}

// A table of label, text and unit. Blanks around a number are no part of it (the calculation
// skips them too); a result the last calculation did not reach is greyed and marked.
void DrawTable(Pages& pg, const QString& heading, const std::vector<TextRow>& rows) {
    std::vector<GridRow> grid;
    for (const TextRow& row : rows)
        grid.push_back({{QString::fromStdString(row.label),
                         QString::fromStdString(row.text).trimmed() +
                             (row.outOfDate ? QStringLiteral(" (out of date)") : QString()),
                         QString::fromStdString(row.unit)},
                        row.outOfDate});
    DrawGrid(pg, heading, {"Quantity", "Value", "Unit"}, grid, {0.56, 0.30, 0.14}, 0b010);
}

// A chart as its window shows it; one on a page of a window not shown (a tab behind another) is
// laid out for the page first, and put back as it was.
void DrawChart(Pages& pg, QChartView* view, const QString& caption = {}) {
    // The caption stays on the chart's page.
    const auto captioned = [&](qreal h) {
        if (caption.isEmpty()) return pg.Need(h);
        pg.Need(h + QFontMetricsF(pg.f.small, pg.p.device()).height() * 3);
        pg.Paragraph(pg.f.small, caption, QColor(80, 80, 80));
        pg.y += QFontMetricsF(pg.f.small, pg.p.device()).height() * 0.5;
    };
    if (view->isVisible()) {
        const qreal h = pg.width * view->height() / std::max(view->width(), 1);
        captioned(h);
        view->render(&pg.p, QRectF(0, pg.y, pg.width, h), view->viewport()->rect());
        pg.y += h + 30;
        return;
    }
    QChart* chart = view->chart();
    const QRectF was = chart->geometry();
    const QSizeF size(900, 300);
    chart->setGeometry(QRectF(QPointF(0, 0), size));
    chart->layout()->activate();
    const qreal h = pg.width * size.height() / size.width();
    captioned(h);
    view->scene()->render(&pg.p, QRectF(0, pg.y, pg.width, h), QRectF(QPointF(0, 0), size));
    pg.y += h + 30;
    chart->setGeometry(was);
}

// A tool window's pages: its table or grid, its chart and its notes.
void DrawSection(Pages& pg, const ReportSection& section) {
    const QColor heading(0, 0, 160);
    pg.NewPage();
    if (!section.rows.empty()) DrawTable(pg, section.heading, section.rows);
    if (!section.grid.empty()) {
        std::vector<GridRow> grid;
        for (const auto& row : section.grid) {
            GridRow r;
            for (const std::string& cell : row) r.cells << QString::fromStdString(cell);
            grid.push_back(r);
        }
        QStringList header;
        for (const std::string& h : section.gridHeader) header << QString::fromStdString(h);
        std::vector<qreal> fractions = section.gridFractions;
        if (fractions.size() != std::size_t(header.size()))
            fractions.assign(std::size_t(header.size()), 1.0 / qreal(header.size()));
        DrawGrid(pg, section.heading, header, grid, fractions, section.gridRightAligned);
    }
    if (section.rows.empty() && section.grid.empty()) pg.Paragraph(pg.f.heading, section.heading, heading);
    for (QChartView* chart : section.charts) DrawChart(pg, chart, section.chartCaption);
    if (!section.notes.isEmpty()) {
        pg.Need(200);
        pg.Paragraph(pg.f.bold, QStringLiteral("Assumptions and warnings"), heading);
        pg.y += 10;
        pg.Paragraph(pg.f.body, section.notes.join('\n'));
    }
}

}  // namespace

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
    Pages pg(writer, p, f, QStringLiteral("Made with Corvane, a sensitivity calculator for amateur radio astronomy."));
    const QColor heading(0, 0, 160), grey(90, 90, 90), warning(160, 0, 0);

    // What was set up and what came of it.
    pg.Paragraph(f.title, QStringLiteral("Corvane \u2014 receiving system and sensitivity"));
    QString file = c.fileName.isEmpty() ? QStringLiteral("an unsaved setup") : c.fileName;
    if (c.unsavedChanges && !c.fileName.isEmpty()) file += QStringLiteral(" (unsaved changes)");
    pg.y += 8;
    pg.Paragraph(f.body,
                 QStringLiteral("%1   \u00b7   Corvane %2   \u00b7   %3")
                     .arg(QLocale().toString(c.when, QLocale::LongFormat), c.version, file),
                 grey);
    p.setPen(QPen(heading, 4));
    p.drawLine(QPointF(0, pg.y + 16), QPointF(pg.width, pg.y + 16));
    pg.y += 48;
    if (!c.notes.isEmpty()) {
        pg.Need(200);
        pg.Paragraph(f.heading, QStringLiteral("Notes"), heading);
        pg.y += 10;
        pg.Paragraph(f.body, c.notes);
        pg.y += 40;
    }
    DrawTable(pg, QStringLiteral("Inputs"), c.inputs);
    if (!c.outOfDate.isEmpty()) {
        pg.Need(200);
        pg.Paragraph(f.bold,
                     QStringLiteral("The results below do not all belong to the inputs above: %1.").arg(c.outOfDate),
                     warning);
        pg.y += 20;
    }
    DrawTable(pg, QStringLiteral("Results"), c.results);

    // The charts, then whatever the calculation had to say.
    pg.NewPage();
    pg.Paragraph(f.heading, QStringLiteral("Sensitivity against bandwidth and integration time"), heading);
    pg.y += 20;
    for (QChartView* view : c.charts)
        if (view) DrawChart(pg, view);
    pg.Need(200);
    pg.Paragraph(f.heading, QStringLiteral("Notices of the last calculation"), heading);
    pg.y += 10;
    QStringList lines;
    if (!c.outOfDate.isEmpty()) lines << QStringLiteral("Out of date: %1.").arg(c.outOfDate);
    for (const std::string& n : c.notices) lines << QString::fromStdString(n);
    pg.Paragraph(f.body, lines.isEmpty() ? QStringLiteral("None.") : lines.join('\n'));
    for (const ReportSection& section : c.tools) DrawSection(pg, section);
    return p.end() ? pg.count : 0;
}

}  // namespace corvane
