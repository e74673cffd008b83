// The sky behind the beam: the cosmic background in Rayleigh-Jeans units and the Galaxy's
// synchrotron background scaled from the 408 MHz all-sky survey.
#pragma once

#include <array>
#include <string_view>

namespace corvane {

// The CMB as a radiometer sees it: (h f / k) / (exp(h f / (k T_CMB)) - 1), K.
double CmbRayleighJeans(double frequency_Hz);

// T_gal(f) = (T408 - T_CMB) (f / 408 MHz)^-beta, K. T408 includes the CMB, hence the subtraction.
double GalacticBackground(double t408_K, double beta, double frequency_MHz);

// The spectral index to use by default: 2.55 below 408 MHz, 2.695 to 3 GHz, 2.75 above
// (a recommendation drawn from Platania et al. 1998, 2003 and Guzman et al. 2011).
double DefaultSpectralIndex(double frequency_MHz);

// Above about 5 GHz near the Galactic plane, free-free emission makes the power law unreliable.
inline constexpr double kGalacticPowerLawLimit_MHz = 5000;

// 408 MHz brightness temperatures of the sky in a small dish's beam. Only the cold-sky value
// is a published figure; the others are round assumptions to start from, and say so: the
// Haslam et al. (1982) map averaged over the beam is the value to use.
struct SkyRegion {
    std::string_view name;
    double t408_K;
    std::string_view source;
    bool published;
};
inline constexpr std::array<SkyRegion, 3> kSkyRegions{{
    {"Cold sky", 23.9, "Price 1969: mean 408 MHz sky temperature within 24 deg of the south celestial pole", true},
    {"Average sky", 35.0,
     "Assumption, not a published value: a round figure for high Galactic latitudes; read your pointing off "
     "the Haslam 408 MHz map",
     false},
    {"Galactic plane", 150.0,
     "Assumption, not a published value: a round figure for the plane away from the centre; the map ranges "
     "far higher near the Galactic centre",
     false},
}};

// The ITU-R P.372-16 galactic noise of a short vertical antenna below about 100 MHz:
// Fam = 52 - 23 log f_MHz dB above k T0 B, and its antenna temperature T0 10^(Fam/10).
double P372GalacticFam(double frequency_MHz);
double P372GalacticTemperature(double frequency_MHz);

}  // namespace corvane
