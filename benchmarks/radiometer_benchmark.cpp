// The whole program measuring: the main window with the Radiometer open on corvane-sim at
// 2.4 MS/s for a while. Prints the samples lost, the CPU the program used (all its threads) as a
// percentage of one core, and the time of one frame of the window (the newest snapshot taken
// and both charts repainted), median and 95th percentile, the samples counted and the process's
// peak resident memory (KiB).
//
// Usage: radiometer_benchmark <corvane-sim> [seconds, default 120]
#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "presenters.h"
#include "process_usage.h"
#include "tmainwindow.h"
#include "tradiometer.h"
#include "ui_radiometer.h"

namespace {

using corvane::benchmarks::CpuSeconds;
using corvane::benchmarks::PeakResidentKiB;

struct Silent : corvane::ErrorPresenter, corvane::NoticePresenter {
    void ShowError(const std::string&) override {}
    void ShowNotice(const std::string&) override {}
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QStandardPaths::setTestModeEnabled(true);
    if (argc < 2) return 2;
    const double seconds = argc > 2 ? std::atof(argv[2]) : 120.0;
    QProcess sim;
    sim.start(argv[1], {"--port", "0", "--rate", "2400000"});
    if (!sim.waitForReadyRead(5000)) return 1;
    const QString port = QString::fromUtf8(sim.readLine()).trimmed().section(':', -1);

    QTemporaryDir dir;
    const QString setup = dir.filePath("bench.corvane");
    std::ofstream(setup.toStdString()) << R"({"format": "corvane-setup", "version": 1, "fields": {}, "tools": {)"
                                       << R"("radiometer.port": ")" << port.toStdString() << R"(", )"
                                       << R"("radiometer.folder": ")" << dir.filePath("rec").toStdString() << R"(", )"
                                       << R"("radiometer.tau": "0.1", "radiometer.spectrum": "1"}})";
    Silent silent;
    corvane::TMainWindow window(
        corvane::TMainWindow::Services{{&silent, &silent, [] { return '.'; }, nullptr}, nullptr});
    if (!window.OpenFile(setup)) return 1;
    corvane::TRadiometer& radiometer = window.Radiometer();
    radiometer.resize(1200, 860);
    radiometer.show();
    radiometer.StartRun();

    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&] { app.quit(); });
    app.exec();
    const double cpu = (CpuSeconds() - cpu0) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);
    const auto shown = radiometer.Shown();
    std::vector<float> frames = radiometer.FrameTimes();
    radiometer.StopRun();
    sim.terminate();
    sim.waitForFinished(5000);
    std::sort(frames.begin(), frames.end());
    const auto at = [&](double q) {
        return frames.empty() ? 0.0 : frames[static_cast<std::size_t>(q * (frames.size() - 1))];
    };
    std::printf("%llu %.1f %.2f %.2f %llu %ld\n",
                static_cast<unsigned long long>(shown ? shown->status.samplesLost : 0), 100 * cpu, at(0.5), at(0.95),
                static_cast<unsigned long long>(shown ? shown->status.samplesReceived : 0), PeakResidentKiB());
    return 0;
}
