// Spectra against time, the newest at the top: each spectrum paints one row of an image kept as
// a ring of rows and drawn in two pieces, so a new spectrum costs one row however long the run.
// Power per channel in dB is coloured between two levels set from the first spectrum, with the
// scale beside it; the channels are taken a few at a time, each image column their greatest, so
// that a narrow line is never averaged away.
#pragma once

#include <QImage>
#include <QWidget>
#include <vector>

namespace corvane {

class WaterfallView : public QWidget {
public:
    explicit WaterfallView(QWidget* parent = nullptr);

    // One spectrum (mean power per channel, LSB^2) between two frequencies, ending at utc_s.
    void AddSpectrum(const std::vector<float>& power, double lowest_Hz, double highest_Hz, double utc_s);
    void Clear();
    // How many spectra it shows, and the levels of its colour scale (dB of LSB^2 per channel).
    int Rows() const { return filled_; }
    double Lowest_dB() const { return lo_dB_; }
    double Highest_dB() const { return hi_dB_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void SetLevels(const std::vector<float>& dB);
    void DescribeForScreenReaders();
    QRect ImageArea() const;

    QImage rows_;
    int newest_ = 0;  // the row of the newest spectrum; older ones below it, round the ring
    int filled_ = 0;
    std::vector<double> utc_s_;  // of each row
    double lo_dB_ = 0, hi_dB_ = 0;
    double lowest_Hz_ = 0, highest_Hz_ = 0;
};

}  // namespace corvane
