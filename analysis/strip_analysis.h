// A strip along the Galactic plane read together: the rotator's dwells at each longitude
// ("strip" in the pointing recording), the spectra recorded wholly within each dwell averaged,
// their velocities put in the LSRK frame for where the beam looked, each spectrum's baseline
// (a polynomial over the line-free velocities) divided out, and the profiles set side by side on
// one velocity axis: a position-velocity diagram of the hydrogen line.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/line_analysis.h"
#include "analysis/pointing_recording.h"
#include "analysis/power_recording.h"
#include "analysis/terminal_velocity.h"

namespace corvane::analysis {

struct StripPosition {
    double l_deg = 0, b_deg = 0, ra_deg = 0, dec_deg = 0;  // where the beam looked, the dwell's mean
    double firstUtc_s = 0, lastUtc_s = 0;                  // of the dwell
    std::size_t spectra = 0;                               // averaged into its profile
    double lsrk_kms = 0;                                   // the correction added to topocentric velocities
    std::vector<double> profile;  // (spectrum - baseline) / baseline on the strip's velocity axis
    double noise = 0;             // the profile's scatter in the line-free channels
};

struct StripResult {
    std::string target;
    std::vector<double> velocity_kms;  // v_LSRK, radio convention, rising, evenly spaced
    std::vector<StripPosition> positions;
    double step_deg = 0;  // between the positions' longitudes
};

// The spectra recording beside the power recording (its run), the line-free velocities and the
// baseline's order as the line analysis takes them (none given: the band's outer sixths). Throws AnalysisError when the
// recordings are of different runs, the strip has no dwell with two whole spectra in it, the spectra do not say their
// frequencies, or the pointing recording does not give the beam's RA/Dec and l/b; and LineError for a dwell whose
// spectrum has too few line-free channels.
StripResult AnalyseStrip(const PowerRecording& power, const PointingRecording& pointing, const std::string& spectraPath,
                         const std::vector<VelocityRange>& lineFree, int order = 1);

// The position's terminal velocity (terminal_velocity.h) from its profile's channels that have
// a value; nothing when the profile shows no edge to fit.
std::optional<TerminalVelocity> TerminalVelocityOf(const StripResult& strip, const StripPosition& position);

}  // namespace corvane::analysis
