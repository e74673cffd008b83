// The radiometer equation with a switching factor, one or two polarisations and gain drift,
// and what it takes to reach a signal-to-noise ratio: time, bandwidth or dish size.
#pragma once

#include <optional>
#include <string>

namespace corvane {

enum class Switching { TotalPower, Dicke, OnOff };
// Ks: total power 1; Dicke switching against a load 2 (Dicke 1946); ON/OFF position switching
// with equal times on and off 2 against the total time (NRAO 140-ft rule).
double SwitchingFactor(Switching s);

struct Radiometer {
    double tsys_K = 0;
    double bandwidth_Hz = 0;
    Switching switching = Switching::TotalPower;
    int polarisations = 1;   // 2 when two orthogonal channels of an unpolarised source are averaged
    double gainDrift = 0;    // Delta G / G over the measurement; switching removes it
    double extraFactor = 1;  // a spectrometer's own loss, e.g. 1.235 for a 3-level correlator

    double Ks() const;
    double Drift() const;  // the drift that applies: none when switched
    // sigma_T = Tsys sqrt(Ks^2 / (n B tau) + (dG/G)^2), K.
    double Sigma(double integration_s) const;
    // sigma_T for unlimited time: the drift floor.
    double Floor() const { return tsys_K * Drift(); }
};

// An answer that may not exist: more integration cannot beat gain drift.
struct Solved {
    std::optional<double> value;
    std::string why;  // when there is no value, or what limits the value
    // The value is a floor, not the answer: the radiometer equation needs B tau >> 1, so a time
    // to N sigma shorter than 1/B is given as 1/B.
    bool atFloor = false;
};

// The time (s) to reach `snr` on a source of antenna temperature T_A.
Solved TimeFor(const Radiometer& r, double antenna_K, double snr);
// The bandwidth (Hz) for `snr` in a given time.
Solved BandwidthFor(const Radiometer& r, double antenna_K, double snr, double integration_s);
// The antenna temperature needed for `snr` when the source's own noise adds to Tsys:
// T_A = N s Tsys / (1 - N s) with s = sigma / Tsys; none when N s >= 1. And the dish
// diameter (m) that gives it for a source of flux S (dilution K, aperture efficiency eta).
std::optional<double> RequiredAntennaTemperature(const Radiometer& r, double snr, double integration_s);
Solved DiameterFor(const Radiometer& r, double snr, double integration_s, double flux_Jy, double efficiency,
                   double dilution = 1);

}  // namespace corvane
