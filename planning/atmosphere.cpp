// ITU-R P.676-13 line sums and equivalent heights, and the P.372 sky noise.
#include "planning/atmosphere.h"

#include <algorithm>
#include <cmath>
#include <iterator>

#include "data/itu_r_p676_13.inc"
#include "planning/physics.h"

namespace corvane {

// At the standard 7.5 g/m^3 and 288.15 K this gives 2161.1 / 216.7 ≈ 9.97 hPa.
double Atmosphere::WaterVapourPressure_hPa() const { return waterVapour_gm3 * temperature_K / 216.7; }
double Atmosphere::TotalPressure_hPa() const { return dryPressure_hPa + WaterVapourPressure_hPa(); }

// The total is first stored as the dry part, then reduced by e. Since e depends only on
// temperature and vapour, TotalPressure_hPa returns total_hPa again. For example, 1013.25 hPa
// gives a dry pressure of about 1003.28 hPa.
Atmosphere Atmosphere::FromTotalPressure(double total_hPa, double temperature_K, double waterVapour_gm3) {
    Atmosphere a{total_hPa, temperature_K, waterVapour_gm3};
    a.dryPressure_hPa = total_hPa - a.WaterVapourPressure_hPa();
    return a;
}

// Each oxygen and water line adds strength × shape. The dry continuum joins the oxygen sum, and
// 0.1820 f turns the sums into dB/km with f in GHz. theta = 300/T needs a nonzero temperature.
SpecificAttenuation GaseousAttenuation(double f, const Atmosphere& atm) {
    const double p = atm.dryPressure_hPa;
    const double theta = 300.0 / atm.temperature_K;
    const double e = atm.WaterVapourPressure_hPa();

    double oxygen = 0;  // N'' of the oxygen lines
    for (const auto& line : itu676::kOxygenLines) {
        const double f0 = line[0], a1 = line[1], a2 = line[2], a3 = line[3], a4 = line[4], a5 = line[5], a6 = line[6];
        const double strength = a1 * 1e-7 * p * std::pow(theta, 3) * std::exp(a2 * (1 - theta));
        double width = a3 * 1e-4 * (p * std::pow(theta, 0.8 - a4) + 1.1 * e * theta);
        // The added constant keeps the oxygen line width at least sqrt(2.25e-6) = 1.5e-3, even at
        // very low pressure.
        width = std::sqrt(width * width + 2.25e-6);  // Zeeman splitting
        const double delta = (a5 + a6 * theta) * 1e-4 * (p + e) * std::pow(theta, 0.8);
        // The second term is the line's mirror at -f0. The delta terms shift the shape toward or
        // away from each side.
        const double shape = f / f0 *
                             ((width - delta * (f0 - f)) / ((f0 - f) * (f0 - f) + width * width) +
                              (width - delta * (f0 + f)) / ((f0 + f) * (f0 + f) + width * width));
        oxygen += strength * shape;
    }
    // The dry continuum: Debye spectrum of oxygen below 10 GHz and nitrogen's pressure absorption.
    const double d = 5.6e-4 * (p + e) * std::pow(theta, 0.8);
    const double dry = f * p * theta * theta *
                       (6.14e-5 / (d * (1 + (f / d) * (f / d))) +
                        1.4e-12 * p * std::pow(theta, 1.5) / (1 + 1.9e-5 * std::pow(f, 1.5)));

    double water = 0;
    for (const auto& line : itu676::kWaterVapourLines) {
        const double f0 = line[0], b1 = line[1], b2 = line[2], b3 = line[3], b4 = line[4], b5 = line[5], b6 = line[6];
        const double strength = b1 * 1e-1 * e * std::pow(theta, 3.5) * std::exp(b2 * (1 - theta));
        double width = b3 * 1e-4 * (p * std::pow(theta, b4) + b5 * e * std::pow(theta, b6));
        // The pressure width is combined with the Doppler width, which grows with the line
        // frequency and with 1/theta.
        width = 0.535 * width + std::sqrt(0.217 * width * width + 2.1316e-12 * f0 * f0 / theta);  // Doppler
        const double shape =
            f / f0 * (width / ((f0 - f) * (f0 - f) + width * width) + width / ((f0 + f) * (f0 + f) + width * width));
        water += strength * shape;
    }
    return {0.1820 * f * (oxygen + dry), 0.1820 * f * water};
}

// The oxygen height is interpolated linearly in a frequency table, with the frequency clamped to
// the table's range. The water height uses the true frequency with three resonance terms. clamped
// is set only below the table's first frequency, not above its last.
EquivalentHeights EquivalentHeight(double f, const Atmosphere& atm) {
    constexpr auto& table = itu676::kOxygenHeight;
    constexpr std::size_t rows = std::size(table);
    const bool clamped = f < table[0][0];
    const double at = std::clamp(f, table[0][0], table[rows - 1][0]);
    std::size_t i = 0;
    while (i + 2 < rows && table[i + 1][0] <= at) ++i;
    const double t = (at - table[i][0]) / (table[i + 1][0] - table[i][0]);
    double coeff[4];
    for (int k = 0; k < 4; ++k) coeff[k] = table[i][k + 1] + t * (table[i + 1][k + 1] - table[i][k + 1]);
    const double Ps = atm.TotalPressure_hPa();
    // The interpolated coefficients make the oxygen height linear in surface temperature, total
    // pressure and water vapour density.
    const double oxygen = coeff[0] + coeff[1] * atm.temperature_K + coeff[2] * Ps + coeff[3] * atm.waterVapour_gm3;

    struct Line {
        double f, a, b;
    };
    constexpr Line kLines[] = {{22.235080, 2.6846, 2.7649}, {183.310087, 5.8905, 4.9219}, {325.152888, 2.9810, 3.0748}};
    double water = 5.6585e-5 * f + 1.8348;
    for (const Line& l : kLines) water += l.a / ((f - l.f) * (f - l.f) + l.b);
    return {oxygen, water, clamped};
}

double ZenithAttenuation(double f, const Atmosphere& atm) {
    const SpecificAttenuation g = GaseousAttenuation(f, atm);
    const EquivalentHeights h = EquivalentHeight(f, atm);
    return g.oxygen_dBkm * h.oxygen_km + g.waterVapour_dBkm * h.waterVapour_km;
}

// Elevations below 5 deg are raised to 5 deg, where 1/sin(5 deg) ≈ 11.5. At 90 deg the zenith
// value is returned unchanged.
double SlantAttenuation(double zenith_dB, double elevation_deg) {
    const double el = std::clamp(elevation_deg, kLowestElevation_deg, 90.0);
    return zenith_dB / std::sin(el * physics::kDegree);
}

// At 288.15 K this gives 37.34 + 233.40 = 270.74 K.
double MeanRadiatingTemperature(double surface_K) { return 37.34 + 0.81 * surface_K; }

double AtmosphereNoise(double attenuation_dB, double surface_K) {
    return MeanRadiatingTemperature(surface_K) * (1 - std::pow(10.0, -attenuation_dB / 10));
}

}  // namespace corvane
