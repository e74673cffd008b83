// The simulator's test Galaxy against the flat rotation curve's known answers (V0 = 220 km/s,
// R0 = 8.5 kpc: Kerr & Lynden-Bell 1986): the tangent point's velocity V0 (1 - sin l) inside the
// solar circle, the disc's edge outside it, and the column of gas the optically thin profile holds.
#include <gtest/gtest.h>

#include <cmath>

#include "planning/hydrogen_line.h"
#include "sim/fft.h"
#include "sim/galactic_line.h"
#include "sim/signal_generator.h"
#include "sim/test_galaxy.h"

namespace corvane::measure {
namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

// The highest and lowest velocities where the profile stands above a fraction of its peak.
std::pair<double, double> Extent_kms(const HiProfile& p, double fraction) {
    double peak = 0;
    for (double t : p.tb_K) peak = std::max(peak, t);
    double low = 1e9, high = -1e9;
    for (std::size_t i = 0; i < p.tb_K.size(); ++i)
        if (p.tb_K[i] > fraction * peak) {
            const double v = p.first_kms + static_cast<double>(i) * p.step_kms;
            low = std::min(low, v);
            high = std::max(high, v);
        }
    return {low, high};
}

struct ExtremeCase {
    double l_deg;
    double extreme_kms;  // V0 (1 - |sin l|) signed inside the solar circle; the disc's edge outside
};

TEST(TestGalaxy, ExtremeVelocityOfTheRotationCurve) {
    const TestGalaxy g;
    // 110 and 29.47 km/s at l = 30 and 60 deg (tangent points); beyond the solar circle the
    // velocities run to the disc's edge (R = 15 kpc): negative for 90 < l < 180, positive for
    // 180 < l < 270.
    const ExtremeCase cases[] = {{30, 110.0},
                                 {60, 29.4744},
                                 {10, 181.7976},
                                 {330, -110.0},
                                 {120, 220 * std::sin(120 * kDegree) * (8.5 / 15 - 1)},
                                 {210, 220 * std::sin(210 * kDegree) * (8.5 / 15 - 1)}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.l_deg);
        EXPECT_NEAR(ExtremeVelocity_kms(g, c.l_deg), c.extreme_kms, 1e-3);
        // The rotation along the path never passes it on its side of zero (at l = 60 deg the
        // far side beyond the solar circle goes negative instead): sampled finely, it reaches it.
        const double side = c.extreme_kms > 0 ? 1 : -1;
        double most = 0;
        for (double d = 0; d < 23.5; d += 0.0005)
            if (GalactocentricRadius_kpc(g, c.l_deg, 0, d) <= g.discRadius_kpc)
                most = std::max(most, side * LsrVelocity_kms(g, c.l_deg, 0, d));
        EXPECT_NEAR(side * most, c.extreme_kms, 0.01);
    }
    // The tangent point of l = 30 deg lies at R = R0 sin l, d = R0 cos l.
    EXPECT_NEAR(GalactocentricRadius_kpc(g, 30, 0, 8.5 * std::cos(30 * kDegree)), 4.25, 1e-9);
    EXPECT_NEAR(LsrVelocity_kms(g, 30, 0, 8.5 * std::cos(30 * kDegree)), 110, 1e-9);
}

TEST(TestGalaxy, ProfileEndsAtTheExtremeVelocity) {
    TestGalaxy g;
    g.dispersion_kms = 0.3;  // nearly sharp: the emission's edge is the rotation's
    for (const auto& [l, extreme] : {std::pair{30.0, 110.0}, {60.0, 29.4744}, {330.0, -110.0}}) {
        SCOPED_TRACE(l);
        const auto [low, high] = Extent_kms(BrightnessProfile(g, l, 0), 1e-2);
        const double edge = extreme > 0 ? high : low;
        EXPECT_NEAR(edge, extreme, 4 * g.dispersion_kms);
        // Velocity crowding: the profile is strong just inside the tangent velocity.
        EXPECT_GT(BrightnessProfile(g, l, 0).At(extreme - (extreme > 0 ? 1 : -1)), 20.0);
    }
    // Beyond the solar circle no gas moves toward positive velocities at 90 < l < 180, and none
    // toward negative ones at 180 < l < 270 (but for the dispersion's blur near zero).
    const auto [low120, high120] = Extent_kms(BrightnessProfile(g, 120, 0), 1e-2);
    EXPECT_LT(high120, 3 * g.dispersion_kms);
    EXPECT_NEAR(low120, ExtremeVelocity_kms(g, 120), 4 * g.dispersion_kms);
    const auto [low210, high210] = Extent_kms(BrightnessProfile(g, 210, 0), 1e-2);
    EXPECT_GT(low210, -3 * g.dispersion_kms);
    EXPECT_NEAR(high210, ExtremeVelocity_kms(g, 210), 4 * g.dispersion_kms);
}

// Optically thin: the profile's integral is the column of gas, N = n L, at 1.823e18 cm^-2 per
// K km/s; toward the anticentre the path through the disc is Rdisc - R0 long, toward l = 90 deg
// sqrt(Rdisc^2 - R0^2).
TEST(TestGalaxy, ProfileHoldsTheColumnOfGas) {
    const TestGalaxy g;
    constexpr double kKpc_cm = 3.0856775814913673e21;
    for (const auto& [l, path_kpc] : {std::pair{180.0, 15.0 - 8.5}, {90.0, std::sqrt(15.0 * 15 - 8.5 * 8.5)}}) {
        SCOPED_TRACE(l);
        const HiProfile p = BrightnessProfile(g, l, 0);
        double integral = 0;
        for (double t : p.tb_K) integral += t * p.step_kms;
        EXPECT_NEAR(hi::ColumnDensity_cm2(integral), g.density_cm3 * path_kpc * kKpc_cm, 0.002 * 1e22);
    }
    // Off the plane the path leaves the layer: at b = 10 deg, 0.12 kpc scale height, the column
    // is n h sqrt(pi/2) / sin b.
    const HiProfile p = BrightnessProfile(g, 30, 10);
    double integral = 0;
    for (double t : p.tb_K) integral += t * p.step_kms;
    EXPECT_NEAR(hi::ColumnDensity_cm2(integral),
                g.density_cm3 * 0.12 * std::sqrt(3.14159265358979323846 / 2) / std::sin(10 * kDegree) * kKpc_cm,
                0.01 * 1e21);
}

// The spectrum the generator is given: the profile at the sky frequency's radio velocity plus
// the LSRK correction, over Tsys.
TEST(TestGalaxy, SpectrumInTheReceiversFrame) {
    GalacticLineSettings s;
    s.tsys_K = 50;
    const double utc = 1796083200;  // 2026-12-01T00:00:00Z
    const auto spectrum = GalacticSpectrumToward(s, {30, 0}, utc);
    EXPECT_LT(std::fabs(spectrum->LsrkCorrection_kms()), 40);
    for (double vLsr : {-20.0, 50.0, 100.0, 108.0, 115.0}) {
        const double f = hi::FrequencyForRadioVelocity_Hz(vLsr - spectrum->LsrkCorrection_kms());
        EXPECT_NEAR(spectrum->Rise(f), spectrum->Profile().At(vLsr) / 50, 1e-3) << vLsr;
    }
    EXPECT_EQ(spectrum->Rise(hi::FrequencyForRadioVelocity_Hz(200)), 0);
}

// A Gaussian line of known rise at a sky frequency: what the generator is to shape its noise to.
struct GaussianLine : LineSpectrum {
    double centre_Hz, fwhm_Hz, peak;
    GaussianLine(double c, double w, double p) : centre_Hz(c), fwhm_Hz(w), peak(p) {}
    double Rise(double f) const override {
        const double x = (f - centre_Hz) / fwhm_Hz;
        return peak * std::exp(-4 * std::log(2.0) * x * x);
    }
};

// The mean of Hann-windowed periodograms of `blocks` x 1024 samples, FFT order.
std::vector<double> MeanPeriodogram(SignalGenerator& generator, int blocks) {
    const std::size_t n = 1024;
    const RadixTwoFft fft(n);
    std::vector<double> mean(n, 0.0);
    std::vector<std::complex<float>> samples(n);
    std::vector<std::complex<double>> x(n);
    for (int b = 0; b < blocks; ++b) {
        generator.NextFloats(samples);
        for (std::size_t i = 0; i < n; ++i)
            x[i] = std::complex<double>(samples[i]) * (0.5 - 0.5 * std::cos(2 * 3.14159265358979323846 * i / n));
        fft.Forward(x);
        for (std::size_t i = 0; i < n; ++i) mean[i] += std::norm(x[i]) / blocks;
    }
    return mean;
}

// The density at an offset from the centre over the noise's far from the line, averaged over a
// few channels (21 of them, 21 kHz at 1.024 MS/s).
double RiseAt(const std::vector<double>& periodogram, double offset_Hz, double rate_Hz) {
    const auto n = static_cast<long>(periodogram.size());
    const auto bin = [&](double f) { return static_cast<long>(std::lround(f / rate_Hz * static_cast<double>(n))); };
    const auto mean = [&](long centre) {
        double sum = 0;
        for (long k = centre - 10; k <= centre + 10; ++k) sum += periodogram[static_cast<std::size_t>((k + n) % n)];
        return sum / 21;
    };
    return mean(bin(offset_Hz)) / mean(bin(-0.4 * rate_Hz)) - 1;
}

// The shaped noise's spectral density rises by the spectrum given, at the sky frequency it is
// given for, and stays there when the receiver retunes.
TEST(ShapedLine, DensityRisesByTheSpectrumAtItsSkyFrequency) {
    SimulatedSky sky;
    sky.sampleRate_Hz = 1.024e6;
    sky.centre_Hz = 1420.0e6;
    const auto line = std::make_shared<const GaussianLine>(1420.2e6, 100e3, 0.5);
    sky.pointedLine = [line]() -> std::shared_ptr<const LineSpectrum> { return line; };
    SignalGenerator generator(sky);
    const double rate = sky.sampleRate_Hz;
    const std::vector<double> tuned = MeanPeriodogram(generator, 2000);
    EXPECT_NEAR(RiseAt(tuned, 200e3, rate), 0.5, 0.04);
    EXPECT_NEAR(RiseAt(tuned, 250e3, rate), 0.25, 0.04);  // half the peak at FWHM/2
    EXPECT_NEAR(RiseAt(tuned, -200e3, rate), 0, 0.04);
    generator.SetCentre(1420.1e6);  // the line now 100 kHz above the centre
    const std::vector<double> retuned = MeanPeriodogram(generator, 2000);
    EXPECT_NEAR(RiseAt(retuned, 100e3, rate), 0.5, 0.04);
    EXPECT_NEAR(RiseAt(retuned, 200e3, rate), 0.5 * std::exp(-4 * std::log(2.0)), 0.04);
}

}  // namespace
}  // namespace corvane::measure
