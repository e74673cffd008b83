// The cross-scan fit: the one-axis beam of gaussian_fit.h along the sky, and the tests a peak
// must pass before its offset counts as a measurement.
#include "analysis/cross_scan.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <string>

#include "analysis/gaussian_fit.h"

namespace corvane::analysis {
namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr int kCurveSteps = 200;
constexpr double kDetection = 5;  // sigmas a peak must stand out by

// delta-az cos(el), delta-az the short way round: pointing::CrossElevation_deg's figure, kept
// here so that the analysis links neither the rotator's client nor its thread.
double CrossElevation_deg(double deltaAz_deg, double el_deg) {
    return std::remainder(deltaAz_deg, 360.0) * std::cos(el_deg * kDegree);
}

std::string Format(const char* pattern, double a, double b = 0, double c = 0) {
    char text[300];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

// The samples sorted by offset, the order the first guess and the noise estimate need.
struct Sorted {
    std::vector<double> x, p, sigma;
};

Sorted SortByOffset(const CrossScan& scan) {
    std::vector<std::size_t> order(scan.offset_deg.size());
    std::iota(order.begin(), order.end(), 0);
    std::stable_sort(order.begin(), order.end(),
                     [&](std::size_t i, std::size_t j) { return scan.offset_deg[i] < scan.offset_deg[j]; });
    Sorted s;
    for (const std::size_t i : order) {
        s.x.push_back(scan.offset_deg[i]);
        s.p.push_back(scan.power[i]);
        if (!scan.powerError.empty()) s.sigma.push_back(scan.powerError[i]);
    }
    return s;
}

void CheckSamples(const CrossScan& scan) {
    const std::size_t n = scan.offset_deg.size();
    if (scan.power.size() != n || (!scan.powerError.empty() && scan.powerError.size() != n))
        throw FitError("The scan's offsets, powers and errors differ in number.");
    if (n < 6)
        throw FitError("The scan has " + std::to_string(n) +
                       " points: a fit of baseline, slope, peak, offset and width needs at least 6.");
    for (std::size_t i = 0; i < n; ++i) {
        if (!std::isfinite(scan.offset_deg[i]) || !std::isfinite(scan.power[i]))
            throw FitError("Every offset and power of the scan must be a number.");
        if (!scan.powerError.empty() && !(scan.powerError[i] > 0 && std::isfinite(scan.powerError[i])))
            throw FitError("Every power error of the scan must be a positive number.");
    }
}

// The scan's noise per point: the given errors' median, or the scatter from second differences.
double NoisePerPoint(const Sorted& s) {
    if (s.sigma.empty()) return PointNoise(s.p);
    std::vector<double> e = s.sigma;
    std::nth_element(e.begin(), e.begin() + long(e.size() / 2), e.end());
    return e[e.size() / 2];
}

// The first guess takes the baseline from the scan's ends, so a peak there hides in it: refuse a
// scan whose highest reading lies among them and stands out of the noise.
void CheckHighestInside(const Sorted& s, double noise) {
    const std::size_t n = s.p.size(), edge = std::max<std::size_t>(2, n / 10);
    const std::size_t top = std::size_t(std::max_element(s.p.begin(), s.p.end()) - s.p.begin());
    std::vector<double> sorted = s.p;
    std::nth_element(sorted.begin(), sorted.begin() + long(n / 2), sorted.end());
    if ((top < edge || top >= n - edge) && s.p[top] - sorted[n / 2] > kDetection * noise)
        throw FitError(
            Format("The scan's highest reading, at %.3f deg, lies at its edge (scanned %.3f to %.3f deg): "
                   "scan a beam width further past it on both sides.",
                   s.x[top], s.x.front(), s.x.back()));
}

void CheckPeak(const CrossScanFit& fit, const Sorted& s, double expectedFwhm_deg) {
    const double w = fit.fwhm_deg.value, x0 = fit.offset_deg.value;
    if (!(fit.peak.value > kDetection * fit.peak.error))
        throw FitError(
            Format("The scan shows no peak standing out of its noise: %.3g +- %.2g.", fit.peak.value, fit.peak.error));
    // Within a width of either end the peak's baseline on that side is unseen (the beam is still
    // at 6 % of its peak there): the offset would lean on the slope alone.
    if (!(x0 - w >= s.x.front() && x0 + w <= s.x.back()))
        throw FitError(
            Format("The peak at %.3f deg lies at the scan's edge (scanned %.3f to %.3f deg): scan a beam "
                   "width further past it on both sides.",
                   x0, s.x.front(), s.x.back()));
    if (expectedFwhm_deg > 0 && !(std::fabs(w / expectedFwhm_deg - 1) <= kWidthTolerance))
        throw FitError(
            Format("The peak is %.3f deg wide where the beam is %.3f deg: not a point source in the main "
                   "beam.",
                   w, expectedFwhm_deg));
    if (!std::isfinite(fit.offset_deg.error) || !std::isfinite(fit.fwhm_deg.error))
        throw FitError("The fit of the scan is not determined: its errors are not finite.");
}

}  // namespace

CrossScanFit FitCrossScan(const CrossScan& scan, double expectedFwhm_deg) {
    CheckSamples(scan);
    const Sorted s = SortByOffset(scan);
    const std::size_t n = s.x.size();
    if (!(s.x.back() > s.x.front())) throw FitError("The scan's offsets do not move: a scan needs a span.");
    GaussianOnLine guess = GuessGaussianOnLine(s.x, s.p);
    const double noise = NoisePerPoint(s);
    CheckHighestInside(s, noise);
    if (!(guess[2] > kDetection * noise))
        throw FitError(
            Format("The scan shows no peak standing out of its noise (%.3g over a noise of %.3g).", guess[2], noise));
    if (expectedFwhm_deg > 0) guess[4] = expectedFwhm_deg;

    const LeastSquaresSolution solution = FitGaussianOnLine(s.x, s.p, s.sigma, guess);
    if (!solution.converged)
        throw FitError("The fit of the scan did not converge in " + std::to_string(solution.iterations) + " steps.");
    const GaussianOnLine g{solution.x[0], solution.x[1], solution.x[2], solution.x[3], std::fabs(solution.x[4])};

    CrossScanFit fit;
    fit.degreesOfFreedom = int(n) - 5;
    const double chi2 = s.sigma.empty() ? solution.sumOfSquares / (noise * noise) : solution.sumOfSquares;
    fit.reducedChiSquare = chi2 / fit.degreesOfFreedom;
    // With errors given they are taken as they are; without, the residuals' scatter sets them.
    const double scale = s.sigma.empty() ? solution.sumOfSquares / fit.degreesOfFreedom : 1.0;
    const auto measured = [&](std::size_t k) {
        return Measured{g[k], std::sqrt(solution.covariance[k * 5 + k] * scale)};
    };
    fit.baseline = measured(0);
    fit.slope = measured(1);
    fit.peak = measured(2);
    fit.offset_deg = measured(3);
    fit.fwhm_deg = measured(4);
    CheckPeak(fit, s, expectedFwhm_deg);

    for (std::size_t i = 0; i < n; ++i) fit.residuals.push_back(scan.power[i] - Evaluate(g, scan.offset_deg[i]));
    for (int k = 0; k <= kCurveSteps; ++k) {
        const double x = s.x.front() + (s.x.back() - s.x.front()) * k / kCurveSteps;
        fit.curveOffset_deg.push_back(x);
        fit.curvePower.push_back(Evaluate(g, x));
    }
    return fit;
}

std::vector<double> CrossElevationOffsets(const std::vector<double>& az_deg, const pointing::Position& centre) {
    std::vector<double> offsets;
    offsets.reserve(az_deg.size());
    for (const double az : az_deg) offsets.push_back(CrossElevation_deg(az - centre.az_deg, centre.el_deg));
    return offsets;
}

PointingOffsets FitCrossScans(const CrossScan& azimuth, const CrossScan& elevation, const pointing::Position& centre,
                              double expectedFwhm_deg) {
    if (!(std::fabs(centre.el_deg) < 89))
        throw FitError(
            Format("At %.2f deg elevation an azimuth offset is not defined: scan below 89 deg.", centre.el_deg));
    PointingOffsets o;
    try {
        o.azimuthScan = FitCrossScan(azimuth, expectedFwhm_deg);
    } catch (const FitError& e) {
        throw FitError("Azimuth scan: " + e.Message());
    }
    try {
        o.elevationScan = FitCrossScan(elevation, expectedFwhm_deg);
    } catch (const FitError& e) {
        throw FitError("Elevation scan: " + e.Message());
    }
    o.crossElevation_deg = o.azimuthScan.offset_deg;
    o.elevation_deg = o.elevationScan.offset_deg;
    const double c = std::cos(centre.el_deg * kDegree);
    o.azimuth_deg = {o.crossElevation_deg.value / c, o.crossElevation_deg.error / c};
    return o;
}

}  // namespace corvane::analysis
