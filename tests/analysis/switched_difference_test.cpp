// The switched spectrum: the bandpass divided out, the line folded back to itself.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "analysis/analysis_error.h"
#include "analysis/switched_difference.h"

namespace corvane::analysis {
namespace {

// A bandpass that halves towards the edges, a line as strong as the system noise (L = 1) and
// switching by 40 channels: the folded ratio is the line, exactly, and nothing of the bandpass,
// folded where both bands cover the channel and a plain difference in the 40 only the signal's
// band covers.
TEST(SwitchedSpectrum, DividesOutTheBandpassAndFoldsWithoutCompressingAStrongLine) {
    const std::size_t n = 256;
    const int m = 40;
    const double width = 1000.0;
    std::vector<double> f(n), sig(n), ref(n);
    const auto line = [](double k) { return std::exp(-0.5 * (k - 150) * (k - 150) / 9.0); };
    for (std::size_t k = 0; k < n; ++k) {
        const double x = (static_cast<double>(k) - 128) / 128;
        const double gain = 1.0 - 0.5 * x * x;
        f[k] = 1420e6 + width * static_cast<double>(k);
        sig[k] = gain * (1 + line(static_cast<double>(k)));
        ref[k] = gain * (1 + line(static_cast<double>(k) + m));  // the reference is tuned m channels higher
    }
    const SwitchedSpectrum s = SwitchedSpectrumOf(f, sig, ref, m * width);
    ASSERT_TRUE(s.folded);
    EXPECT_EQ(s.shift, m);
    ASSERT_EQ(s.ratio.size(), n);
    EXPECT_EQ(s.foldedFirst, std::size_t(m));
    EXPECT_EQ(s.foldedEnd, n);
    for (std::size_t j = 0; j < n; ++j) {
        const double k = static_cast<double>(j);
        if (std::abs(k - 150) < 12) {
            EXPECT_NEAR(s.ratio[j], line(k), 1e-12) << k;
        } else if (std::abs(k - 150) > 20 && std::abs(k - 150 - m) > 20 && std::abs(k - 150 + m) > 20) {
            EXPECT_NEAR(s.ratio[j], 0.0, 1e-9) << k;
        }
    }

    // An offset of no whole number of channels is not folded; different spectra are refused.
    const SwitchedSpectrum unfolded = SwitchedSpectrumOf(f, sig, ref, 40.5 * width);
    EXPECT_FALSE(unfolded.folded);
    EXPECT_EQ(unfolded.ratio.size(), n);
    EXPECT_NEAR(unfolded.ratio[150], 1.0, 1e-12);
    EXPECT_THROW(SwitchedSpectrumOf(f, sig, std::vector<double>(n - 1, 1.0), m * width), AnalysisError);
    ref[3] = 0;
    EXPECT_THROW(SwitchedSpectrumOf(f, sig, ref, m * width), AnalysisError);
}

}  // namespace
}  // namespace corvane::analysis
