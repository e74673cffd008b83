// The main window's results as files: both charts as a picture (PNG) or as vector graphics
// (SVG), and a report of the setup, its results and its charts as a PDF.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "atomic_file.h"
#include "files/result_tables.h"

class QChartView;
class QIODevice;

namespace corvane {

// Both charts side by side, as the window shows them, at `scale` times their size on screen.
QImage ChartsImage(QChartView* left, QChartView* right, qreal scale);
// The same picture as SVG; false when the device cannot be written.
bool WriteChartsSvg(QIODevice* device, QChartView* left, QChartView* right, const QString& title);

// A tool window's part of the report: its table (rows of label, value and unit, or a grid
// under a header), what it assumes and warns of, and its charts when the window is open.
struct ReportSection {
    QString heading;
    std::vector<TextRow> rows;
    std::vector<std::string> gridHeader;
    std::vector<std::vector<std::string>> grid;
    QStringList notes;
    std::vector<QChartView*> charts;
    std::vector<qreal> gridFractions;  // of the page's width, column by column; empty: equal
    unsigned gridRightAligned = ~1u;   // a bit for each column of numbers: all but the first
    QString chartCaption = {};         // above each chart, when its page must say what it shows
};

struct ReportContent {
    QString fileName;  // the setup file's name, empty for an unsaved setup
    bool unsavedChanges = false;
    QString outOfDate;  // why the results do not belong to the inputs, empty when they do
    QDateTime when;
    QString version;
    QString notes;
    std::vector<TextRow> inputs;
    std::vector<TextRow> results;
    std::vector<std::string> notices;
    QChartView* charts[2] = {nullptr, nullptr};
    std::vector<ReportSection> tools;  // the System Budget and the Planner, when set up
};

// An A4 report: the setup and its results, then the charts and the notices, on as many pages
// as its texts need; long texts wrap and nothing is left out. Results the last calculation did
// not reach are greyed and marked. Returns the number of pages written, 0 when the device could
// not be written.
int WriteReportPdf(QIODevice* device, const ReportContent& content);

}  // namespace corvane
