// The Radiometer's charts and data as files: the charts of the page shown (live or analysis) as
// a PNG picture or SVG vector graphics, the strip's integrations in the span shown and the
// spectrum's channels in the band shown as CSV. Files are written whole or not at all; a file
// that exists is replaced only when the user says so.
#pragma once

#include <QString>
#include <functional>
#include <string>
#include <utility>

#include "measure/radiometer_run.h"

class QIODevice;
class QPushButton;
class QWidget;

namespace corvane {

class FileDialogs;
class RadiometerCharts;

// Rows of UTC (ISO 8601; empty when not known), elapsed seconds and power for every integration
// whose middle lies in [from_s, to_s] of the run.
std::string StripCsv(const measure::Snapshot& snapshot, double from_s, double to_s);
// Rows of frequency, radio velocity (empty when the centre is not known), power as measured and
// as shown (with `dcMask` centre channels bridged) for every channel in [fromMHz, toMHz].
std::string SpectrumCsv(const measure::Snapshot& snapshot, double fromMHz, double toMHz, int dcMask);
// The charts (and the waterfall) of `page` where they lie on it, as a picture or as SVG.
bool WriteChartsPng(QIODevice& device, QWidget* page);
bool WriteChartsSvg(QIODevice& device, QWidget* page, const QString& title);

// The Export button's menu: charts as PNG or SVG, the strip's or the spectrum's data as CSV. The
// file chooser comes from `files` (nothing is exported without one); `page` gives the page of
// charts to draw.
class RadiometerExports {
public:
    RadiometerExports(QPushButton* button, const RadiometerCharts& charts, std::function<QWidget*()> page);
    void SetFileDialogs(FileDialogs* files) { files_ = files; }
    // What each menu entry does, for the keyboard and for tests.
    void ExportPng();
    void ExportSvg();
    void ExportStripCsv();
    void ExportSpectrumCsv();

private:
    QString AskPath(const QString& title, const QString& suggested, const QString& filter);
    void Write(const QString& path, const std::function<bool(QIODevice&)>& write);

    QPushButton* button_;
    const RadiometerCharts& charts_;
    std::function<QWidget*()> page_;
    FileDialogs* files_ = nullptr;
};

}  // namespace corvane
