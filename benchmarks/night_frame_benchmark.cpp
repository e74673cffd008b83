// The Radiometer's charts after a night. The history a run of `hours` at tau 0.1 s and 2.4 MS/s
// would hold is appended through the run's own history (the path every live integration takes),
// then `seconds` more pass at a live run's pace: ten integrations and one 4096-channel spectrum a
// second, a picture twenty times a second. Each frame is timed as the window times it: the
// newest picture taken (the history's view, as the run publishes it) and both charts drawn,
// the strip chart over the whole run, the hardest of its spans, and the waterfall.
//
// Prints the frame's median and 95th percentile (ms), the CPU of the live part as a percentage
// of one core, and the process's peak resident memory (KiB).
//
// Usage: night_frame_benchmark <hours of history> [seconds, default 60]
#include <QApplication>
#include <QChartView>
#include <QElapsedTimer>
#include <QTimer>
#include <QVBoxLayout>
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "measure/power_history.h"
#include "measure/welch_average.h"
#include "process_usage.h"
#include "radiometer_charts.h"
#include "waterfall_view.h"

namespace {

using corvane::benchmarks::CpuSeconds;
using corvane::benchmarks::PeakResidentKiB;

using namespace corvane;

constexpr double kRate_Hz = 2.4e6;
constexpr std::uint64_t kPerIntegration = 240000;  // 0.1 s

// A receiver's night: a slow drift, noise, a source passing every hour, and a gap of a few
// seconds every three hours.
class Night {
public:
    measure::Integration Next() {
        measure::Integration i;
        const std::uint64_t k = count_++;
        if (k > 0 && k % 108000 == 0) {
            i.lostBefore = 5 * kPerIntegration;
            index_ += i.lostBefore;
        }
        const double hour = static_cast<double>(k) / 36000.0;
        const double u = (hour - std::floor(hour) - 0.5) * 30;
        i.firstIndex = index_;
        i.samples = kPerIntegration;
        i.power = 1000 * (1 + 0.02 * std::sin(hour) + 0.3 * std::exp(-u * u) + 0.003 * noise_(random_));
        i.adcRms = std::sqrt(i.power / 2);
        index_ += kPerIntegration;
        return i;
    }

private:
    std::uint64_t count_ = 0, index_ = 0;
    std::mt19937 random_{5};
    std::normal_distribution<double> noise_{0, 1};
};

std::shared_ptr<const measure::Spectrum> SpectrumAt(std::uint64_t k, std::mt19937& random) {
    auto s = std::make_shared<measure::Spectrum>();
    std::normal_distribution<float> noise(0, 1);
    s->power.resize(4096);
    for (float& p : s->power) p = 250 + noise(random);
    s->firstIndex = k * 2400000;
    s->endIndex = s->firstIndex + 2400000;
    s->frames = 1;
    return s;
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 2) return 2;
    const double hours = std::atof(argv[1]);
    const double seconds = argc > 2 ? std::atof(argv[2]) : 60.0;

    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* stripView = new QChartView;
    auto* spectrumView = new QChartView;
    auto* waterfall = new WaterfallView;
    auto* spectrumRow = new QHBoxLayout;
    layout->addWidget(stripView);
    layout->addLayout(spectrumRow);
    spectrumRow->addWidget(spectrumView, 3);
    spectrumRow->addWidget(waterfall, 2);
    window.resize(960, 860);  // the charts' part of the Radiometer's window
    window.show();
    RadiometerCharts charts(stripView, spectrumView, waterfall);

    Night night;
    measure::PowerHistory history;
    for (auto n = static_cast<std::uint64_t>(hours * 36000); n > 0; --n) history.Append(night.Next());
    std::mt19937 random(9);
    measure::Snapshot picture;
    picture.status.sampleRate_Hz = kRate_Hz;
    picture.status.startUtc_s = 1.8e9;
    picture.frequencies_Hz =
        std::make_shared<const std::vector<double>>(measure::ChannelFrequencies_Hz(4096, 1420.4e6, kRate_Hz));
    std::uint64_t spectra = 0;
    picture.spectrum = SpectrumAt(spectra++, random);

    QTimer integrations, spectrum, frames;
    QObject::connect(&integrations, &QTimer::timeout, [&] { history.Append(night.Next()); });
    QObject::connect(&spectrum, &QTimer::timeout, [&] { picture.spectrum = SpectrumAt(spectra++, random); });
    std::vector<double> frame_ms;
    QObject::connect(&frames, &QTimer::timeout, [&] {
        QElapsedTimer frame;
        frame.start();
        auto s = std::make_shared<measure::Snapshot>(picture);
        s->history = history.View();
        const auto changed = charts.Show(*s, 0);
        if (changed.strip) stripView->viewport()->repaint();
        if (changed.spectrum) {
            spectrumView->viewport()->repaint();
            waterfall->repaint();
        }
        if (changed.strip || changed.spectrum) frame_ms.push_back(static_cast<double>(frame.nsecsElapsed()) / 1e6);
    });
    integrations.start(100);
    spectrum.start(1000);
    frames.start(50);
    const double cpu0 = CpuSeconds();
    QElapsedTimer wall;
    wall.start();
    QTimer::singleShot(static_cast<int>(seconds * 1000), [&] { app.quit(); });
    app.exec();
    const double cpu = (CpuSeconds() - cpu0) / (static_cast<double>(wall.nsecsElapsed()) / 1e9);

    std::sort(frame_ms.begin(), frame_ms.end());
    const auto at = [&](double q) {
        return frame_ms.empty() ? 0.0
                                : frame_ms[static_cast<std::size_t>(q * static_cast<double>(frame_ms.size() - 1))];
    };
    std::printf("%.2f %.2f %.1f %ld\n", at(0.5), at(0.95), 100 * cpu, PeakResidentKiB());
    return 0;
}
