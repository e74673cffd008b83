// The station budget.
#include "planning/budget.h"

#include <cmath>
#include <cstdio>

#include "planning/physics.h"
#include "planning/sky.h"

namespace corvane {

using namespace physics;

// Only the chain is set: LNA first, then the cable loss, then the SDR. Every other input keeps its
// BudgetInputs default.
BudgetInputs ReferenceStation() {
    BudgetInputs in;
    in.chain = {
        {"LNA", Stage::Kind::Amplifier, 30, 0.4, 0, 290},
        {"Cable", Stage::Kind::Loss, 0, 0, 6, 290},
        {"SDR", Stage::Kind::Amplifier, 0, 8, 0, 290},
    };
    return in;
}

// Every failing check is collected rather than stopping at the first. A chain with several bad
// stages therefore gives several "chain" entries, one per failing check.
std::vector<InputProblem> CheckBudget(const BudgetInputs& in) {
    std::vector<InputProblem> problems;
    const auto need = [&](bool ok, const char* input, const char* message) {
        if (!ok) problems.push_back({input, message});
    };
    // Each range is where the models hold and a station can be: beyond it a result would be a
    // number, not an answer.
    need(in.frequency_MHz > 0 && in.frequency_MHz <= 1e6, "frequency",
         "The frequency must lie above 0 and up to 1000 GHz, where the atmosphere's model (ITU-R P.676) holds.");
    need(in.diameter_m > 0 && in.diameter_m <= 1000, "diameter",
         "The dish diameter must lie above 0 and up to 1000 m.");
    need(in.efficiency > 0 && in.efficiency <= 1, "efficiency", "The efficiency must lie above 0 and up to 100 %.");
    need(in.elevation_deg >= 0 && in.elevation_deg <= 90, "elevation", "The elevation must lie from 0 to 90 deg.");
    need(in.t408_K >= 0 && in.t408_K <= 1e5, "t408", "The 408 MHz sky temperature must lie from 0 to 100000 K.");
    need(in.beta >= 1.5 && in.beta <= 4, "beta",
         "The spectral index must lie from 1.5 to 4 (the Galaxy's is 2.5 to 3).");
    need(in.spillFraction >= 0 && in.spillFraction <= 1, "spill", "The spillover must lie from 0 to 100 %.");
    need(in.ground_K >= 0 && in.ground_K <= 1000, "ground", "The ground temperature must lie from 0 to 1000 K.");
    need(in.feedLoss_dB >= 0 && in.feedLoss_dB <= 30, "feedLoss", "The feed loss must lie from 0 to 30 dB.");
    need(in.feedPhysical_K >= 0 && in.feedPhysical_K <= 1000, "feedTemp",
         "The feed's temperature must lie from 0 to 1000 K.");
    need(in.atmosphere.temperature_K >= 180 && in.atmosphere.temperature_K <= 330, "temperature",
         "The surface temperature must lie from 180 to 330 K.");
    // The dry part must be non-negative and the total, dry plus vapour, at most 1100 hPa.
    need(in.atmosphere.dryPressure_hPa >= 0 &&
             in.atmosphere.dryPressure_hPa + in.atmosphere.WaterVapourPressure_hPa() <= 1100,
         "pressure", "The pressure must lie from the water vapour's up to 1100 hPa.");
    need(in.atmosphere.waterVapour_gm3 >= 0 && in.atmosphere.waterVapour_gm3 <= 50, "humidity",
         "The water vapour density must lie from 0 to 50 g/m^3.");
    need(!in.chain.empty(), "chain", "The receiver chain has no stage: a receiver adds noise; enter at least its LNA.");
    // Loss stages are checked only for loss and physical temperature; every other kind only for
    // noise figure and gain.
    for (const Stage& s : in.chain) {
        if (s.kind == Stage::Kind::Loss) {
            need(s.loss_dB >= 0 && s.loss_dB <= 60, "chain", "A loss must lie from 0 to 60 dB.");
            need(s.physical_K >= 0 && s.physical_K <= 1000, "chain",
                 "A physical temperature must lie from 0 to 1000 K.");
        } else {
            need(s.noiseFigure_dB >= 0 && s.noiseFigure_dB <= 30, "chain", "A noise figure must lie from 0 to 30 dB.");
            need(s.gain_dB >= -50 && s.gain_dB <= 100, "chain", "An amplifier's gain must lie from -50 to 100 dB.");
        }
    }
    return problems;
}

// Sky terms above the atmosphere are reduced by the slant transmission. Atmosphere emission and
// spill are then added to give T_ant. The feed loss and chain are referred to the antenna port
// through the linear loss L. No input is checked here; CheckBudget does that separately.
Budget ComputeBudget(const BudgetInputs& in) {
    Budget b;
    const double f_GHz = in.frequency_MHz / 1000;
    const double lambda = kSpeedOfLight / (in.frequency_MHz * 1e6);

    b.cmb_K = CmbRayleighJeans(in.frequency_MHz * 1e6);
    b.galaxy_K = GalacticBackground(in.t408_K, in.beta, in.frequency_MHz);
    b.zenithAttenuation_dB = ZenithAttenuation(f_GHz, in.atmosphere);
    b.slantAttenuation_dB = SlantAttenuation(b.zenithAttenuation_dB, in.elevation_deg);
    b.atmosphereLoss = std::pow(10.0, -b.slantAttenuation_dB / 10);
    // At a 0.1 dB slant attenuation the transmission is 10^-0.01 ≈ 0.977, so the sky behind is
    // reduced by about 2.3 %.
    b.skyBehind_K = (b.cmb_K + b.galaxy_K) * b.atmosphereLoss;
    b.atmosphere_K = AtmosphereNoise(b.slantAttenuation_dB, in.atmosphere.temperature_K);
    // Spillover is an added term: the sky terms are not reduced by (1 - spill).
    b.spill_K = in.spillFraction * in.ground_K;
    b.antenna_K = b.skyBehind_K + b.atmosphere_K + b.spill_K;

    // With the default 0.3 dB, L = 1.0715, so the feed adds 0.0715 × 290 ≈ 20.7 K.
    const double L = FromDecibels(in.feedLoss_dB);
    b.feedLoss_K = (L - 1) * in.feedPhysical_K;
    b.chain = FriisCascade(in.chain);
    // The chain's temperature is stated at the LNA input. Multiplying by L moves it in front of
    // the loss, to the antenna port.
    b.receiver_K = L * b.chain.temperature_K;
    b.tsys_K = b.antenna_K + b.feedLoss_K + b.receiver_K;
    b.tsysLna_K = b.tsys_K / L;
    // The antenna's temperature is left out here, so this figure describes only the feed loss and
    // the receiver.
    b.receiverNoiseFigure_dB = NoiseFigure(b.feedLoss_K + b.receiver_K);
    b.systemNoiseFigure_dB = NoiseFigure(b.tsys_K);

    // At 1420.4 MHz, lambda ≈ 0.2111 m. For a 3 m dish, (pi × 3 / 0.2111)² ≈ 1994. Times 0.55 that
    // is about 1097, or 30.4 dBi.
    b.gain_dBi = ToDecibels(in.efficiency * std::pow(kPi * in.diameter_m / lambda, 2));
    // For the default 3 m dish and efficiency 0.55, this is 0.55 × 7.069 ≈ 3.89 m^2.
    b.effectiveArea_m2 = in.efficiency * kPi * in.diameter_m * in.diameter_m / 4;
    b.gOverT_dBK = b.gain_dBi - ToDecibels(b.tsys_K);
    b.sefd_Jy = 2 * kBoltzmann * b.tsys_K / b.effectiveArea_m2 / kJansky;

    // Warnings are only recorded; every figure above is still computed.
    if (f_GHz < 1)
        b.warnings.push_back(
            "Below 1 GHz the ITU atmosphere model is taken at its 1 GHz heights (an extrapolation; "
            "the zenith attenuation there is at most about 0.03 dB).");
    // A single warning is chosen: one below 5 deg, where the elevation was raised, and another
    // from 5 up to 10 deg.
    if (in.elevation_deg < kReliableElevation_deg)
        b.warnings.push_back(in.elevation_deg < kLowestElevation_deg
                                 ? "Below 5 deg the atmosphere is taken at 5 deg: the flat-earth path fails there."
                                 : "Below 10 deg the flat-earth path over-estimates the atmosphere.");
    if (in.frequency_MHz > kGalacticPowerLawLimit_MHz)
        b.warnings.push_back(
            "Above about 5 GHz the Galactic power law is unreliable near the plane (free-free "
            "emission, steepening).");
    if (in.frequency_MHz < 100 || in.frequency_MHz > 12000)
        b.warnings.push_back("The budget's models are meant for 0.1 to 12 GHz.");
    // Each chain stage's share is scaled by the same feed loss factor as receiver_K, so the shares
    // sum to the chain's part of receiver_K.
    for (const double share : b.chain.contributions) b.stageAtAntenna_K.push_back(FromDecibels(in.feedLoss_dB) * share);
    if (in.betaRecommended) {
        // snprintf cuts the note at 159 characters. %g prints beta with up to six significant
        // digits, such as 2.695.
        char note[160];
        std::snprintf(note, sizeof note,
                      "The spectral index %g is the one recommended for this frequency, not a measured one.", in.beta);
        b.assumptions.push_back(note);
    }
    b.assumptions.push_back("Spillover is added to the sky terms, not weighted against them.");
    return b;
}

}  // namespace corvane
