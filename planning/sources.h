// Radio sources as flux densities at a frequency: the classic calibrators on two published
// scales, the Sun, the Moon and sources of the user's own, with their sizes and positions,
// and the dilution of a source comparable to the beam.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace corvane {

enum class FluxScale { PerleyButler2017, Baars1977 };

// Flux density (Jy) of a calibrator on a scale, at a frequency, without fading. The fits hold
// within their ranges; outside them the value is an extrapolation (see CalibratorInfo).
enum class Calibrator { CasA, CygA, TauA, VirA };
double CalibratorFlux(Calibrator source, FluxScale scale, double frequency_MHz);

struct FitRange {
    double low_MHz, high_MHz;
    bool Contains(double f) const { return low_MHz <= f && f <= high_MHz; }
};
struct CalibratorInfo {
    std::string_view name;
    double ra_deg, dec_deg;  // J2000
    double largestSize_deg;  // largest angular size (Perley & Butler 2017 as shipped by GBO)
    FitRange perleyButler, baars;
    std::string_view reference;
};
const CalibratorInfo& Info(Calibrator source);

// Cas A fades. Baars et al. (1977): d(f) = 0.97 - 0.30 log f_GHz per cent a year from 1980.0.
double BaarsCasAFadingPercent(double frequency_MHz);
// S(t) = S(epoch) (1 - rate/100)^(t - epoch).
double Faded(double flux_Jy, double ratePercentPerYear, double epoch, double year);
// The Perley & Butler 2017 Cas A value is taken to hold at this epoch; the paper's own
// reference epoch could not be confirmed, so it is shown to the user as an assumption.
inline constexpr double kPerleyButlerCasAEpoch = 2016.0;
inline constexpr double kDefaultCasAFadingPercent = 0.65;  // per year near 1.4 GHz in recent decades

// Beam dilution K >= 1 for a Gaussian beam of HPBW theta_b pointed at the source's centre.
double GaussianDilution(double sourceFwhm_deg, double beam_deg);
double DiskDilution(double diskDiameter_deg, double beam_deg);

// Rayleigh-Jeans flux of a uniform disk of brightness temperature Tb and diameter theta.
double DiskFlux_Jy(double brightness_K, double diameter_deg, double frequency_MHz);
// Antenna temperature of a flux density for an effective area (one polarisation), diluted by K.
double AntennaTemperature(double flux_Jy, double effectiveArea_m2, double dilution = 1);

// The quiet Sun: the 10.7 cm flux (F10.7, SFU) of a quiet day, and its size.
inline constexpr double kQuietSunF107 = 64;              // SFU, NOAA/NGDC quiet-Sun estimate
inline constexpr double kSunRadioDiameter_deg = 0.5389;  // optical radius + 10" radio limb (EOVSA)
// The Sun's flux at a frequency from a measured 2.8 GHz flux, scaled by the spectral shape of
// the quiet Sun's disk-centre brightness (Zirin et al. 1991). That shape is a lower-bound
// model: the day's flux measured near the observing frequency is better.
double SunFlux_Jy(double f107_SFU, double frequency_MHz);
double ZirinBrightness_K(double frequency_MHz);  // disk centre, 1.4 to 18 GHz, log-log interpolated

// The Moon by the RATAN-600 model: phase-averaged disk brightness T0(lambda).
double MoonBrightness_K(double frequency_MHz);
inline constexpr double kMoonMeanDiameter_deg = 0.51792;  // 1737.4 km at 384 400 km

// A source of the user's own: S(f) = S0 (f / f0)^alpha.
struct UserSource {
    std::string name;
    double flux_Jy = 0;
    double referenceFrequency_MHz = 1420;
    double spectralIndex = -0.7;
    double size_deg = 0;  // Gaussian FWHM; 0 for a point source
    double ra_deg = 0, dec_deg = 0;
    double FluxAt(double frequency_MHz) const;
};

}  // namespace corvane
