// The waterfall: one row per spectrum, newest at the top, a narrow line kept, a new tuning a
// fresh start, and what it shows said to screen readers.
#include <QtTest>

#include "waterfall_view.h"

namespace corvane {

class WaterfallTest : public QObject {
    Q_OBJECT

    // A flat spectrum of 4096 channels at `floor`, with one channel at `line`.
    static std::vector<float> Spectrum(float floor, float line = 0) {
        std::vector<float> p(4096, floor);
        if (line > 0) p[2048] = line;
        return p;
    }
    // The colour a pixel row of the image shows, a little in from the left edge or at the line.
    static QColor At(const QImage& image, int row, double across) {
        return image.pixelColor(static_cast<int>(across * (image.width() - 64)), row);
    }

private slots:
    void newestAtTheTopAndTheLineKept() {
        WaterfallView w;
        w.resize(400, 300);
        for (int k = 0; k < 5; ++k) w.AddSpectrum(Spectrum(100), 1420e6, 1421e6, 1.8e9 + k);
        w.AddSpectrum(Spectrum(100, 1000), 1420e6, 1421e6, 1.8e9 + 5);  // a line ten times the floor
        QCOMPARE(w.Rows(), 6);
        QVERIFY(w.Highest_dB() > w.Lowest_dB());
        const QImage image = w.grab().toImage();
        // The newest row is the first below the label; a single channel of 4096 shows, not averaged away.
        const int top = 19;
        QVERIFY2(qGray(At(image, top, 0.5).rgb()) > qGray(At(image, top, 0.25).rgb()) + 100,
                 qPrintable(At(image, top, 0.5).name() + " " + At(image, top, 0.25).name()));
        // The rows below it (older, without the line) show the floor there.
        QCOMPARE(At(image, top + 4, 0.5), At(image, top + 4, 0.25));
        QVERIFY(w.accessibleDescription().contains("The last 6 spectra"));
        QVERIFY(w.accessibleDescription().contains("1420.000 to 1421.000 MHz"));
    }

    void aNewTuningStartsAfreshAndTheRingKeepsTheNewest() {
        WaterfallView w;
        for (int k = 0; k < 700; ++k) w.AddSpectrum(Spectrum(100), 1420e6, 1421e6, k);
        QCOMPARE(w.Rows(), 600);  // ten minutes of rows at a spectrum a second, the oldest dropped
        w.AddSpectrum(Spectrum(100), 1419e6, 1420e6, 701);
        QCOMPARE(w.Rows(), 1);  // other channels: the rows before belong to another tuning
        w.Clear();
        QCOMPARE(w.Rows(), 0);
        QVERIFY(w.accessibleDescription().contains("none yet"));
    }
};

}  // namespace corvane

QTEST_MAIN(corvane::WaterfallTest)
#include "waterfall_test.moc"
