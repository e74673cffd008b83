// The Y-factor method.
#include "planning/gt_measurement.h"

#include <cmath>
#include <cstdio>

#include "planning/physics.h"

namespace corvane {

using namespace physics;

namespace {

// Inverts the Y-factor relation given in the header, with y as the linear on/off ratio. The
// wavelength comes from the frequency in MHz, and kJansky turns the flux into W m^-2 Hz^-1. A y of
// 1 gives 0, and a y below 1 gives a negative ratio.
double GOverTOf(double y, const YFactorInputs& in) {
    const double lambda = kSpeedOfLight / (in.frequency_MHz * 1e6);
    return 8 * kPi * kBoltzmann * (y - 1) * in.dilution * FromDecibels(in.atmosphere_dB) /
           (lambda * lambda * in.flux_Jy * kJansky);
}

}  // namespace

GOverT MeasureGOverT(const YFactorInputs& in, bool sourceIsSun) {
    GOverT g;
    g.ratio_perK = GOverTOf(FromDecibels(in.rise_dB), in);
    g.dBK = ToDecibels(g.ratio_perK);
    // The low end is set only when the rise less 0.1 dB stays above 0 dB, so its y stays above 1
    // and the decibel conversion gets a positive ratio. For example, a 0.3 dB rise takes its ends
    // from 0.2 dB and 0.4 dB.
    if (in.rise_dB > 0.1) g.lowDBK = ToDecibels(GOverTOf(FromDecibels(in.rise_dB - 0.1), in));
    g.highDBK = ToDecibels(GOverTOf(FromDecibels(in.rise_dB + 0.1), in));
    // The warning quotes the two ends just computed, so it has to come after both. With no low end
    // it gives only the upper bound.
    if (in.rise_dB < 0.5) {
        char range[120];
        if (g.lowDBK)
            std::snprintf(range, sizeof range, "from %.2f to %.2f dB/K", *g.lowDBK, g.highDBK);
        else
            std::snprintf(range, sizeof range, "anywhere below %.2f dB/K", g.highDBK);
        g.warnings.push_back(std::string("A rise under 0.5 dB: reading errors dominate (a 0.1 dB error puts G/T ") +
                             range + ").");
    }
    if (sourceIsSun && in.rise_dB > 10)
        g.warnings.push_back("A rise over 10 dB on the Sun: the receiver may compress, which reads G/T too low.");
    return g;
}

// GOverTOf solved for Y. The rise in dB of this Y, fed to MeasureGOverT with the same inputs,
// gives back the same G/T.
double ExpectedY(double gOverT_dBK, double flux_Jy, double frequency_MHz, double dilution, double atmosphere_dB) {
    const double lambda = kSpeedOfLight / (frequency_MHz * 1e6);
    return 1 + FromDecibels(gOverT_dBK) * lambda * lambda * flux_Jy * kJansky /
                   (8 * kPi * kBoltzmann * dilution * FromDecibels(atmosphere_dB));
}

// Tsys = G / (G/T), taken as a difference in dB and converted once. For example, 30 dBi and 10
// dB/K give 10^2 = 100 K.
double ImpliedTsys(double gain_dBi, double gOverT_dBK) { return FromDecibels(gain_dBi - gOverT_dBK); }

std::string DifferenceText(double d) {
    // A negative d means the measured G/T falls below the predicted one.
    if (std::fabs(d) < 0.5) return "Measurement and budget agree within half a decibel.";
    if (d < 0)
        return "The station does worse than its budget: usually a lower feed efficiency (illumination, spillover), "
               "losses in front of the LNA, or the source off the beam's centre (pointing).";
    return "The station does better than its budget: usually the budget's efficiency or losses are too pessimistic, "
           "or the source's flux was under-estimated (a flaring Sun).";
}

}  // namespace corvane
