// Cosmic and Galactic backgrounds.
#include "planning/sky.h"

#include <cmath>

#include "planning/physics.h"

namespace corvane {

using namespace physics;

double CmbRayleighJeans(double frequency_Hz) {
    // x is h f / k in kelvin. expm1 keeps precision when x / T_CMB is small, at low frequencies,
    // where the result tends to T_CMB.
    const double x = kPlanck * frequency_Hz / kBoltzmann;  // h f / k, in K
    return x / std::expm1(x / kTcmb);
}

double GalacticBackground(double t408_K, double beta, double frequency_MHz) {
    return (t408_K - kTcmb) * std::pow(frequency_MHz / 408.0, -beta);
}

double DefaultSpectralIndex(double frequency_MHz) {
    // Exactly 408 MHz and exactly 3000 MHz both take 2.695.
    if (frequency_MHz < 408) return 2.55;
    return frequency_MHz <= 3000 ? 2.695 : 2.75;
}

// For example, 10 MHz gives 52 - 23 = 29 dB above k T0 B.
double P372GalacticFam(double frequency_MHz) { return 52 - 23 * std::log10(frequency_MHz); }
double P372GalacticTemperature(double frequency_MHz) { return kT0 * FromDecibels(P372GalacticFam(frequency_MHz)); }

}  // namespace corvane
