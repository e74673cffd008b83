// The 21 cm line of neutral hydrogen: Doppler velocities, channel widths and column density.
#pragma once

namespace corvane::hi {

inline constexpr double kRestFrequency_Hz = 1420405751.768;  // Hellwig et al. 1970, +-0.002 Hz

// Radio convention (v > 0 receding), the one radio-astronomy spectra use: v = c (1 - f/f0).
double RadioVelocity_kms(double frequency_Hz);
double FrequencyForRadioVelocity_Hz(double velocity_kms);
// The optical and relativistic conventions, for comparison.
double OpticalVelocity_kms(double frequency_Hz);
double RelativisticVelocity_kms(double frequency_Hz);
// Channel width and velocity resolution: dv = c df / f0.
double VelocityResolution_kms(double channel_Hz);
double ChannelWidth_Hz(double velocity_kms);
// N_HI = 1.823e18 * integral of Tb dv (optically thin), cm^-2; a Gaussian line's integral is
// 1.064467 * peak * FWHM.
double ColumnDensity_cm2(double integral_Kkms);
double GaussianLineIntegral_Kkms(double peak_K, double fwhm_kms);

}  // namespace corvane::hi
