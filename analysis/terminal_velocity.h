// The terminal velocity of a hydrogen profile toward the inner Galaxy: the highest velocity the
// rotation gives along the line of sight, the tangent point's. There the velocity is stationary
// along the path, so that a path of gas crowds into a few km/s: the profile of gas of uniform
// density rises toward the terminal velocity v_t as 1/sqrt(v_t - v) and stops at it. The gas's
// velocity dispersion blurs that edge: the profile near it is
//     P(v) = c + A E((v - v_t)/sigma),   E(x) = integral over u > 0 of u^(-1/2) G(x + u) du,
// G the unit Gaussian, which peaks 0.76 sigma below v_t and falls to half its peak 0.70 sigma
// above it (so that the velocity of half the peak alone, as often read off, lies high by 0.7
// sigma). The terminal velocity is the v_t of that edge fitted to the profile (GSL's trust-region
// least squares), with sigma, A and c free: for a profile of a beam within 90 deg of the
// Galactic centre (0 < l < 90 deg; for 270 < l < 360 mirror the velocities).
#pragma once

#include <vector>

#include "analysis/analysis_error.h"

namespace corvane::analysis {

struct TerminalVelocity {
    double velocity_kms = 0;    // v_t of the fitted edge
    double dispersion_kms = 0;  // its sigma
    double peak = 0;            // the tangent feature's highest point, in the profile's units
    double halfPeak_kms = 0;    // the highest velocity where the profile stands at half that peak
    double noise = 0;           // the profile's scatter from channel to channel
};

// E(x) above.
double BlurredEdge(double x);

// For a profile with its baseline taken off (zero where there is no line), channel by channel in
// either order of velocity. The edge is the highest velocity where the profile stands
// `threshold` times its channel-to-channel noise above zero in two channels running; the tangent
// feature's peak the profile's highest point within `featureWidth_kms` below that. The channels
// fitted reach from 1 sigma below v_t (the peak and the edge, where the 1/sqrt crowding holds
// best) to 6 sigma above it. A profile whose crowding is not exactly 1/sqrt reads a little low:
// the simulator's test Galaxy's by 0.1 km/s at sigma = 4 km/s. Throws FitError for a profile
// with no such edge, or a fit that does not converge.
TerminalVelocity FindTerminalVelocity(const std::vector<double>& velocity_kms, const std::vector<double>& profile,
                                      double threshold = 5, double featureWidth_kms = 20);

}  // namespace corvane::analysis
