// The drift-scan fit with gsl_multifit_nlinear.
#include "analysis/drift_fit.h"

#include <gsl/gsl_blas.h>
#include <gsl/gsl_cdf.h>
#include <gsl/gsl_errno.h>
#include <gsl/gsl_fit.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <memory>
#include <numeric>
#include <utility>

namespace corvane::analysis {
namespace {

constexpr double kFourLn2 = 2.772588722239781;  // 4 ln 2

struct Scan {
    const std::vector<double>& t;
    const std::vector<double>& p;
};

// The points the fitted curve is drawn through: enough for a smooth bump over an hour's scan.
constexpr int kCurveSteps = 400;

// Parameters: a, b, A, t0, w.
double Model(const gsl_vector* x, double t) {
    const double a = gsl_vector_get(x, 0), b = gsl_vector_get(x, 1), A = gsl_vector_get(x, 2);
    const double t0 = gsl_vector_get(x, 3), w = gsl_vector_get(x, 4);
    const double u = (t - t0) / w;
    return a + b * t + A * std::exp(-kFourLn2 * u * u);
}

// The fitted curve from the scan's first time to its last.
void DrawCurve(const gsl_vector* x, double first_s, double last_s, DriftScanFit& fit) {
    for (int k = 0; k <= kCurveSteps; ++k) {
        const double t = first_s + (last_s - first_s) * k / kCurveSteps;
        fit.curveTime_s.push_back(t);
        fit.curvePower.push_back(Model(x, t));
    }
}

int Residuals(const gsl_vector* x, void* data, gsl_vector* f) {
    const Scan& s = *static_cast<const Scan*>(data);
    for (std::size_t i = 0; i < s.t.size(); ++i) gsl_vector_set(f, i, Model(x, s.t[i]) - s.p[i]);
    return GSL_SUCCESS;
}

int Jacobian(const gsl_vector* x, void* data, gsl_matrix* J) {
    const Scan& s = *static_cast<const Scan*>(data);
    const double A = gsl_vector_get(x, 2), t0 = gsl_vector_get(x, 3), w = gsl_vector_get(x, 4);
    for (std::size_t i = 0; i < s.t.size(); ++i) {
        const double u = (s.t[i] - t0) / w, g = std::exp(-kFourLn2 * u * u);
        gsl_matrix_set(J, i, 0, 1);
        gsl_matrix_set(J, i, 1, s.t[i]);
        gsl_matrix_set(J, i, 2, g);
        gsl_matrix_set(J, i, 3, A * g * 2 * kFourLn2 * u / w);
        gsl_matrix_set(J, i, 4, A * g * 2 * kFourLn2 * u * u / w);
    }
    return GSL_SUCCESS;
}

// A first guess: the baseline through the scan's two ends, the bump's height and place where
// the scan stands highest above it, its width where it falls to half.
std::vector<double> Guess(const std::vector<double>& t, const std::vector<double>& p) {
    const std::size_t n = t.size(), edge = std::max<std::size_t>(2, n / 10);
    const double t1 = std::accumulate(t.begin(), t.begin() + long(edge), 0.0) / double(edge);
    const double p1 = std::accumulate(p.begin(), p.begin() + long(edge), 0.0) / double(edge);
    const double t2 = std::accumulate(t.end() - long(edge), t.end(), 0.0) / double(edge);
    const double p2 = std::accumulate(p.end() - long(edge), p.end(), 0.0) / double(edge);
    const double b = (p2 - p1) / (t2 - t1), a = p1 - b * t1;
    std::size_t top = 0;
    for (std::size_t i = 1; i < n; ++i)
        if (p[i] - (a + b * t[i]) > p[top] - (a + b * t[top])) top = i;
    const double A = p[top] - (a + b * t[top]);
    std::size_t lo = top, hi = top;
    while (lo > 0 && p[lo] - (a + b * t[lo]) > A / 2) --lo;
    while (hi + 1 < n && p[hi] - (a + b * t[hi]) > A / 2) ++hi;
    const double w = std::max(t[hi] - t[lo], 2 * (t[n - 1] - t[0]) / double(n));
    return {a, b, A, t[top], w};
}

// The scatter of the scan about a straight line, from neighbouring differences: a bump
// barely raises it.
double PointNoise(const std::vector<double>& p) {
    double sum = 0;
    for (std::size_t i = 2; i < p.size(); ++i) {
        const double d = p[i] - 2 * p[i - 1] + p[i - 2];
        sum += d * d;
    }
    return std::sqrt(sum / double(p.size() - 2) / 6);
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
    const std::vector<double> guess = Guess(time_s, power);
    const double noise = PointNoise(power);
    if (!(guess[2] > 5 * noise)) throw FitError("The scan shows no bump standing out of its noise.");

    const Scan scan{time_s, power};
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = Residuals;
    fdf.df = Jacobian;
    fdf.n = n;
    fdf.p = 5;
    fdf.params = const_cast<Scan*>(&scan);
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    const std::unique_ptr<gsl_multifit_nlinear_workspace, decltype(&gsl_multifit_nlinear_free)> work(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, n, 5), &gsl_multifit_nlinear_free);
    gsl_vector_const_view start = gsl_vector_const_view_array(guess.data(), 5);
    gsl_error_handler_t* previous = gsl_set_error_handler_off();  // failures are returned, not aborted on
    gsl_multifit_nlinear_init(&start.vector, &fdf, work.get());
    int info = 0;
    const int status = gsl_multifit_nlinear_driver(200, 1e-10, 1e-10, 1e-10, nullptr, nullptr, &info, work.get());
    gsl_set_error_handler(previous);

    const gsl_vector* x = gsl_multifit_nlinear_position(work.get());
    DriftScanFit fit;
    fit.iterations = int(gsl_multifit_nlinear_niter(work.get()));
    fit.baseline = gsl_vector_get(x, 0);
    fit.slope = gsl_vector_get(x, 1);
    fit.peak = gsl_vector_get(x, 2);
    fit.centre_s = gsl_vector_get(x, 3);
    fit.fwhm_s = std::fabs(gsl_vector_get(x, 4));
    if (status != GSL_SUCCESS)
        throw FitError("The fit of the scan did not converge in " + std::to_string(fit.iterations) + " steps.");
    for (std::size_t i = 0; i < n; ++i) {
        fit.residuals.push_back(power[i] - Model(x, time_s[i]));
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
    std::unique_ptr<gsl_matrix, decltype(&gsl_matrix_free)> covariance(gsl_matrix_alloc(5, 5), &gsl_matrix_free);
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(work.get()), 0.0, covariance.get());
    const double scale = fit.rss / double(n - 5);
    const auto error = [&](std::size_t k) { return std::sqrt(gsl_matrix_get(covariance.get(), k, k) * scale); };
    fit.peakError = error(2);
    fit.centreError_s = error(3);
    fit.fwhmError_s = error(4);
    if (!std::isfinite(fit.peakError) || !std::isfinite(fit.centreError_s) || !std::isfinite(fit.fwhmError_s))
        throw FitError("The fit of the scan is not determined: its errors are not finite.");
    return fit;
}

}  // namespace corvane::analysis
