// What a user waits for in the window: one "Calculate" press (an input changed, the button
// clicked, and the event loop run until both charts have painted their new curves; the noise
// figure alternates so that the axes rescale on every press), and opening and saving a setup.
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QEvent>
#include <QPushButton>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <memory>

#include "presenters.h"
#include "tmainform.h"
#include "tmainwindow.h"
#include "ui_mainform.h"

namespace {

struct Silent : corvane::ErrorPresenter, corvane::NoticePresenter {
    void ShowError(const std::string&) override {}
    void ShowNotice(const std::string&) override {}
};

// Counts the paint events that reach the two chart views.
class PaintCounter : public QObject {
public:
    int paints = 0;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint) ++paints;
        return QObject::eventFilter(watched, event);
    }
};

void PressUntilPainted(benchmark::State& state, corvane::TMainForm& form) {
    Ui::TMainForm& ui = form.Form();
    PaintCounter deltaJy, rms;
    ui.DeltaJyChart->viewport()->installEventFilter(&deltaJy);
    ui.RMSnoiseChart->viewport()->installEventFilter(&rms);
    const QString noiseFigures[] = {".5", "3"};
    int press = 0;
    for (auto _ : state) {
        ui.NoiseFigure->setText(noiseFigures[press++ % 2]);
        deltaJy.paints = rms.paints = 0;
        ui.Analyze->click();
        QElapsedTimer limit;
        limit.start();
        while ((deltaJy.paints == 0 || rms.paints == 0) && limit.elapsed() < 5000)
            QApplication::processEvents(QEventLoop::AllEvents);
        if (deltaJy.paints == 0 || rms.paints == 0) state.SkipWithError("the charts did not paint");
    }
    ui.DeltaJyChart->viewport()->removeEventFilter(&deltaJy);
    ui.RMSnoiseChart->viewport()->removeEventFilter(&rms);
}

void OpenAndSave(benchmark::State& state, corvane::TMainWindow& window, const QString& example) {
    QTemporaryDir dir;
    const QString copy = dir.filePath("saved.corvane");
    for (auto _ : state) {
        if (!window.OpenFile(example) || !window.SaveTo(copy)) state.SkipWithError("open or save failed");
    }
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QStandardPaths::setTestModeEnabled(true);  // recent files go to a test folder, not the user's
    QApplication app(argc, argv);
    Silent silent;
    corvane::TMainForm form(corvane::TMainForm::Services{&silent, &silent, [] { return '.'; }, nullptr});
    form.Form().AntennaCombo->setCurrentIndex(0);
    form.Form().SourceCombo->setCurrentIndex(0);
    form.show();
    QApplication::processEvents();
    benchmark::RegisterBenchmark("PressUntilChartsPainted", [&form](benchmark::State& state) {
        PressUntilPainted(state, form);
    })->Unit(benchmark::kMillisecond);
    corvane::TMainWindow window(
        corvane::TMainWindow::Services{{&silent, &silent, [] { return '.'; }, nullptr}, nullptr});
    const QString example = QStringLiteral(CORVANE_EXAMPLES "/reference-3m-station.corvane");
    benchmark::RegisterBenchmark("OpenAndSaveSetup", [&window, &example](benchmark::State& state) {
        OpenAndSave(state, window, example);
    })->Unit(benchmark::kMillisecond);
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
