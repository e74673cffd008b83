// Radiometer sensitivity and its solutions.
#include "planning/radiometer.h"

#include <cmath>
#include <cstdio>

#include "planning/physics.h"

namespace corvane {

using namespace physics;

// Dicke and on/off switching both take 2.
double SwitchingFactor(Switching s) { return s == Switching::TotalPower ? 1 : 2; }

double Radiometer::Ks() const { return SwitchingFactor(switching) * extraFactor; }
// Switching removes gain drift, so only total power keeps it.
double Radiometer::Drift() const { return switching == Switching::TotalPower ? gainDrift : 0; }

double Radiometer::Sigma(double integration_s) const {
    // For example, with Ks 1, one polarisation, 1 MHz and 1 s, the noise term is 1e-6 and sigma is
    // Tsys times 1e-3 when there is no drift.
    const double noise = Ks() * Ks() / (polarisations * bandwidth_Hz * integration_s);
    return tsys_K * std::sqrt(noise + Drift() * Drift());
}

namespace {

// r^2 - (dG/G)^2 with r = T_A / (N Tsys); no solution when it is not positive.
Solved Headroom(const Radiometer& r, double antenna_K, double snr, double& headroom) {
    // N sigma = T_A gives Ks^2 / (n B tau) = r^2 - drift^2, so only a positive, finite headroom is
    // solvable. The 0.0 only marks success; the callers replace it.
    const double ratio = antenna_K / (snr * r.tsys_K);
    headroom = ratio * ratio - r.Drift() * r.Drift();
    if (headroom > 0 && std::isfinite(headroom)) return {0.0, {}};
    char why[320];
    std::snprintf(why, sizeof why,
                  "unreachable: gain drift (dG/G = %.3g) holds the noise at %.3g mK however long you integrate, "
                  "and %g sigma needs %.3g mK; switch (Dicke or on/off) or scan faster than the drift",
                  r.Drift(), r.Floor() * 1e3, snr, antenna_K / snr * 1e3);
    // When T_A is zero, negative or NaN, this replaces the drift message.
    if (!(antenna_K > 0)) std::snprintf(why, sizeof why, "unreachable: the source adds no antenna temperature");
    return {std::nullopt, why};
}

}  // namespace

Solved TimeFor(const Radiometer& r, double antenna_K, double snr) {
    double headroom = 0;
    Solved s = Headroom(r, antenna_K, snr, headroom);
    // tau = Ks^2 / (n B headroom). For example, T_A 0.1 K, Tsys 100 K, N 5 and no drift give r =
    // 2e-4 and headroom 4e-8, so 1 MHz needs 25 s.
    if (s.value) s.value = r.Ks() * r.Ks() / (r.polarisations * r.bandwidth_Hz * headroom);
    // A time shorter than 1/B is replaced by 1/B, with atFloor set and a reason that replaces the
    // empty one.
    if (s.value && *s.value < 1 / r.bandwidth_Hz) {
        char why[200];
        std::snprintf(why, sizeof why,
                      "within 1/B = %.3g s, the shortest time a %.3g MHz radiometer can integrate: the detector's "
                      "own frame sets the floor",
                      1 / r.bandwidth_Hz, r.bandwidth_Hz / 1e6);
        s = {1 / r.bandwidth_Hz, why, true};
    }
    return s;
}

Solved BandwidthFor(const Radiometer& r, double antenna_K, double snr, double integration_s) {
    double headroom = 0;
    Solved s = Headroom(r, antenna_K, snr, headroom);
    // The same relation with tau fixed: B = Ks^2 / (n tau headroom). No 1/B floor is applied here.
    if (s.value) s.value = r.Ks() * r.Ks() / (r.polarisations * integration_s * headroom);
    return s;
}

std::optional<double> RequiredAntennaTemperature(const Radiometer& r, double snr, double integration_s) {
    // On the source the noise is s (Tsys + T_A), so T_A = N s (Tsys + T_A), solved for T_A. An ns
    // of 1 or more, or NaN, gives no value.
    const double ns = snr * r.Sigma(integration_s) / r.tsys_K;
    if (!(ns < 1)) return std::nullopt;
    return ns * r.tsys_K / (1 - ns);
}

Solved DiameterFor(const Radiometer& r, double snr, double integration_s, double flux_Jy, double efficiency,
                   double dilution) {
    if (!(flux_Jy > 0) || !(efficiency > 0)) return {std::nullopt, "unreachable: no flux to collect"};
    const std::optional<double> needed = RequiredAntennaTemperature(r, snr, integration_s);
    if (!needed)
        return {std::nullopt,
                "unreachable: the source's own noise grows with the dish as fast as its signal; more bandwidth or "
                "time is needed, not a larger dish"};
    // From T_A = eta (pi D^2 / 4) S / (2 k K), solved for D with the needed T_A. A larger dilution
    // calls for a larger dish.
    return {std::sqrt(8 * kBoltzmann * dilution * *needed / (efficiency * kPi * flux_Jy * kJansky)), {}};
}

}  // namespace corvane
