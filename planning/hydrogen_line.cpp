// Hydrogen-line conversions.
#include "planning/hydrogen_line.h"

#include <cmath>

#include "planning/physics.h"

namespace corvane::hi {

namespace {
// c in km/s, so every velocity here is in km/s and every frequency in Hz.
constexpr double kC_kms = physics::kSpeedOfLight / 1000;
}

// A frequency above the rest frequency gives a negative (approaching) velocity, and the inverse
// below maps it back.
double RadioVelocity_kms(double f) { return kC_kms * (1 - f / kRestFrequency_Hz); }
double FrequencyForRadioVelocity_Hz(double v) { return kRestFrequency_Hz * (1 - v / kC_kms); }
double OpticalVelocity_kms(double f) { return kC_kms * (kRestFrequency_Hz / f - 1); }
double RelativisticVelocity_kms(double f) {
    const double f02 = kRestFrequency_Hz * kRestFrequency_Hz;
    // (f0^2 - f^2) / (f0^2 + f^2) keeps the speed below c for any positive frequency.
    return kC_kms * (f02 - f * f) / (f02 + f * f);
}
double VelocityResolution_kms(double channel_Hz) { return kC_kms * channel_Hz / kRestFrequency_Hz; }
double ChannelWidth_Hz(double v) { return v / kC_kms * kRestFrequency_Hz; }
double ColumnDensity_cm2(double integral) { return 1.823e18 * integral; }
double GaussianLineIntegral_Kkms(double peak, double fwhm) {
    // sqrt(pi / (4 ln 2)) is the header's 1.064467, the area of a unit-peak Gaussian over its
    // FWHM.
    return std::sqrt(physics::kPi / (4 * std::log(2.0))) * peak * fwhm;
}

}  // namespace corvane::hi
