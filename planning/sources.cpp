// Calibrator fits, fading, dilution, the Sun and the Moon.
#include "planning/sources.h"

#include <array>
#include <cmath>
#include <iterator>

#include "planning/physics.h"

namespace corvane {

using namespace physics;

namespace {

// log S = a + b x + c x^2, x = log f_MHz (Baars et al. 1977, Table 5; Cas A at epoch 1980.0).
// Cyg A has two branches, below and above 2 GHz.
struct BaarsFit {
    double a, b, c;
};
// log S = a0 + a1 y + a2 y^2 + a3 y^3 + a4 y^4, y = log f_GHz (Perley & Butler 2017).
struct PerleyButlerFit {
    double a[5];
};

// Info indexes this array by the Calibrator enum's value, so the rows must stay in the order CasA,
// CygA, TauA, VirA. Each row gives the name, the J2000 position, the largest size, the Perley &
// Butler and Baars fit ranges in MHz, and the reference.
const std::array<CalibratorInfo, 4> kCalibrators{{
    {"Cas A",
     350.8500,
     58.8150,
     0.10,
     {200, 4000},
     {300, 31000},
     "Perley & Butler 2017 (ApJS 230, 7); Baars et al. 1977 (A&A 61, 99), epoch 1980.0 with its fading"},
    {"Cyg A",
     299.8682,
     40.7339,
     0.033,
     {50, 12000},
     {20, 31000},
     "Perley & Butler 2017; Baars et al. 1977 (two branches, seam at 2 GHz)"},
    {"Tau A", 83.6331, 22.0145, 0.13, {50, 4000}, {1000, 35000}, "Perley & Butler 2017; Baars et al. 1977"},
    // Baars' Vir A range was not read from the paper: the P&B range stands in for it.
    {"Vir A",
     187.7059,
     12.3911,
     0.27,
     {50, 3000},
     {50, 3000},
     "Perley & Butler 2017; Baars et al. 1977 as transcribed (its range not confirmed)"},
}};

// PerleyButler indexes these rows by the enum value as well, so they keep the same order. Unused
// higher terms are 0, which leaves Cas A and Tau A as cubics and Vir A as a quadratic.
const PerleyButlerFit kPerleyButler[] = {
    {{3.3584, -0.7518, -0.0347, -0.0705, 0}},
    {{3.3498, -1.0022, -0.2246, 0.0227, 0.0425}},
    {{2.9516, -0.2173, -0.0473, -0.0674, 0}},
    {{2.4466, -0.8116, -0.0483, 0, 0}},
};

// Evaluates the Baars quadratic in log10 of the frequency in MHz. Example: Cas A at 1000 MHz gives
// x = 3 and log S = 5.745 - 2.31 = 3.435, about 2720 Jy.
double Baars(Calibrator source, double f_MHz) {
    BaarsFit fit{};
    switch (source) {
        case Calibrator::CasA: fit = {5.745, -0.770, 0}; break;
        // Cyg A changes coefficient set at 2000 MHz, and 2000 MHz itself takes the lower branch.
        case Calibrator::CygA: fit = f_MHz <= 2000 ? BaarsFit{4.695, 0.085, -0.178} : BaarsFit{7.161, -1.244, 0}; break;
        case Calibrator::TauA: fit = {3.915, -0.299, 0}; break;
        case Calibrator::VirA: fit = {5.023, -0.856, 0}; break;
    }
    const double x = std::log10(f_MHz);
    return std::pow(10.0, fit.a + fit.b * x + fit.c * x * x);
}

// Sums the polynomial in y = log10 of the frequency in GHz, building each power of y term by term.
// Example: Vir A at 1000 MHz gives y = 0, so only a0 counts and S = 10^2.4466, about 280 Jy.
double PerleyButler(Calibrator source, double f_MHz) {
    const PerleyButlerFit& fit = kPerleyButler[static_cast<int>(source)];
    const double y = std::log10(f_MHz / 1000);
    double log = 0, power = 1;
    for (double a : fit.a) {
        log += a * power;
        power *= y;
    }
    return std::pow(10.0, log);
}

// Zirin, Baumert & Hurford 1991: quiet-Sun disk-centre brightness, GHz and 10^3 K.
constexpr double kZirin[][2] = {{1.4, 70.5},  {1.6, 63.8},  {1.8, 52.2},  {2.0, 42.9},  {2.4, 32.8},
                                {2.8, 27.1},  {3.2, 24.2},  {3.6, 21.7},  {4.2, 19.4},  {5.0, 17.6},
                                {5.8, 15.9},  {7.0, 14.1},  {8.2, 12.9},  {9.4, 12.2},  {10.6, 11.3},
                                {11.8, 11.0}, {13.2, 10.8}, {14.8, 10.8}, {16.4, 10.7}, {18.0, 10.3}};

}  // namespace

const CalibratorInfo& Info(Calibrator source) { return kCalibrators[static_cast<std::size_t>(source)]; }

double CalibratorFlux(Calibrator source, FluxScale scale, double frequency_MHz) {
    return scale == FluxScale::Baars1977 ? Baars(source, frequency_MHz) : PerleyButler(source, frequency_MHz);
}

// Example: 1000 MHz gives 0.97 % a year and 10 GHz gives 0.67 %, so the fading is slower at higher
// frequencies.
double BaarsCasAFadingPercent(double frequency_MHz) { return 0.97 - 0.30 * std::log10(frequency_MHz / 1000); }

// Compounds the yearly fractional loss over year - epoch years, which may be fractional. A year
// before the epoch gives a larger flux. Example: 1 % a year over 2 years multiplies the flux by
// 0.99^2 = 0.9801.
double Faded(double flux_Jy, double ratePercentPerYear, double epoch, double year) {
    return flux_Jy * std::pow(1 - ratePercentPerYear / 100, year - epoch);
}

// Convolving a Gaussian source with a Gaussian beam lowers the peak by 1 + (source/beam)^2. A
// point source gives 1, and a source as wide as the beam gives 2.
double GaussianDilution(double sourceFwhm_deg, double beam_deg) {
    const double r = sourceFwhm_deg / beam_deg;
    return 1 + r * r;
}

// For a uniform disk under a Gaussian beam the factor is x/(1 - e^-x), with x = ln2 (d/beam)^2.
// expm1 keeps the denominator accurate for small x. Below 1e-12 the series 1 + x/2 avoids 0/0, so
// a vanishing disk gives 1.
double DiskDilution(double diskDiameter_deg, double beam_deg) {
    const double x2 = std::log(2.0) * std::pow(diskDiameter_deg / beam_deg, 2);
    return x2 < 1e-12 ? 1 + x2 / 2 : x2 / -std::expm1(-x2);
}

// Rayleigh-Jeans S = 2 k T Omega / lambda^2. Omega is the disk's solid angle pi theta^2/4 in
// steradians, lambda comes from the frequency in Hz, and dividing by the jansky constant gives Jy.
double DiskFlux_Jy(double brightness_K, double diameter_deg, double frequency_MHz) {
    const double theta = diameter_deg * kDegree;
    const double solidAngle = kPi * theta * theta / 4;
    const double lambda = kSpeedOfLight / (frequency_MHz * 1e6);
    return 2 * kBoltzmann * brightness_K * solidAngle / (lambda * lambda) / kJansky;
}

// Inverts S Aeff = 2 k T_A for one polarisation, then divides by the dilution factor, so K = 2
// halves the temperature.
double AntennaTemperature(double flux_Jy, double effectiveArea_m2, double dilution) {
    return flux_Jy * kJansky * effectiveArea_m2 / (2 * kBoltzmann) / dilution;
}

// Picks the segment whose upper frequency is the first at or above f, never going past the last
// pair. It then interpolates linearly in log frequency and log brightness, and scales from 10^3 K
// to K. Below 1.4 or above 18 GHz the first or last segment is extrapolated. Example: 2800 MHz
// stops at i = 4 with t = 1, giving 27 100 K.
double ZirinBrightness_K(double frequency_MHz) {
    const double f = frequency_MHz / 1000;
    constexpr std::size_t n = std::size(kZirin);
    std::size_t i = 0;
    while (i + 2 < n && kZirin[i + 1][0] < f) ++i;
    const double t = (std::log(f) - std::log(kZirin[i][0])) / (std::log(kZirin[i + 1][0]) - std::log(kZirin[i][0]));
    return 1e3 * std::exp(std::log(kZirin[i][1]) + t * (std::log(kZirin[i + 1][1]) - std::log(kZirin[i][1])));
}

double SunFlux_Jy(double f107_SFU, double frequency_MHz) {
    const double shape = DiskFlux_Jy(ZirinBrightness_K(frequency_MHz), kSunRadioDiameter_deg, frequency_MHz) /
                         DiskFlux_Jy(ZirinBrightness_K(2800), kSunRadioDiameter_deg, 2800);
    return f107_SFU * kSolarFluxUnit / kJansky * shape;
}

// Converts the frequency to a wavelength in cm and evaluates the cubic T0 up to 30 cm. From 35 cm
// on the brightness is a constant 225 K. In between, a straight line joins t0(30), about 227 K, to
// 225 K so the curve stays continuous.
double MoonBrightness_K(double frequency_MHz) {
    const double lambda = kSpeedOfLight / (frequency_MHz * 1e6) * 100;  // cm
    const auto t0 = [](double l) { return 206.06 + 1.6308 * l - 0.043774 * l * l + 0.00043042 * l * l * l; };
    if (lambda <= 30) return t0(lambda);
    if (lambda >= 35) return 225;
    return t0(30) + (225 - t0(30)) * (lambda - 30) / 5;  // the model leaves 30 to 35 cm open
}

// A power law about the reference frequency: at f0 it returns flux_Jy. With alpha = -0.7, doubling
// the frequency multiplies the flux by 2^-0.7, about 0.62.
double UserSource::FluxAt(double frequency_MHz) const {
    return flux_Jy * std::pow(frequency_MHz / referenceFrequency_MHz, spectralIndex);
}

}  // namespace corvane
