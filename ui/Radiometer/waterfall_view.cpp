#include "waterfall_view.h"

#include <QDateTime>
#include <QPainter>
#include <algorithm>
#include <array>
#include <cmath>

namespace corvane {

namespace {

constexpr int kColumns = 512;
constexpr int kRows = 600;  // ten minutes at a spectrum a second
constexpr int kRowHeight = 2;
constexpr int kScaleWidth = 64;
constexpr int kLabelHeight = 18;

// A dark-blue-to-yellow scale whose brightness rises steadily (after matplotlib's viridis), so
// that a stronger channel always looks brighter, in colour or in grey.
QRgb Colour(double x) {
    static constexpr std::array<std::array<int, 3>, 6> kStops{
        {{68, 1, 84}, {65, 68, 135}, {42, 120, 142}, {34, 168, 132}, {122, 209, 81}, {253, 231, 37}}};
    x = std::clamp(x, 0.0, 1.0) * (kStops.size() - 1);
    const auto k = std::min<std::size_t>(static_cast<std::size_t>(x), kStops.size() - 2);
    const double f = x - static_cast<double>(k);
    const auto mix = [&](int c) {
        return static_cast<int>(std::lround(kStops[k][c] + f * (kStops[k + 1][c] - kStops[k][c])));
    };
    return qRgb(mix(0), mix(1), mix(2));
}

// Each image column the greatest power of its channels, in dB.
std::vector<float> Columns_dB(const std::vector<float>& power) {
    std::vector<float> dB(kColumns, -INFINITY);
    for (std::size_t k = 0; k < power.size(); ++k) {
        const auto c = static_cast<std::size_t>(k * kColumns / power.size());
        dB[c] = std::max(dB[c], power[k] > 0 ? 10.0f * std::log10(power[k]) : -INFINITY);
    }
    for (std::size_t c = 1; c < dB.size(); ++c)  // fewer channels than columns: each spans several
        if (std::isinf(dB[c])) dB[c] = dB[c - 1];
    return dB;
}

QString UtcText(double utc_s) {
    return QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(std::llround(utc_s * 1000)), Qt::UTC)
        .toString("HH:mm:ss");
}

}  // namespace

WaterfallView::WaterfallView(QWidget* parent)
    : QWidget(parent), rows_(kColumns, kRows, QImage::Format_RGB32), utc_s_(kRows, 0) {
    rows_.fill(Qt::black);
    setMinimumSize(220, 200);
    setAccessibleName(tr("Waterfall"));
    DescribeForScreenReaders();
}

void WaterfallView::Clear() {
    rows_.fill(Qt::black);
    newest_ = 0;
    filled_ = 0;
    DescribeForScreenReaders();
    update();
}

void WaterfallView::SetLevels(const std::vector<float>& dB) {
    std::vector<float> finite;
    std::copy_if(dB.begin(), dB.end(), std::back_inserter(finite), [](float x) { return std::isfinite(x); });
    if (finite.empty()) return;
    std::sort(finite.begin(), finite.end());
    // The receiver's floor a little above the bottom, room above the top for a line or the Sun.
    lo_dB_ = finite[finite.size() / 20] - 1.0;
    hi_dB_ = std::max<double>(finite.back(), lo_dB_ + 2.0) + 3.0;
}

void WaterfallView::AddSpectrum(const std::vector<float>& power, double lowest_Hz, double highest_Hz, double utc_s) {
    if (power.empty()) return;
    const std::vector<float> dB = Columns_dB(power);
    if (filled_ == 0 || lowest_Hz != lowest_Hz_ || highest_Hz != highest_Hz_) {
        // A new run or a new tuning: the rows before it belong to other channels.
        rows_.fill(Qt::black);
        filled_ = 0;
        SetLevels(dB);
    }
    lowest_Hz_ = lowest_Hz;
    highest_Hz_ = highest_Hz;
    newest_ = (newest_ - 1 + kRows) % kRows;  // the ring runs upwards, so that it draws as it lies
    filled_ = std::min(filled_ + 1, kRows);
    utc_s_[static_cast<std::size_t>(newest_)] = utc_s;
    auto* row = reinterpret_cast<QRgb*>(rows_.scanLine(newest_));
    for (int c = 0; c < kColumns; ++c) row[c] = Colour((dB[static_cast<std::size_t>(c)] - lo_dB_) / (hi_dB_ - lo_dB_));
    DescribeForScreenReaders();
    update();
}

QRect WaterfallView::ImageArea() const {
    return QRect(0, kLabelHeight, width() - kScaleWidth, height() - 2 * kLabelHeight);
}

void WaterfallView::paintEvent(QPaintEvent*) {
    QPainter p(this);
    p.fillRect(rect(), palette().window());
    const QRect area = ImageArea();
    p.fillRect(area, Qt::black);
    if (filled_ > 0) {
        // Newest at the top, two pixels a spectrum, as many as the height holds: the ring from
        // the newest row to its end, then from its start on.
        const int shown = std::min(filled_, std::max(1, area.height() / kRowHeight));
        const int upper = std::min(shown, kRows - newest_), lower = shown - upper;
        p.drawImage(QRect(area.left(), area.top(), area.width(), upper * kRowHeight), rows_,
                    QRect(0, newest_, kColumns, upper));
        if (lower > 0)
            p.drawImage(QRect(area.left(), area.top() + upper * kRowHeight, area.width(), lower * kRowHeight), rows_,
                        QRect(0, 0, kColumns, lower));
        const double oldest = utc_s_[static_cast<std::size_t>((newest_ + shown - 1) % kRows)];
        p.setPen(palette().windowText().color());
        p.drawText(QRect(0, 0, area.width(), kLabelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   tr("UTC %1 (top) to %2").arg(UtcText(utc_s_[static_cast<std::size_t>(newest_)]), UtcText(oldest)));
        p.drawText(QRect(0, area.bottom() + 1, area.width(), kLabelHeight), Qt::AlignLeft | Qt::AlignVCenter,
                   tr("%1 MHz").arg(lowest_Hz_ / 1e6, 0, 'f', 3));
        p.drawText(QRect(0, area.bottom() + 1, area.width(), kLabelHeight), Qt::AlignRight | Qt::AlignVCenter,
                   tr("%1 MHz").arg(highest_Hz_ / 1e6, 0, 'f', 3));
    }
    // The colour scale and its levels.
    const QRect bar(area.right() + 8, area.top(), 14, area.height());
    for (int y = 0; y < bar.height(); ++y) {
        p.setPen(QColor(Colour(1.0 - static_cast<double>(y) / std::max(1, bar.height() - 1))));
        p.drawLine(bar.left(), bar.top() + y, bar.right(), bar.top() + y);
    }
    p.setPen(palette().windowText().color());
    const QRect labels(bar.right() + 3, 0, kScaleWidth - 25, height());
    p.drawText(QRect(bar.left(), 0, kScaleWidth, kLabelHeight), Qt::AlignLeft | Qt::AlignVCenter, tr("dB"));
    if (filled_ > 0) {
        p.drawText(QRect(labels.left(), bar.top(), labels.width(), kLabelHeight), Qt::AlignLeft | Qt::AlignTop,
                   QString::number(hi_dB_, 'f', 1));
        p.drawText(QRect(labels.left(), bar.bottom() - kLabelHeight, labels.width(), kLabelHeight),
                   Qt::AlignLeft | Qt::AlignBottom, QString::number(lo_dB_, 'f', 1));
    }
}

void WaterfallView::DescribeForScreenReaders() {
    setAccessibleDescription(
        filled_ == 0 ? tr("Spectra against time; none yet")
                     : tr("The last %1 spectra against time, newest at the top, from %2 to %3 MHz; colour from "
                          "%4 dB (dark) to %5 dB (bright) of ADC counts squared per channel")
                           .arg(filled_)
                           .arg(lowest_Hz_ / 1e6, 0, 'f', 3)
                           .arg(highest_Hz_ / 1e6, 0, 'f', 3)
                           .arg(lo_dB_, 0, 'f', 1)
                           .arg(hi_dB_, 0, 'f', 1));
}

}  // namespace corvane
