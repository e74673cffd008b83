// The Radiometer's two charts: total power against UTC (a minimum and a maximum per pixel
// column, open at every gap) and the newest averaged spectrum against frequency, with the radio
// velocity of the 21 cm line on the top axis. A frequency-switched run's newest reference
// spectrum is drawn in grey channel by channel over the signal's, so that the receiver's passband
// lies on itself and the line stands apart by the offset. Each new spectrum of the signal also
// goes into the waterfall beside it.
//
// Both charts read the value under the pointer, zoom and pan; a zoomed strip stays where it was
// put while the run goes on, until a reset has it follow the run again. Their accessible
// descriptions summarise what they show, at most once a second. The spectrum's centre channels,
// where the receiver's DC offset lies, are bridged on the chart only.
#pragma once

#include <QElapsedTimer>
#include <QList>
#include <QString>
#include <optional>
#include <utility>
#include <vector>

#include "measure/radiometer_run.h"

class QCategoryAxis;
class QChart;
class QChartView;
class QLabel;
class QLineSeries;
class QValueAxis;

namespace corvane {

class ChartNavigation;
class WaterfallView;

class RadiometerCharts {
public:
    RadiometerCharts(QChartView* strip, QChartView* spectrum, WaterfallView* waterfall);
    ~RadiometerCharts();

    // span_s: the last seconds to show; 0 for the whole run. Says which charts changed.
    struct Changed {
        bool strip = false, spectrum = false;  // the waterfall changes with the spectrum
    };
    Changed Show(const measure::Snapshot& snapshot, double span_s);
    void Clear();
    // A calibration's kelvin of system temperature per unit of power, shown on a second axis of
    // the strip chart and of the spectrum; 0 takes the axes away.
    void SetKelvinPerPower(double kelvinPerPower);
    // The spectrum's velocities in the LSRK frame, this much above the topocentric ones, for the
    // pointing `toward` names; nothing: topocentric.
    void SetLsrkCorrection(std::optional<double> correction_kms, const QString& toward);

    // The centre channels of the spectrum bridged on the chart (0: none).
    void SetDcMask(int channels);
    int DcMask() const { return dcMask_; }

    // Zooming and panning, as the mouse and the keys do it: `at` is the fraction of the plot's
    // width the zoom is centred on, `factor` what the shown width is multiplied by.
    void ZoomStrip(double at, double factor);
    void PanStrip(double by);
    void ResetStrip();  // follows the run again
    bool StripZoomed() const { return stripZoom_.has_value(); }
    void ZoomSpectrum(double at, double factor);
    void PanSpectrum(double by);
    void ResetSpectrum();

    // What the charts show now: the strip's elapsed seconds of the run, the spectrum's band (MHz),
    // and the snapshot they were drawn from (null before the first).
    std::pair<double, double> StripRange() const { return {axisFrom_, axisTo_}; }
    std::pair<double, double> SpectrumBand() const;
    const measure::Snapshot* Drawn() const { return drawn_ ? &*drawn_ : nullptr; }
    // The readouts at a fraction of each plot's width and a value of its left axis.
    QString StripReadout(double at, double power) const;
    QString SpectrumReadout(double at, double power) const;
    ChartNavigation& StripNavigation() { return *stripNavigation_; }
    ChartNavigation& SpectrumNavigation() { return *spectrumNavigation_; }

private:
    bool ShowStrip(const measure::Snapshot& snapshot, double span_s);
    bool ShowSpectrum(const measure::Snapshot& snapshot);
    void DrawStrip(const measure::Snapshot& snapshot, double from, double to);
    void DrawSpectrum(const measure::Snapshot& snapshot);
    void SetTimeLabels(double from, double to);
    void RedrawStrip();
    void PlaceDcNote();
    QString Kelvin(double power) const;
    QLineSeries* StripSeries(int k);

    QChartView* stripView_;
    QChart* strip_;
    QCategoryAxis* time_;
    QValueAxis* power_;
    QValueAxis* kelvin_;
    double kelvinPerPower_ = 0;
    std::optional<double> lsrk_kms_;  // added to the radio velocities: the LSRK frame
    QString lsrkToward_;
    std::vector<QLineSeries*> segments_;
    QChartView* spectrumView_;
    QChart* spectrum_;
    QValueAxis* frequency_;
    QValueAxis* velocity_;
    QValueAxis* channelPower_;
    QValueAxis* channelKelvin_;
    QLineSeries* spectrumLine_;
    WaterfallView* waterfall_;
    QLineSeries* referenceLine_;
    QLabel* dcNote_;
    ChartNavigation* stripNavigation_;
    ChartNavigation* spectrumNavigation_;
    std::optional<measure::Snapshot> drawn_;
    const measure::Spectrum* shownSpectrum_ = nullptr;
    const measure::Spectrum* shownReference_ = nullptr;
    std::size_t shownIntegrations_ = 0;
    double shownSpan_ = -1;
    int shownColumns_ = 0;
    // The strip's time axis, in elapsed seconds of the run, and the UTC of its start (0 when
    // not known: its times are then from the start).
    double axisFrom_ = 0, axisTo_ = 1, startUtc_ = 0;
    bool utcKnown_ = true;
    std::vector<double> timeTicks_;
    std::optional<std::pair<double, double>> stripZoom_;     // elapsed seconds
    std::optional<std::pair<double, double>> spectrumZoom_;  // MHz
    double bandFrom_ = 0, bandTo_ = 1;                       // the whole band, MHz
    int dcMask_ = 3;
    QElapsedTimer stripTold_, spectrumTold_;  // when the descriptions were last updated
};

}  // namespace corvane
