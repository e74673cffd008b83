#include "radiometer_charts.h"

#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "chart_views.h"
#include "measure/strip_envelope.h"
#include "planning/hydrogen_line.h"
#include "waterfall_view.h"

namespace corvane {

namespace {

// QDateTimeAxis writes its labels in the computer's own zone; the strip chart is in UTC, so its
// values carry the zone's offset the other way. Asking for the zone's offset reads the zone's
// file each time: a frame asks at the two ends of its range, and point by point only when the
// clocks change in between.
class ShownAsUtc {
public:
    ShownAsUtc(double fromUtc_s, double toUtc_s) : atFrom_(OffsetAt(fromUtc_s)), atTo_(OffsetAt(toUtc_s)) {}
    double operator()(double utc_s) const {
        const double ms = std::round(utc_s * 1000.0);
        return ms - (atFrom_ == atTo_ ? atFrom_ : OffsetAt(utc_s));
    }

private:
    static double OffsetAt(double utc_s) {
        const qint64 ms = static_cast<qint64>(std::llround(utc_s * 1000.0));
        return QDateTime::fromMSecsSinceEpoch(ms).offsetFromUtc() * 1000.0;
    }
    double atFrom_, atTo_;
};

// Round numbers a little beyond [lo, hi], so that the curve never touches the frame.
std::pair<double, double> Padded(double lo, double hi) {
    if (!(hi > lo)) {
        const double pad = std::max(std::abs(lo) * 0.01, 1e-3);
        return {lo - pad, hi + pad};
    }
    const double pad = (hi - lo) * 0.05;
    return {lo - pad, hi + pad};
}

// Live lines are one pixel wide whatever the scaling: such a pen is drawn straight, where a wider
// one is outlined joint by joint, which for a thousand points costs most of a frame.
QPen LivePen(const QColor& colour) {
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    return pen;
}

constexpr int kColumns = 800;  // at most one column per pixel of a wide chart

// A spectrum at the channels' frequencies (MHz); wider spectra than the chart get a minimum and
// a maximum for each pair of columns. Widens [lo, hi] to its values.
QList<QPointF> SpectrumPoints(const std::vector<float>& p, const std::vector<double>& f, double& lo, double& hi) {
    const std::size_t step = std::max<std::size_t>(1, p.size() / kColumns);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(2 * p.size() / step + 2));
    for (std::size_t k = 0; k < p.size() && k < f.size(); k += step) {
        const auto [mn, mx] =
            std::minmax_element(p.begin() + static_cast<std::ptrdiff_t>(k),
                                p.begin() + static_cast<std::ptrdiff_t>(std::min(k + step, p.size())));
        points.append(QPointF(f[k] / 1e6, *mn));
        if (step > 1) points.append(QPointF(f[k] / 1e6, *mx));
        lo = std::min<double>(lo, *mn);
        hi = std::max<double>(hi, *mx);
    }
    return points;
}

}  // namespace

RadiometerCharts::RadiometerCharts(QChartView* strip, QChartView* spectrum, WaterfallView* waterfall)
    : stripView_(strip),
      strip_(new QChart),
      time_(new QDateTimeAxis),
      power_(new QValueAxis),
      kelvin_(new QValueAxis),
      spectrum_(new QChart),
      frequency_(new QValueAxis),
      velocity_(new QValueAxis),
      channelPower_(new QValueAxis),
      channelKelvin_(new QValueAxis),
      spectrumLine_(new QLineSeries),
      waterfall_(waterfall),
      referenceLine_(new QLineSeries) {
    strip_->legend()->hide();
    time_->setFormat("HH:mm:ss");
    time_->setTickCount(6);
    time_->setTitleText(QObject::tr("UTC"));
    power_->setTitleText(QObject::tr("Power (ADC counts, LSB\u00b2)"));
    strip_->addAxis(time_, Qt::AlignBottom);
    strip_->addAxis(power_, Qt::AlignLeft);
    kelvin_->setTitleText(QObject::tr("Tsys (K), as last calibrated"));
    kelvin_->setTickCount(5);
    kelvin_->setVisible(false);
    strip_->addAxis(kelvin_, Qt::AlignRight);
    QObject::connect(power_, &QValueAxis::rangeChanged, kelvin_, [this](double lo, double hi) {
        if (kelvinPerPower_ > 0) kelvin_->setRange(lo * kelvinPerPower_, hi * kelvinPerPower_);
    });
    StripSeries(0);                        // an axis shows its labels only with a series on it
    auto* kelvinLabels = new QLineSeries;  // empty: it only makes the axis show its labels
    strip_->addSeries(kelvinLabels);
    kelvinLabels->attachAxis(time_);
    kelvinLabels->attachAxis(kelvin_);
    InstallChart(strip, strip_);

    spectrum_->legend()->hide();
    frequency_->setTitleText(QObject::tr("Frequency (MHz)"));
    frequency_->setLabelFormat("%.2f");
    frequency_->setTickCount(5);
    velocity_->setTitleText(QObject::tr("v (km/s), radio, topocentric, 21 cm line"));
    velocity_->setLabelFormat("%.0f");
    velocity_->setTickCount(5);
    velocity_->setReverse(true);  // velocity falls as frequency rises
    channelPower_->setTitleText(QObject::tr("LSB\u00b2 per channel"));
    channelPower_->setTickCount(4);
    power_->setTickCount(5);
    spectrum_->addAxis(frequency_, Qt::AlignBottom);
    spectrum_->addAxis(velocity_, Qt::AlignTop);
    spectrum_->addAxis(channelPower_, Qt::AlignLeft);
    spectrum_->addSeries(referenceLine_);
    referenceLine_->attachAxis(frequency_);
    referenceLine_->attachAxis(channelPower_);
    referenceLine_->setPen(LivePen(QColor(150, 150, 150)));
    spectrumLine_->setPen(LivePen(segments_.front()->pen().color()));  // the strip's colour, drawn over the grey
    spectrum_->addSeries(spectrumLine_);
    spectrumLine_->attachAxis(frequency_);
    spectrumLine_->attachAxis(channelPower_);
    channelKelvin_->setTitleText(QObject::tr("K per channel, as last calibrated"));
    channelKelvin_->setTickCount(4);
    channelKelvin_->setVisible(false);
    spectrum_->addAxis(channelKelvin_, Qt::AlignRight);
    auto* channelLabels = new QLineSeries;  // empty: it only makes the axis show its labels
    spectrum_->addSeries(channelLabels);
    channelLabels->attachAxis(frequency_);
    channelLabels->attachAxis(channelKelvin_);
    QObject::connect(channelPower_, &QValueAxis::rangeChanged, channelKelvin_, [this](double lo, double hi) {
        if (kelvinPerPower_ > 0) channelKelvin_->setRange(lo * kelvinPerPower_, hi * kelvinPerPower_);
    });
    InstallChart(spectrum, spectrum_);
    // Live charts of a thousand and more segments: antialiasing would cost most of each frame.
    strip->setRenderHint(QPainter::Antialiasing, false);
    spectrum->setRenderHint(QPainter::Antialiasing, false);
}

QLineSeries* RadiometerCharts::StripSeries(int k) {
    while (static_cast<int>(segments_.size()) <= k) {
        auto* s = new QLineSeries;
        strip_->addSeries(s);
        s->attachAxis(time_);
        s->attachAxis(power_);
        s->setPen(segments_.empty() ? LivePen(s->pen().color()) : segments_.front()->pen());
        segments_.push_back(s);
    }
    return segments_[static_cast<std::size_t>(k)];
}

void RadiometerCharts::SetKelvinPerPower(double kelvinPerPower) {
    kelvinPerPower_ = kelvinPerPower > 0 && std::isfinite(kelvinPerPower) ? kelvinPerPower : 0;
    for (auto [axis, power] : {std::pair{kelvin_, power_}, std::pair{channelKelvin_, channelPower_}}) {
        axis->setVisible(kelvinPerPower_ > 0);
        if (kelvinPerPower_ > 0) axis->setRange(power->min() * kelvinPerPower_, power->max() * kelvinPerPower_);
    }
}

void RadiometerCharts::Clear() {
    for (QLineSeries* s : segments_) s->clear();
    spectrumLine_->clear();
    referenceLine_->clear();
    waterfall_->Clear();
    spectrum_->setTitle(QString());
    shownSpectrum_ = nullptr;
    shownReference_ = nullptr;
    shownIntegrations_ = 0;
    shownSpan_ = -1;
}

RadiometerCharts::Changed RadiometerCharts::Show(const measure::Snapshot& snapshot, double span_s) {
    Changed c;
    c.strip = ShowStrip(snapshot, span_s);
    c.spectrum = ShowSpectrum(snapshot);
    return c;
}

bool RadiometerCharts::ShowStrip(const measure::Snapshot& s, double span_s) {
    const double rate = s.status.sampleRate_Hz;
    // A replay of a recording that does not say when it was made shows the time from its start
    // (as the time of day from midnight).
    const bool utcKnown = std::isfinite(s.status.startUtc_s);
    if (!(rate > 0) || s.history.size == 0 || (!utcKnown && s.status.live)) return false;
    const double start = utcKnown ? s.status.startUtc_s : 0.0;
    // Snapshots come more often than integrations: draw only what is new.
    const std::size_t integrations = s.Integrations();
    // One column per pixel of the plot, not of the whole view with its axes and titles.
    const int plot = static_cast<int>(strip_->plotArea().width());
    const int columns = std::clamp(plot > 0 ? plot : stripView_->width(), 100, kColumns);
    if (integrations == shownIntegrations_ && span_s == shownSpan_ && columns == shownColumns_) return false;
    shownIntegrations_ = integrations;
    shownSpan_ = span_s;
    shownColumns_ = columns;
    time_->setTitleText(utcKnown ? QObject::tr("UTC") : QObject::tr("Time from the recording's start (UTC not known)"));
    const double end = measure::Middle(s.history.At(s.history.size - 1), rate);
    // The chart fills as the run grows, then scrolls once the run is longer than the span.
    const double from = span_s > 0 ? std::max(0.0, end - span_s) : 0.0;
    const double to = std::max(end, from + 1.0);
    const measure::StripSegments segments =
        measure::StripEnvelope(s.history, rate, from, to, static_cast<std::size_t>(columns));
    const ShownAsUtc shown(start + from, start + to);
    double lo = INFINITY, hi = -INFINITY;
    std::vector<QList<QPointF>> lines(segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k) {
        lines[k].reserve(static_cast<qsizetype>(segments[k].size()));
        for (const measure::StripPoint& p : segments[k]) {
            lines[k].append(QPointF(shown(start + p.elapsed_s), p.power));
            lo = std::min(lo, p.power);
            hi = std::max(hi, p.power);
        }
    }
    // A series lays its line out again at every change of its points or its axes' ranges, which
    // for a night's envelope is most of a frame: emptied first, it is laid out once, at the end.
    for (QLineSeries* line : segments_) line->clear();
    time_->setRange(QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(shown(start + from))),
                    QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(shown(start + to))));
    if (std::isfinite(lo)) {
        const auto [a, b] = Padded(lo, hi);
        power_->setRange(a, b);
    }
    for (std::size_t k = 0; k < lines.size(); ++k) StripSeries(static_cast<int>(k))->replace(lines[k]);
    return true;
}

bool RadiometerCharts::ShowSpectrum(const measure::Snapshot& s) {
    if (!s.spectrum || !s.frequencies_Hz) {
        // Before the first spectrum, when it will come rather than an empty chart.
        if (!(s.spectrumEvery_s > 0)) return false;
        const double left = std::max(0.0, std::ceil(s.spectrumEvery_s - s.status.elapsed_s));
        const QString title = QObject::tr("First spectrum in about %1 s").arg(left);
        if (title == spectrum_->title()) return false;
        spectrum_->setTitle(title);
        return true;
    }
    if (s.spectrum.get() == shownSpectrum_ && s.reference.get() == shownReference_) return false;
    const auto& f = *s.frequencies_Hz;
    if (s.spectrum.get() != shownSpectrum_ && !f.empty() && s.status.sampleRate_Hz > 0)
        waterfall_->AddSpectrum(
            s.spectrum->power, f.front(), f.back(),
            s.status.startUtc_s + static_cast<double>(s.spectrum->endIndex) / s.status.sampleRate_Hz);
    shownSpectrum_ = s.spectrum.get();
    shownReference_ = s.reference.get();
    double lo = INFINITY, hi = -INFINITY;
    spectrumLine_->replace(SpectrumPoints(s.spectrum->power, f, lo, hi));
    if (s.reference) {
        referenceLine_->replace(SpectrumPoints(s.reference->power, f, lo, hi));
        spectrum_->setTitle(QObject::tr("Signal, and in grey the reference tuned %1 MHz away, channel by channel")
                                .arg(s.referenceOffset_Hz / 1e6, 0, 'f', 3));
    } else {
        spectrum_->setTitle(QString());
    }
    frequency_->setRange(f.front() / 1e6, f.back() / 1e6);
    // Without a centre the channels are offsets from it, and have no velocities.
    frequency_->setTitleText(s.centreKnown ? QObject::tr("Frequency (MHz)")
                                           : QObject::tr("Offset from the centre (MHz): the centre is not known"));
    velocity_->setVisible(s.centreKnown);
    if (s.centreKnown) velocity_->setRange(hi::RadioVelocity_kms(f.back()), hi::RadioVelocity_kms(f.front()));
    const auto [a, b] = Padded(lo, hi);
    channelPower_->setRange(a, b);
    return true;
}

}  // namespace corvane
