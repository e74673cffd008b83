// G/T measured with a Y-factor: the rise in noise when a source of known flux fills the beam.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace corvane {

struct YFactorInputs {
    double rise_dB = 0;  // on/off power ratio
    double flux_Jy = 0;  // the source's total flux density at the time
    double frequency_MHz = 0;
    double dilution = 1;       // K of the source for the beam
    double atmosphere_dB = 0;  // attenuation toward the source
};

struct GOverT {
    double ratio_perK = 0;  // linear
    double dBK = 0;
    // For a reading error of +-0.1 dB; no low end when the rise less 0.1 dB is no rise at all.
    std::optional<double> lowDBK;
    double highDBK = 0;
    std::vector<std::string> warnings;
};

// G/T = 8 pi k (Y - 1) K L_atm / (lambda^2 S), for one polarisation of an unpolarised source.
// The rise must be above 0 dB (callers check it: no rise, no G/T).
GOverT MeasureGOverT(const YFactorInputs& in, bool sourceIsSun);

// The Y a station of G/T (dB/K) would see: the forward check.
double ExpectedY(double gOverT_dBK, double flux_Jy, double frequency_MHz, double dilution = 1,
                 double atmosphere_dB = 0);

// The system temperature a measured G/T implies for a gain in dBi.
double ImpliedTsys(double gain_dBi, double gOverT_dBK);

// One sentence on what a difference between the measured and the predicted G/T usually means.
std::string DifferenceText(double measuredMinusPredicted_dB);

}  // namespace corvane
