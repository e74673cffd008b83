// The system-temperature budget of a station at one reference plane, the antenna port:
// sky, atmosphere and ground, the loss in front of the LNA and the receiver chain, and the
// station's G/T and SEFD that follow.
#pragma once

#include <string>
#include <vector>

#include "planning/atmosphere.h"
#include "planning/noise.h"

namespace corvane {

struct BudgetInputs {
    double frequency_MHz = 1420.405751768;
    double diameter_m = 3;
    double efficiency = 0.55;  // aperture efficiency, a fraction; excludes a feed loss entered below
    double elevation_deg = 45;
    Atmosphere atmosphere = kStandardAtmosphere;
    double t408_K = 23.9;         // the sky at 408 MHz in the beam, CMB included
    double beta = 2.695;          // temperature spectral index of the Galaxy
    double spillFraction = 0.03;  // of the beam that sees the ground
    double ground_K = 290;
    double feedLoss_dB = 0.3;  // in front of the LNA
    double feedPhysical_K = 290;
    std::vector<Stage> chain;      // LNA first
    bool betaRecommended = false;  // beta is the recommended one for the frequency, not typed
};

// The reference station E1 of docs/physics.md: 3 m, 55 %, 45 deg, standard atmosphere, cold
// sky, 3 % spill at 290 K, 0.3 dB feed loss, LNA 0.4 dB / 30 dB, 6 dB cable, SDR 8 dB.
BudgetInputs ReferenceStation();

// Where an input cannot be used, by its name; empty when every input is usable.
struct InputProblem {
    std::string input;
    std::string message;
};
std::vector<InputProblem> CheckBudget(const BudgetInputs& in);

struct Budget {
    // Sky and ground, at the antenna port, K.
    double cmb_K = 0;           // the CMB in Rayleigh-Jeans units, above the atmosphere
    double galaxy_K = 0;        // above the atmosphere
    double atmosphereLoss = 1;  // t_atm = 10^(-A/10)
    double skyBehind_K = 0;     // (cmb + galaxy) t_atm
    double atmosphere_K = 0;
    double spill_K = 0;
    double antenna_K = 0;  // T_ant, everything the antenna brings
    // The receiving side, at the antenna port, K.
    double feedLoss_K = 0;              // (L - 1) Tphys
    Cascade chain;                      // at the LNA input
    double receiver_K = 0;              // L T_cascade
    double tsys_K = 0;                  // at the antenna port
    double tsysLna_K = 0;               // the same referred to the LNA input
    double receiverNoiseFigure_dB = 0;  // feed loss and chain, at the antenna port
    double systemNoiseFigure_dB = 0;    // the whole system, what the main window's noise figure means
    double zenithAttenuation_dB = 0;
    double slantAttenuation_dB = 0;
    double gain_dBi = 0;
    double effectiveArea_m2 = 0;
    double gOverT_dBK = 0;
    double sefd_Jy = 0;                    // per polarisation channel
    std::vector<double> stageAtAntenna_K;  // each chain stage's share, referred to the antenna port
    std::vector<std::string> warnings;     // where a model is stretched: said, not refused
    std::vector<std::string> assumptions;  // what the budget takes for granted: said beside it
};

Budget ComputeBudget(const BudgetInputs& in);

}  // namespace corvane
