#include "radiometer_charts.h"

#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QDateTime>
#include <QLabel>
#include <QLineSeries>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "axis_titles.h"
#include "chart_navigation.h"
#include "chart_views.h"
#include "dc_mask.h"
#include "measure/strip_envelope.h"
#include "planning/hydrogen_line.h"
#include "planning/lsr_frame.h"
#include "round_axis.h"
#include "round_ticks.h"
#include "waterfall_view.h"

namespace corvane {

namespace {

// Live lines are one pixel wide whatever the scaling: such a pen is drawn straight, where a wider
// one is outlined joint by joint, which for a thousand points costs most of a frame.
QPen LivePen(const QColor& colour) {
    QPen pen(colour, 1);
    pen.setCosmetic(true);
    return pen;
}

constexpr int kColumns = 800;  // at most one column per pixel of a wide chart
constexpr qint64 kTellEvery_ms = 1000;

// A spectrum's channels [first, end) at their frequencies (MHz); more channels than the chart
// has columns get a minimum and a maximum for each group of them. Widens [lo, hi] to its values.
QList<QPointF> SpectrumPoints(const std::vector<float>& p, const std::vector<double>& f, std::size_t first,
                              std::size_t end, double& lo, double& hi) {
    end = std::min({end, p.size(), f.size()});
    const std::size_t step = std::max<std::size_t>(1, (end - std::min(first, end)) / kColumns);
    QList<QPointF> points;
    points.reserve(static_cast<qsizetype>(2 * (end - std::min(first, end)) / step + 2));
    for (std::size_t k = first; k < end; k += step) {
        const auto [mn, mx] = std::minmax_element(p.begin() + static_cast<std::ptrdiff_t>(k),
                                                  p.begin() + static_cast<std::ptrdiff_t>(std::min(k + step, end)));
        points.append(QPointF(f[k] / 1e6, *mn));
        if (step > 1) points.append(QPointF(f[k] / 1e6, *mx));
        lo = std::min<double>(lo, *mn);
        hi = std::max<double>(hi, *mx);
    }
    return points;
}

// A figure to four or five significant digits, as a reader takes it in at a glance.
QString Figure(double v) { return QString::number(v, 'g', std::abs(v) >= 1e4 ? 6 : 4); }

// A zoom of [from, to] by `factor` about the fraction `at` of its width, no narrower than `least`.
std::pair<double, double> Zoomed(double from, double to, double at, double factor, double least) {
    const double pivot = from + (to - from) * at;
    double a = pivot - (pivot - from) * factor, b = pivot + (to - pivot) * factor;
    if (b - a < least) {
        a = pivot - least * at;
        b = a + least;
    }
    return {a, b};
}

// The summary a screen reader gives of a chart's values.
QString Summary(const QString& what, double last, double lo, double hi, const QString& unit, const QString& over) {
    return QObject::tr("%1: last %2 %3, min %4, max %5, range %6 %7")
        .arg(what, Figure(last), unit, Figure(lo), Figure(hi), Figure(hi - lo), over);
}

}  // namespace

RadiometerCharts::RadiometerCharts(QChartView* strip, QChartView* spectrum, WaterfallView* waterfall)
    : stripView_(strip),
      strip_(new QChart),
      time_(new QCategoryAxis),
      power_(new QValueAxis),
      kelvin_(new QValueAxis),
      spectrumView_(spectrum),
      spectrum_(new QChart),
      frequency_(new QValueAxis),
      velocity_(new QValueAxis),
      channelPower_(new QValueAxis),
      channelKelvin_(new QValueAxis),
      spectrumLine_(new QLineSeries),
      waterfall_(waterfall),
      referenceLine_(new QLineSeries),
      dcNote_(new QLabel(spectrum)) {
    strip_->legend()->hide();
    // Labels at round times of day, wherever the range starts: a category axis puts each label
    // at its own value, where a date-time axis spreads a count of them evenly over its range.
    time_->setLabelsPosition(QCategoryAxis::AxisLabelsPositionOnValue);
    time_->setTitleText(QObject::tr("Time (UTC)"));
    SetAxisTitles(
        strip_, power_,
        {QObject::tr("Power (ADC counts, LSB\u00b2)"), QObject::tr("Power (LSB\u00b2)"), QObject::tr("LSB\u00b2")});
    strip_->addAxis(time_, Qt::AlignBottom);
    strip_->addAxis(power_, Qt::AlignLeft);
    SetAxisTitles(strip_, kelvin_, {QObject::tr("Tsys (K), as last calibrated"), QObject::tr("Tsys (K)")});
    kelvin_->setGridLineVisible(false);
    kelvin_->setVisible(false);
    strip_->addAxis(kelvin_, Qt::AlignRight);
    power_->setRange(0, 1);
    SetRoundTicks(power_);
    // Until the first integration: one blank label, without which the axis lays its title out
    // at the chart's top.
    time_->append(QStringLiteral(" "), 1);
    time_->setRange(0, 1);
    QObject::connect(power_, &QValueAxis::rangeChanged, kelvin_, [this](double lo, double hi) {
        if (kelvinPerPower_ <= 0) return;
        kelvin_->setRange(lo * kelvinPerPower_, hi * kelvinPerPower_);
        SetRoundTicks(kelvin_);
    });
    StripSeries(0);                        // an axis shows its labels only with a series on it
    auto* kelvinLabels = new QLineSeries;  // empty: it only makes the axis show its labels
    strip_->addSeries(kelvinLabels);
    kelvinLabels->attachAxis(time_);
    kelvinLabels->attachAxis(kelvin_);
    KeepTicksReadable(strip_);
    KeepTitlesWhole(strip_);
    InstallChart(strip, strip_);

    spectrum_->legend()->hide();
    frequency_->setTitleText(QObject::tr("Frequency (MHz)"));
    SetAxisTitles(spectrum_, velocity_,
                  {QObject::tr("v (km/s), radio, topocentric, 21 cm line"), QObject::tr("v (km/s), radio")});
    velocity_->setGridLineVisible(false);
    velocity_->setReverse(true);  // velocity falls as frequency rises
    SetAxisTitles(spectrum_, channelPower_,
                  {QObject::tr("Power per channel (LSB\u00b2)"), QObject::tr("Power (LSB\u00b2/channel)"),
                   QObject::tr("LSB\u00b2/channel")});
    channelPower_->setRange(0, 1);
    SetRoundTicks(channelPower_);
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
    SetAxisTitles(spectrum_, channelKelvin_,
                  {QObject::tr("Tsys per channel (K), as last calibrated"), QObject::tr("Tsys (K/channel)"),
                   QObject::tr("K/channel")});
    channelKelvin_->setGridLineVisible(false);
    channelKelvin_->setVisible(false);
    spectrum_->addAxis(channelKelvin_, Qt::AlignRight);
    auto* channelLabels = new QLineSeries;  // empty: it only makes the axis show its labels
    spectrum_->addSeries(channelLabels);
    channelLabels->attachAxis(frequency_);
    channelLabels->attachAxis(channelKelvin_);
    QObject::connect(channelPower_, &QValueAxis::rangeChanged, channelKelvin_, [this](double lo, double hi) {
        if (kelvinPerPower_ <= 0) return;
        channelKelvin_->setRange(lo * kelvinPerPower_, hi * kelvinPerPower_);
        SetRoundTicks(channelKelvin_);
    });
    KeepTicksReadable(spectrum_);
    KeepTitlesWhole(spectrum_);
    InstallChart(spectrum, spectrum_);
    // Live charts of a thousand and more segments: antialiasing would cost most of each frame.
    strip->setRenderHint(QPainter::Antialiasing, false);
    spectrum->setRenderHint(QPainter::Antialiasing, false);

    stripNavigation_ = new ChartNavigation(
        strip, strip_,
        {[this](double at, double factor) { ZoomStrip(at, factor); }, [this](double by) { PanStrip(by); },
         [this] { ResetStrip(); },
         [this](double at, double power) {
             return drawn_ && drawn_->history.size > 0 ? StripReadout(at, power) : QString();
         }},
        QObject::tr("Total power of each integration against UTC: the least and the greatest of each pixel column, "
                    "open at every gap."));
    spectrumNavigation_ = new ChartNavigation(
        spectrum, spectrum_,
        {[this](double at, double factor) { ZoomSpectrum(at, factor); }, [this](double by) { PanSpectrum(by); },
         [this] { ResetSpectrum(); },
         [this](double at, double power) {
             return drawn_ && drawn_->spectrum ? SpectrumReadout(at, power) : QString();
         }},
        QObject::tr("The newest averaged spectrum. Its centre channels carry the receiver's DC offset: the mixer's "
                    "leak and the I/Q offsets make a spike at 0 Hz, or the dip their removal leaves. The chart "
                    "bridges them (\"DC mask\" beside the span); recordings keep every channel as measured."));
    dcNote_->setStyleSheet(QStringLiteral("background: rgba(255, 255, 255, 200); color: #555; padding: 1px;"));
    dcNote_->setAttribute(Qt::WA_TransparentForMouseEvents);
    dcNote_->hide();
    QObject::connect(spectrum_, &QChart::plotAreaChanged, dcNote_, [this] { PlaceDcNote(); });
}

// The views and their charts may outlive this: nothing of theirs may call back into it.
RadiometerCharts::~RadiometerCharts() {
    delete stripNavigation_;
    delete spectrumNavigation_;
    QObject::disconnect(spectrum_, nullptr, dcNote_, nullptr);
    QObject::disconnect(power_, nullptr, kelvin_, nullptr);
    QObject::disconnect(channelPower_, nullptr, channelKelvin_, nullptr);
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
        if (kelvinPerPower_ <= 0) continue;
        axis->setRange(power->min() * kelvinPerPower_, power->max() * kelvinPerPower_);
        SetRoundTicks(axis);
    }
}

void RadiometerCharts::SetDcMask(int channels) {
    dcMask_ = std::max(0, channels);
    if (drawn_ && drawn_->spectrum) DrawSpectrum(*drawn_);
    PlaceDcNote();
}

void RadiometerCharts::Clear() {
    for (QLineSeries* s : segments_) s->clear();
    spectrumLine_->clear();
    referenceLine_->clear();
    waterfall_->Clear();
    spectrum_->setTitle(QString());
    drawn_.reset();
    shownSpectrum_ = nullptr;
    shownReference_ = nullptr;
    shownIntegrations_ = 0;
    shownSpan_ = -1;
    stripZoom_.reset();
    spectrumZoom_.reset();
    stripTold_.invalidate();
    spectrumTold_.invalidate();
    dcNote_->hide();
}

RadiometerCharts::Changed RadiometerCharts::Show(const measure::Snapshot& snapshot, double span_s) {
    Changed c;
    drawn_ = snapshot;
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
    // Snapshots come more often than integrations: draw only what is new.
    const std::size_t integrations = s.Integrations();
    // One column per pixel of the plot, not of the whole view with its axes and titles.
    const int plot = static_cast<int>(strip_->plotArea().width());
    const int columns = std::clamp(plot > 0 ? plot : stripView_->width(), 100, kColumns);
    if (integrations == shownIntegrations_ && span_s == shownSpan_ && columns == shownColumns_) return false;
    if (span_s != shownSpan_) stripZoom_.reset();  // a span chosen is the run followed again
    shownIntegrations_ = integrations;
    shownSpan_ = span_s;
    shownColumns_ = columns;
    // Zoomed, the strip stays on the span the user chose while the run goes on.
    if (stripZoom_) {
        if (utcKnown_ != utcKnown)
            stripZoom_.reset();
        else {
            DrawStrip(s, stripZoom_->first, stripZoom_->second);
            return true;
        }
    }
    const double end = measure::Middle(s.history.At(s.history.size - 1), rate);
    // The chart fills as the run grows, then scrolls once the run is longer than the span.
    const double from = span_s > 0 ? std::max(0.0, end - span_s) : 0.0;
    DrawStrip(s, from, std::max(end, from + 1.0));
    return true;
}

void RadiometerCharts::DrawStrip(const measure::Snapshot& s, double from, double to) {
    const double rate = s.status.sampleRate_Hz;
    utcKnown_ = std::isfinite(s.status.startUtc_s);
    startUtc_ = utcKnown_ ? s.status.startUtc_s : 0.0;
    time_->setTitleText(utcKnown_ ? QObject::tr("Time (UTC)")
                                  : QObject::tr("Time from the recording's start (UTC not known)"));
    const int columns = std::clamp(shownColumns_ > 0 ? shownColumns_ : stripView_->width(), 100, kColumns);
    const measure::StripSegments segments =
        measure::StripEnvelope(s.history, rate, from, to, static_cast<std::size_t>(columns));
    double lo = INFINITY, hi = -INFINITY, last = NAN;
    std::vector<QList<QPointF>> lines(segments.size());
    for (std::size_t k = 0; k < segments.size(); ++k) {
        lines[k].reserve(static_cast<qsizetype>(segments[k].size()));
        for (const measure::StripPoint& p : segments[k]) {
            lines[k].append(QPointF(p.elapsed_s, p.power));
            lo = std::min(lo, p.power);
            hi = std::max(hi, p.power);
        }
    }
    // The newest integration shown: the envelope gives a column's extremes, not its last value.
    for (std::size_t n = s.history.size; n-- > 0;) {
        const double middle = measure::Middle(s.history.At(n), rate);
        if (middle < from) break;
        if (middle <= to) {
            last = s.history.At(n).power;
            break;
        }
    }
    // A series lays its line out again at every change of its points or its axes' ranges, which
    // for a night's envelope is most of a frame: emptied first, it is laid out once, at the end.
    for (QLineSeries* line : segments_) line->clear();
    axisFrom_ = from;
    axisTo_ = to;
    SetTimeLabels(from, to);
    time_->setRange(from, to);
    if (std::isfinite(lo)) SetRoundRange(power_, lo, hi);
    for (std::size_t k = 0; k < lines.size(); ++k) StripSeries(static_cast<int>(k))->replace(lines[k]);
    if (std::isfinite(lo) && (!stripTold_.isValid() || stripTold_.elapsed() >= kTellEvery_ms)) {
        stripTold_.start();
        const QString over = stripZoom_ ? QObject::tr("from %1 to %2").arg(StripReadout(0, NAN), StripReadout(1, NAN))
                             : shownSpan_ > 0 && to - from >= shownSpan_ - 1e-6
                                 ? QObject::tr("over the last %1 s").arg(to - from, 0, 'f', 0)
                                 : QObject::tr("over the whole run");
        stripView_->setAccessibleDescription(
            Summary(QObject::tr("Power"), std::isfinite(last) ? last : hi, lo, hi, QObject::tr("counts"), over));
    }
}

// A label at every round time within [from, to] (elapsed seconds); rebuilt only when those times
// change, since an axis lays itself out again at each change of its categories.
void RadiometerCharts::SetTimeLabels(double from, double to) {
    const double step = RoundTimeStep(to - from, 7);
    std::vector<double> ticks;
    for (double t = std::ceil((startUtc_ + from) / step - 1e-9) * step; t <= startUtc_ + to + 1e-9; t += step)
        ticks.push_back(t - startUtc_);
    if (ticks == timeTicks_) return;
    timeTicks_ = ticks;
    for (const QString& label : time_->categoriesLabels()) time_->remove(label);
    const QString format = to - from > 20 * 3600 ? QStringLiteral("MM-dd HH:mm")
                           : step < 60           ? QStringLiteral("HH:mm:ss")
                                                 : QStringLiteral("HH:mm");
    time_->setStartValue(ticks.empty() ? from : ticks.front() - step);
    for (const double t : ticks) {
        const auto ms = static_cast<qint64>(std::llround((startUtc_ + t) * 1000.0));
        time_->append(QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(format), t);
    }
}

QString RadiometerCharts::Kelvin(double power) const {
    return kelvinPerPower_ > 0 ? QObject::tr(" (%1 K)").arg(Figure(power * kelvinPerPower_)) : QString();
}

void RadiometerCharts::SetLsrkCorrection(std::optional<double> correction_kms, const QString& toward) {
    if (correction_kms == lsrk_kms_ && toward == lsrkToward_) return;
    const bool frameChanged = correction_kms.has_value() != lsrk_kms_.has_value();
    lsrk_kms_ = correction_kms;
    lsrkToward_ = toward;
    if (frameChanged)
        SetAxisTitles(
            spectrum_, velocity_,
            lsrk_kms_
                ? QStringList{QString::fromUtf8(hi::kVelocityAxisLabel), QObject::tr("v_LSRK (km/s), radio")}
                : QStringList{QObject::tr("v (km/s), radio, topocentric, 21 cm line"), QObject::tr("v (km/s), radio")});
}

QString RadiometerCharts::StripReadout(double at, double power) const {
    const double elapsed = axisFrom_ + (axisTo_ - axisFrom_) * at;
    const auto ms = static_cast<qint64>(std::llround((startUtc_ + elapsed) * 1000.0));
    const QString time = QDateTime::fromMSecsSinceEpoch(ms, Qt::UTC).toString(QStringLiteral("HH:mm:ss.z"));
    const QString when = utcKnown_ ? QObject::tr("%1 UTC").arg(time) : QObject::tr("%1 from the start").arg(time);
    if (!std::isfinite(power)) return when;
    return QObject::tr("%1 \u00b7 %2 counts%3").arg(when, Figure(power), Kelvin(power));
}

QString RadiometerCharts::SpectrumReadout(double at, double power) const {
    const auto [lo, hi] = SpectrumBand();
    const double f = lo + (hi - lo) * at;
    QString text = QObject::tr("%1 MHz").arg(f, 0, 'f', 4);
    if (drawn_ && drawn_->centreKnown)
        text += QObject::tr(" \u00b7 %1 km/s%2")
                    .arg(hi::RadioVelocity_kms(f * 1e6) + lsrk_kms_.value_or(0), 0, 'f', 1)
                    .arg(lsrk_kms_ ? QObject::tr(" LSRK") : QString());
    return text + QObject::tr(" \u00b7 %1 LSB\u00b2%2").arg(Figure(power), Kelvin(power));
}

void RadiometerCharts::RedrawStrip() {
    if (drawn_ && drawn_->history.size > 0) {
        if (stripZoom_)
            DrawStrip(*drawn_, stripZoom_->first, stripZoom_->second);
        else {
            shownIntegrations_ = 0;  // drawn anew as the run's span
            ShowStrip(*drawn_, shownSpan_);
        }
    }
    stripView_->viewport()->update();
}

namespace {

// A span of the run no earlier than its start.
std::pair<double, double> FromTheStart(std::pair<double, double> span) {
    if (span.first < 0) return {0.0, span.second - span.first};
    return span;
}

}  // namespace

void RadiometerCharts::ZoomStrip(double at, double factor) {
    if (!drawn_ || drawn_->history.size == 0) return;
    const double least = drawn_ && drawn_->tau_s > 0 ? 5 * drawn_->tau_s : 1.0;
    stripZoom_ = FromTheStart(Zoomed(axisFrom_, axisTo_, at, factor, least));
    RedrawStrip();
}

void RadiometerCharts::PanStrip(double by) {
    if (!drawn_ || drawn_->history.size == 0) return;
    const double shift = (axisTo_ - axisFrom_) * by;
    stripZoom_ = FromTheStart({axisFrom_ + shift, axisTo_ + shift});
    RedrawStrip();
}

void RadiometerCharts::ResetStrip() {
    stripZoom_.reset();
    RedrawStrip();
}

std::pair<double, double> RadiometerCharts::SpectrumBand() const {
    return spectrumZoom_ ? *spectrumZoom_ : std::pair{bandFrom_, bandTo_};
}

void RadiometerCharts::ZoomSpectrum(double at, double factor) {
    if (!drawn_ || !drawn_->spectrum) return;
    const auto [lo, hi] = SpectrumBand();
    const double channel = drawn_ && drawn_->frequencies_Hz && drawn_->frequencies_Hz->size() > 1
                               ? (bandTo_ - bandFrom_) / static_cast<double>(drawn_->frequencies_Hz->size() - 1)
                               : 1e-3;
    spectrumZoom_ = Zoomed(lo, hi, at, factor, 8 * channel);
    if (drawn_ && drawn_->spectrum) DrawSpectrum(*drawn_);
}

void RadiometerCharts::PanSpectrum(double by) {
    if (!drawn_ || !drawn_->spectrum) return;
    const auto [lo, hi] = SpectrumBand();
    spectrumZoom_ = std::pair{lo + (hi - lo) * by, hi + (hi - lo) * by};
    if (drawn_ && drawn_->spectrum) DrawSpectrum(*drawn_);
}

void RadiometerCharts::ResetSpectrum() {
    spectrumZoom_.reset();
    if (drawn_ && drawn_->spectrum) DrawSpectrum(*drawn_);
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
    DrawSpectrum(s);
    return true;
}

void RadiometerCharts::DrawSpectrum(const measure::Snapshot& s) {
    const auto& f = *s.frequencies_Hz;
    if (f.empty()) return;
    bandFrom_ = f.front() / 1e6;
    bandTo_ = f.back() / 1e6;
    const auto [from, to] = SpectrumBand();
    // The channels in the band shown, with one either side so that the line reaches the frame.
    const auto first = static_cast<std::size_t>(
        std::max<std::ptrdiff_t>(0, std::lower_bound(f.begin(), f.end(), from * 1e6) - f.begin() - 1));
    const auto end =
        std::min(f.size(), static_cast<std::size_t>(std::upper_bound(f.begin(), f.end(), to * 1e6) - f.begin() + 1));
    double lo = INFINITY, hi = -INFINITY;
    const std::vector<float> signal = MaskDc(s.spectrum->power, dcMask_);
    spectrumLine_->replace(SpectrumPoints(signal, f, first, end, lo, hi));
    if (s.reference) {
        referenceLine_->replace(SpectrumPoints(MaskDc(s.reference->power, dcMask_), f, first, end, lo, hi));
        spectrum_->setTitle(QObject::tr("Signal, and in grey the reference tuned %1 MHz away, channel by channel")
                                .arg(s.referenceOffset_Hz / 1e6, 0, 'f', 3));
    } else {
        referenceLine_->clear();
        spectrum_->setTitle(QString());
    }
    frequency_->setRange(from, to);
    SetRoundTicks(frequency_);
    // Without a centre the channels are offsets from it, and have no velocities.
    SetAxisTitles(spectrum_, frequency_,
                  s.centreKnown ? QStringList{QObject::tr("Frequency (MHz)")}
                                : QStringList{QObject::tr("Offset from the centre (MHz): the centre is not known"),
                                              QObject::tr("Offset from the centre (MHz)")});
    velocity_->setVisible(s.centreKnown);
    if (s.centreKnown) {
        const double shift = lsrk_kms_.value_or(0);
        velocity_->setRange(hi::RadioVelocity_kms(to * 1e6) + shift, hi::RadioVelocity_kms(from * 1e6) + shift);
        SetRoundTicks(velocity_);
    }
    if (std::isfinite(lo)) SetRoundRange(channelPower_, lo, hi);
    PlaceDcNote();
    if (std::isfinite(lo) && (!spectrumTold_.isValid() || spectrumTold_.elapsed() >= kTellEvery_ms)) {
        spectrumTold_.start();
        const auto peak = std::max_element(signal.begin() + static_cast<std::ptrdiff_t>(first),
                                           signal.begin() + static_cast<std::ptrdiff_t>(std::max(first, end)));
        QString text = QObject::tr(
                           "Spectrum: peak %1 LSB\u00b2 per channel at %2 MHz, min %3, max %4, range %5, "
                           "from %6 to %7 MHz")
                           .arg(Figure(*peak))
                           .arg(f[static_cast<std::size_t>(peak - signal.begin())] / 1e6, 0, 'f', 3)
                           .arg(Figure(lo), Figure(hi), Figure(hi - lo))
                           .arg(from, 0, 'f', 3)
                           .arg(to, 0, 'f', 3);
        if (!dcNote_->isHidden()) text += "; " + dcNote_->text();
        spectrumView_->setAccessibleDescription(text);
    }
}

// The note of the masked channels at the plot's bottom left, shown only while it masks some.
void RadiometerCharts::PlaceDcNote() {
    const bool masking = drawn_ && drawn_->spectrum && DcChannels(drawn_->spectrum->power.size(), dcMask_).end > 0;
    dcNote_->setVisible(masking);
    if (!masking) return;
    dcNote_->setText(dcMask_ == 1 ? QObject::tr("centre channel masked (DC)")
                                  : QObject::tr("centre %1 channels masked (DC)").arg(dcMask_));
    dcNote_->adjustSize();
    const QRectF plot = spectrum_->mapRectToScene(spectrum_->plotArea());
    const QPoint bottomLeft = spectrumView_->mapFromScene(plot.bottomLeft());
    dcNote_->move(bottomLeft.x() + 4, bottomLeft.y() - dcNote_->height() - 4);
}

}  // namespace corvane
