// The drift-scan fit: the one-axis beam of gaussian_fit.h over time, and the tests a bump must pass.
#include "analysis/drift_fit.h"

#include "analysis/gaussian_fit.h"

#include <gsl/gsl_cdf.h>
#include <gsl/gsl_fit.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numeric>
#include <utility>

namespace corvane::analysis {
namespace {

// The points the fitted curve is drawn through: enough for a smooth bump over an hour's scan.
constexpr int kCurveSteps = 400;

// The fitted curve from the scan's first time to its last.
void DrawCurve(const GaussianOnLine& g, double first_s, double last_s, DriftScanFit& fit) {
    for (int k = 0; k <= kCurveSteps; ++k) {
        const double t = first_s + (last_s - first_s) * k / kCurveSteps;
        fit.curveTime_s.push_back(t);
        fit.curvePower.push_back(Evaluate(g, t));
    }
}

// The F-test of the fitted bump (5 parameters) against a straight line (2): raises FitError when
// the bump lowers the residual sum of squares no more than noise would by a chance of
// kBumpChance.
void TestBumpAgainstBaseline(const std::vector<double>& t, const std::vector<double>& p, DriftScanFit& fit) {
    const std::size_t n = t.size();
    double a = 0, b = 0, c00 = 0, c01 = 0, c11 = 0;
    gsl_fit_linear(t.data(), 1, p.data(), 1, n, &a, &b, &c00, &c01, &c11, &fit.baselineRss);
    const double f = (fit.baselineRss - fit.rss) / 3 / (fit.rss / double(n - 5));
    fit.chance = f > 0 && std::isfinite(f) ? gsl_cdf_fdist_Q(f, 3, double(n - 5)) : (f > 0 ? 0 : 1);
    if (fit.chance > kBumpChance) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "A bump fits no better than the sloping baseline alone (F = %.3g: noise does as well by a "
                      "chance of %.2g, over the %.1g accepted).",
                      f, fit.chance, kBumpChance);
        throw FitError(text);
    }
}

// The residual sum of squares of the best step on a straight line, p = a + b t + S [t >= t_k],
// over every place k the step can fall (both sides at least two readings), and where it falls.
// A gain step, or a load switched in, is fitted by this better than by a bump.
std::pair<double, double> BestStep(const std::vector<double>& t, const std::vector<double>& p) {
    const std::size_t n = t.size();
    const double tMean = std::accumulate(t.begin(), t.end(), 0.0) / double(n);
    const double pMean = std::accumulate(p.begin(), p.end(), 0.0) / double(n);
    double stt = 0, stp = 0, spp = 0;
    for (std::size_t i = 0; i < n; ++i) {
        stt += (t[i] - tMean) * (t[i] - tMean);
        stp += (t[i] - tMean) * (p[i] - pMean);
        spp += (p[i] - pMean) * (p[i] - pMean);
    }
    double best = INFINITY, where = t.front(), m = 0, su = 0, spu = 0;  // the sums over the step's side
    for (std::size_t k = n - 1; k >= 2; --k) {
        m += 1;
        su += t[k] - tMean;
        spu += p[k] - pMean;
        if (k > n - 2) continue;
        // The normal equations of (1, t, step) with t and p about their means, solved by Cramer.
        const double a[3][3] = {{double(n), 0, m}, {0, stt, su}, {m, su, m}}, r[3] = {0, stp, spu};
        const auto det = [](const double(&x)[3][3]) {
            return x[0][0] * (x[1][1] * x[2][2] - x[1][2] * x[2][1]) -
                   x[0][1] * (x[1][0] * x[2][2] - x[1][2] * x[2][0]) +
                   x[0][2] * (x[1][0] * x[2][1] - x[1][1] * x[2][0]);
        };
        const double d = det(a);
        if (!(std::fabs(d) > 0)) continue;
        double explained = 0;
        for (int c = 0; c < 3; ++c) {
            double b[3][3];
            for (int i = 0; i < 3; ++i)
                for (int j = 0; j < 3; ++j) b[i][j] = j == c ? r[i] : a[i][j];
            explained += det(b) / d * r[c];
        }
        if (spp - explained < best) {
            best = spp - explained;
            where = (t[k] + t[k - 1]) / 2;
        }
    }
    return {best, where};
}

}  // namespace

DriftScanFit FitDriftScan(const std::vector<double>& time_s, const std::vector<double>& power) {
    const std::size_t n = time_s.size();
    if (n != power.size()) throw FitError("The scan's times and powers differ in number.");
    if (n < 8) throw FitError("The scan has too few points for a fit: at least 8 are needed.");
    for (std::size_t i = 0; i < n; ++i)
        if (!std::isfinite(time_s[i]) || !std::isfinite(power[i]) || (i && !(time_s[i] > time_s[i - 1])))
            throw FitError("The scan's times must rise and every reading must be a number.");
    const GaussianOnLine guess = GuessGaussianOnLine(time_s, power);
    const double noise = PointNoise(power);
    if (!(guess[2] > 5 * noise)) throw FitError("The scan shows no bump standing out of its noise.");

    const LeastSquaresSolution solution = FitGaussianOnLine(time_s, power, {}, guess);
    const GaussianOnLine x{solution.x[0], solution.x[1], solution.x[2], solution.x[3], solution.x[4]};
    DriftScanFit fit;
    fit.iterations = solution.iterations;
    fit.baseline = x[0];
    fit.slope = x[1];
    fit.peak = x[2];
    fit.centre_s = x[3];
    fit.fwhm_s = std::fabs(x[4]);
    if (!solution.converged)
        throw FitError("The fit of the scan did not converge in " + std::to_string(fit.iterations) + " steps.");
    for (std::size_t i = 0; i < n; ++i) {
        fit.residuals.push_back(power[i] - Evaluate(x, time_s[i]));
        fit.rss += fit.residuals.back() * fit.residuals.back();
    }
    TestBumpAgainstBaseline(time_s, power, fit);
    if (const auto [stepRss, step_s] = BestStep(time_s, power); !(fit.rss < stepRss)) {
        char text[240];
        std::snprintf(text, sizeof text,
                      "A step in the power at %.1f s fits as well as a bump: the gain or a load changed there, no "
                      "source drifted through the beam.",
                      step_s);
        throw FitError(text);
    }
    const double span = time_s.back() - time_s.front();
    // Wholly inside: a width each side of the centre, where the bump has fallen to 6 %.
    if (!(fit.peak > 0) || !std::isfinite(fit.fwhm_s) || fit.centre_s - fit.fwhm_s < time_s.front() ||
        fit.centre_s + fit.fwhm_s > time_s.back() || fit.fwhm_s > span)
        throw FitError("The scan holds no whole bump: record from well before the transit to well after it.");

    fit.residualRms = std::sqrt(fit.rss / double(n));
    DrawCurve(x, time_s.front(), time_s.back(), fit);
    const double scale = fit.rss / double(n - 5);
    const auto error = [&](std::size_t k) { return std::sqrt(solution.covariance[k * 5 + k] * scale); };
    fit.peakError = error(2);
    fit.centreError_s = error(3);
    fit.fwhmError_s = error(4);
    if (!std::isfinite(fit.peakError) || !std::isfinite(fit.centreError_s) || !std::isfinite(fit.fwhmError_s))
        throw FitError("The fit of the scan is not determined: its errors are not finite.");
    return fit;
}

}  // namespace corvane::analysis
