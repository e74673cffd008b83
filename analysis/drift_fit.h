// A drift scan's bump: a Gaussian on a linear baseline, P(t) = a + b t + A exp(-4 ln2 (t - t0)^2 / w^2),
// fitted by nonlinear least squares (GSL's trust-region solver). w is the beam's width at half
// power in time; keeping the baseline's slope free keeps a slow gain drift from moving t0.
#pragma once

#include <vector>

#include "analysis/analysis_error.h"

namespace corvane::analysis {

struct DriftScanFit {
    double baseline = 0, slope = 0;  // a, b (per second)
    double peak = 0, peakError = 0;  // A, in the scan's units
    double centre_s = 0, centreError_s = 0;
    double fwhm_s = 0, fwhmError_s = 0;
    // The fitted curve as it is drawn over the scan: times evenly spaced from its first reading
    // to its last, and the model's power at each.
    std::vector<double> curveTime_s, curvePower;
    std::vector<double> residuals;  // the scan less the fitted curve, point by point
    double residualRms = 0;
    // The F-test of the bump against the sloping baseline alone: the residual sums of squares of
    // both fits and the chance that noise alone lowers the sum as far as the bump does.
    double rss = 0, baselineRss = 0, chance = 1;
    int iterations = 0;
};

// The largest chance of noise alone accepted for a bump: 0.1 %.
inline constexpr double kBumpChance = 1e-3;

// Fits the scan (times in s, powers in any linear unit). Errors are one standard deviation,
// from the covariance scaled by the residuals' scatter. Raises FitError for fewer than 8
// points, a scan without a bump standing out of its noise, a bump that does not fit
// significantly better than the sloping baseline alone (an F-test at kBumpChance), a step in the
// power (a gain step, a load) that fits at least as well as the bump, a bump not
// wholly inside the scan (a width either side of its centre), or a fit that does not converge.
DriftScanFit FitDriftScan(const std::vector<double>& time_s, const std::vector<double>& power);

}  // namespace corvane::analysis
