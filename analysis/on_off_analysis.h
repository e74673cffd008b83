// An on/off run read together: the power rows on the source and on the reference beside it
// (position switching), each dwell averaged, each dwell on the source less the reference dwells
// on either side of it, and the mean of those differences with its error. The radiometer
// equation for position switching gives the noise to expect: with equal time on and off, twice
// the total-power noise for the whole time (Ks = 2; the Green Bank 140-ft rules, as in
// Wilson, Rohlfs & Huttemeister, Tools of Radio Astronomy).
#pragma once

#include <string>
#include <vector>

#include "analysis/cross_scan.h"
#include "analysis/pointing_recording.h"
#include "analysis/power_recording.h"
#include "analysis/scan_analysis.h"

namespace corvane::analysis {

// One dwell: its mark ("on" or "off"), its middle, its rows' mean power and that mean's error
// from the rows' scatter, the integration time it holds.
struct OnOffDwell {
    bool on = false;
    double utc_s = 0, power = 0, error = 0, time_s = 0;
    int rows = 0;
};

struct OnOffResult {
    std::string target;
    std::vector<OnOffDwell> dwells;
    // Each on dwell less the mean of the off dwells beside it, in the recording's unit, and as a
    // fraction of the off level: the source's antenna temperature over the system's.
    std::vector<double> differences, ratios;
    Measured difference, ratio;
    double onTime_s = 0, offTime_s = 0;
    // The radiometer equation's error of the ratio for the time on and off at the recording's
    // bandwidth (the complex sample rate): (on/off) sqrt(1/(B t_on) + 1/(B t_off)), each level
    // scattering by itself over sqrt(B t); for a weak source the factor on/off is near 1.
    double idealRatioError = 0;
    bool errorFromDifferences = false;  // the error from the differences' scatter (3 or more), else the rows'
};

// Throws AnalysisError when the recordings are of different runs, when no on dwell has an off
// dwell beside it, or when the recording does not say its sample rate and integration time.
OnOffResult AnalyseOnOff(const PowerRecording& power, const PointingRecording& pointing);

// The source's rise over the reference and the noise of it beside the radiometer equation's.
std::vector<Comparison> OnOffComparisons(const OnOffResult& result);

}  // namespace corvane::analysis
