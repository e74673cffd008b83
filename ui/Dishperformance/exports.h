// The main window's results as files: both charts as a picture (PNG) or as vector graphics
// (SVG), and a report of the setup, its results and its charts as a PDF.
#pragma once

#include <QDateTime>
#include <QImage>
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "result_tables.h"

class QChartView;
class QIODevice;

namespace corvane {

// Writes a file through a temporary file in the same folder that replaces the target only
// once `write` has succeeded and everything is flushed; an earlier file stays intact otherwise.
// On failure, `error` says why.
bool WriteAtomically(const QString& path, const std::function<bool(QIODevice&)>& write, QString* error);

// Both charts side by side, as the window shows them, at `scale` times their size on screen.
QImage ChartsImage(QChartView* left, QChartView* right, qreal scale);
// The same picture as SVG; false when the device cannot be written.
bool WriteChartsSvg(QIODevice* device, QChartView* left, QChartView* right, const QString& title);

struct ReportContent {
    QString fileName;  // the setup file's name, empty for an unsaved setup
    QDateTime when;
    QString version;
    QString notes;
    std::vector<TextRow> inputs;
    std::vector<TextRow> results;
    std::vector<std::string> notices;
    QChartView* charts[2] = {nullptr, nullptr};
};

// An A4 report of two pages: the setup and its results, then the charts and the notices.
// Returns the number of pages written, 0 when the device could not be written.
int WriteReportPdf(QIODevice* device, const ReportContent& content);

}  // namespace corvane
