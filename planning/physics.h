// Physical constants of the planning tools, as CODATA and the SI define them exactly. (The main
// window's model keeps its own rounded constants, 3.0e8 and 1.38e-23, as its texts require.)
#pragma once

namespace corvane::physics {

inline constexpr double kBoltzmann = 1.380649e-23;    // J/K, exact since 2019
inline constexpr double kSpeedOfLight = 299792458.0;  // m/s, exact
inline constexpr double kPlanck = 6.62607015e-34;     // J s, exact
inline constexpr double kT0 = 290.0;                  // K, reference temperature of noise figures
inline constexpr double kJansky = 1e-26;              // W m^-2 Hz^-1
inline constexpr double kSolarFluxUnit = 1e-22;       // W m^-2 Hz^-1 = 1e4 Jy
inline constexpr double kTcmb = 2.72548;              // K, Fixsen 2009
inline constexpr double kPi = 3.14159265358979323846;
inline constexpr double kDegree = kPi / 180.0;

// 10 log10(x) and its inverse.
double ToDecibels(double ratio);
double FromDecibels(double dB);

}  // namespace corvane::physics
