// The Radiometer's two charts: total power against UTC (a minimum and a maximum per pixel
// column, open at every gap) and the newest averaged spectrum against frequency, with the radio
// velocity of the 21 cm line on the top axis. A frequency-switched run's newest reference
// spectrum is drawn in grey channel by channel over the signal's, so that the receiver's passband
// lies on itself and the line stands apart by the offset. Each new spectrum of the signal also
// goes into the waterfall beside it.
#pragma once

#include <QList>
#include <vector>

#include "measure/radiometer_run.h"

class QChart;
class QChartView;
class QDateTimeAxis;
class QLineSeries;
class QValueAxis;

namespace corvane {

class WaterfallView;

class RadiometerCharts {
public:
    RadiometerCharts(QChartView* strip, QChartView* spectrum, WaterfallView* waterfall);

    // span_s: the last seconds to show; 0 for the whole run. Says which charts changed.
    struct Changed {
        bool strip = false, spectrum = false;  // the waterfall changes with the spectrum
    };
    Changed Show(const measure::Snapshot& snapshot, double span_s);
    void Clear();
    // A calibration's kelvin of system temperature per unit of power, shown on a second axis of
    // the strip chart and of the spectrum; 0 takes the axes away.
    void SetKelvinPerPower(double kelvinPerPower);

private:
    bool ShowStrip(const measure::Snapshot& snapshot, double span_s);
    bool ShowSpectrum(const measure::Snapshot& snapshot);
    QLineSeries* StripSeries(int k);

    QChartView* stripView_;
    QChart* strip_;
    QDateTimeAxis* time_;
    QValueAxis* power_;
    QValueAxis* kelvin_;
    double kelvinPerPower_ = 0;
    std::vector<QLineSeries*> segments_;
    QChart* spectrum_;
    QValueAxis* frequency_;
    QValueAxis* velocity_;
    QValueAxis* channelPower_;
    QValueAxis* channelKelvin_;
    QLineSeries* spectrumLine_;
    WaterfallView* waterfall_;
    QLineSeries* referenceLine_;
    const measure::Spectrum* shownSpectrum_ = nullptr;
    const measure::Spectrum* shownReference_ = nullptr;
    std::size_t shownIntegrations_ = 0;
    double shownSpan_ = -1;
    int shownColumns_ = 0;
};

}  // namespace corvane
