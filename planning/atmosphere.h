// Clear-sky gaseous attenuation by ITU-R P.676-13 (Annex 1 line by line, Annex 2 equivalent
// heights) and the atmosphere's noise by ITU-R P.372-16. Rain and cloud are not included.
#pragma once

namespace corvane {

struct Atmosphere {
    double dryPressure_hPa = 1013.25;  // p, the dry-air part of the barometer's reading
    double temperature_K = 288.15;     // at the surface
    double waterVapour_gm3 = 7.5;      // rho, g/m^3

    double WaterVapourPressure_hPa() const;  // e = rho T / 216.7
    double TotalPressure_hPa() const;        // P = p + e
    // From a barometer's total pressure.
    static Atmosphere FromTotalPressure(double total_hPa, double temperature_K, double waterVapour_gm3);
};

// The ITU's reference conditions: 1013.25 hPa of dry air, 288.15 K, 7.5 g/m^3.
inline constexpr Atmosphere kStandardAtmosphere{};

struct SpecificAttenuation {
    double oxygen_dBkm;
    double waterVapour_dBkm;
    double Total() const { return oxygen_dBkm + waterVapour_dBkm; }
};

// gamma_o and gamma_w, dB/km, at a frequency in GHz (P.676-13 Annex 1, 1 to 1000 GHz).
SpecificAttenuation GaseousAttenuation(double frequency_GHz, const Atmosphere& atmosphere);

struct EquivalentHeights {
    double oxygen_km;
    double waterVapour_km;
    bool clamped;  // below 1 GHz the oxygen height is taken at its 1 GHz value
};
EquivalentHeights EquivalentHeight(double frequency_GHz, const Atmosphere& atmosphere);

// Zenith attenuation A = gamma_o h_o + gamma_w h_w, dB.
double ZenithAttenuation(double frequency_GHz, const Atmosphere& atmosphere);

// The flat-earth slant path A / sin(el) holds down to about 5-10 deg; lower elevations are
// taken at 5 deg (and the caller warns).
inline constexpr double kLowestElevation_deg = 5;
inline constexpr double kReliableElevation_deg = 10;
double SlantAttenuation(double zenith_dB, double elevation_deg);

// P.372 mean radiating temperature Tmr = 37.34 + 0.81 Ts, and the sky noise of an attenuation
// A: Tmr (1 - 10^(-A/10)).
double MeanRadiatingTemperature(double surface_K);
double AtmosphereNoise(double attenuation_dB, double surface_K);

}  // namespace corvane
