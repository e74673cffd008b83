// Baseline, moments and integral of a line.
#include "analysis/line_analysis.h"

#include <gsl/gsl_multifit.h>

#include <algorithm>
#include <cmath>
#include <memory>

#include "analysis/drift_fit.h"
#include "planning/hydrogen_line.h"

namespace corvane::analysis {
namespace {

bool LineFree(double v, const std::vector<VelocityRange>& ranges) {
    return std::any_of(ranges.begin(), ranges.end(), [v](const VelocityRange& r) {
        return v >= std::min(r.low_kms, r.high_kms) && v <= std::max(r.low_kms, r.high_kms);
    });
}

// The polynomial through the line-free channels (linear least squares), and what its errors
// and the channels' noise do to a sum of channels.
struct BaselineFit {
    std::vector<double> value;  // at every channel
    double rms = 0;             // the line-free channels' scatter about it
    // A sum of n neighbouring channels has n rms^2 times this for its variance: neighbouring
    // channels of a windowed spectrum share noise (a Hann window's by 4/9 and 1/36).
    double inflation = 1;
    std::vector<double> covariance;  // of the coefficients, terms x terms
    double mid = 0, half = 1;        // velocities scaled to [-1, 1]
    std::size_t terms = 1;

    double X(double v) const { return (v - mid) / half; }
    // The variance of the baseline summed over the channels, from its coefficients' errors.
    double SumVariance(const std::vector<double>& v, const std::vector<std::size_t>& channels) const {
        std::vector<double> g(terms, 0.0);
        for (const std::size_t k : channels) {
            double power = 1;
            for (std::size_t j = 0; j < terms; ++j, power *= X(v[k])) g[j] += power;
        }
        double variance = 0;
        for (std::size_t i = 0; i < terms; ++i)
            for (std::size_t j = 0; j < terms; ++j) variance += g[i] * covariance[i * terms + j] * g[j];
        return variance;
    }
};

// How much more a sum of neighbouring channels scatters than independent ones would: 1 + 2 (rho1
// + rho2), the residuals' correlation at one and two channels, where both channels are line-free.
double Inflation(const std::vector<double>& residual, const std::vector<bool>& free) {
    double square = 0;
    std::size_t n = 0;
    for (std::size_t k = 0; k < residual.size(); ++k)
        if (free[k]) square += residual[k] * residual[k], ++n;
    if (n < 8 || !(square > 0)) return 1;
    double sum = 0;
    for (const std::size_t lag : {1u, 2u}) {
        double product = 0;
        std::size_t pairs = 0;
        for (std::size_t k = 0; k + lag < residual.size(); ++k)
            if (free[k] && free[k + lag]) product += residual[k] * residual[k + lag], ++pairs;
        if (pairs > 0) sum += (product / double(pairs)) / (square / double(n));
    }
    return std::clamp(1 + 2 * sum, 1.0, 10.0);
}

BaselineFit Baseline(const std::vector<double>& v, const std::vector<double>& s,
                     const std::vector<VelocityRange>& lineFree, int order) {
    std::vector<std::size_t> free;
    std::vector<bool> isFree(v.size(), false);
    for (std::size_t k = 0; k < v.size(); ++k)
        if (LineFree(v[k], lineFree)) free.push_back(k), isFree[k] = true;
    BaselineFit b;
    b.terms = std::size_t(order) + 1;
    const std::size_t terms = b.terms;
    if (free.size() < terms + 2)
        throw LineError("The spectrum has too few line-free channels for a baseline: mark ranges without the line.");
    // Velocities scaled to [-1, 1] keep the powers of a high order from swamping each other.
    const auto [lo, hi] = std::minmax_element(v.begin(), v.end());
    b.mid = (*hi + *lo) / 2;
    b.half = std::max((*hi - *lo) / 2, 1e-12);
    using Matrix = std::unique_ptr<gsl_matrix, decltype(&gsl_matrix_free)>;
    using Vector = std::unique_ptr<gsl_vector, decltype(&gsl_vector_free)>;
    Matrix X(gsl_matrix_alloc(free.size(), terms), &gsl_matrix_free),
        cov(gsl_matrix_alloc(terms, terms), &gsl_matrix_free);
    Vector y(gsl_vector_alloc(free.size()), &gsl_vector_free), c(gsl_vector_alloc(terms), &gsl_vector_free);
    for (std::size_t i = 0; i < free.size(); ++i) {
        const double x = b.X(v[free[i]]);
        double power = 1;
        for (std::size_t j = 0; j < terms; ++j, power *= x) gsl_matrix_set(X.get(), i, j, power);
        gsl_vector_set(y.get(), i, s[free[i]]);
    }
    std::unique_ptr<gsl_multifit_linear_workspace, decltype(&gsl_multifit_linear_free)> work(
        gsl_multifit_linear_alloc(free.size(), terms), &gsl_multifit_linear_free);
    double chi2 = 0;
    gsl_multifit_linear(X.get(), y.get(), c.get(), cov.get(), &chi2, work.get());
    b.rms = std::sqrt(chi2 / double(free.size() - terms));
    // GSL's covariance is the residuals' variance times (X^T X)^-1.
    for (std::size_t i = 0; i < terms; ++i)
        for (std::size_t j = 0; j < terms; ++j) b.covariance.push_back(gsl_matrix_get(cov.get(), i, j));
    std::vector<double> residual;
    for (std::size_t k = 0; k < v.size(); ++k) {
        const double x = b.X(v[k]);
        double value = 0, power = 1;
        for (std::size_t j = 0; j < terms; ++j, power *= x) value += gsl_vector_get(c.get(), j) * power;
        b.value.push_back(value);
        residual.push_back(s[k] - value);
    }
    b.inflation = Inflation(residual, isFree);
    return b;
}

// The channels [first, end) around the peak: out to the line-free ranges on either side and
// through them, or to the spectrum's edge where there is none.
std::pair<std::size_t, std::size_t> LineWindow(const std::vector<double>& v, const std::vector<VelocityRange>& lineFree,
                                               std::size_t top) {
    const auto outward = [&](std::size_t k, int step) {
        const auto inside = [&](std::size_t j) { return step > 0 ? j + 1 < v.size() : j > 0; };
        while (inside(k) && !LineFree(v[k], lineFree)) k += step;
        while (inside(k) && LineFree(v[k + step], lineFree)) k += step;
        return k;
    };
    return {outward(top, -1), outward(top, +1) + 1};
}

}  // namespace

std::vector<double> BaselineOf(const std::vector<double>& v, const std::vector<double>& s,
                               const std::vector<VelocityRange>& lineFree, int order, double* rms) {
    BaselineFit b = Baseline(v, s, lineFree, order);
    if (rms) *rms = b.rms;
    return std::move(b.value);
}

LineAnalysis AnalyseLine(const std::vector<double>& v, const std::vector<double>& s,
                         const std::vector<VelocityRange>& lineFree, int order, bool inKelvin) {
    if (v.size() != s.size() || v.size() < 8) throw LineError("The spectrum has too few channels for a line.");
    for (std::size_t k = 0; k < v.size(); ++k)
        if (!std::isfinite(v[k]) || !std::isfinite(s[k])) throw LineError("Every channel must be a number.");
    if (order < 0 || order > 5) throw LineError("The baseline's order must lie from 0 to 5.");
    LineAnalysis a;
    const BaselineFit baseline = Baseline(v, s, lineFree, order);
    a.baselineRms = baseline.rms;
    for (std::size_t k = 0; k < s.size(); ++k) a.line.push_back(s[k] - baseline.value[k]);

    // The peak among the channels the line may be in.
    std::size_t top = v.size();
    for (std::size_t k = 0; k < v.size(); ++k)
        if (!LineFree(v[k], lineFree) && (top == v.size() || a.line[k] > a.line[top])) top = k;
    if (top == v.size() || !(a.line[top] > 5 * a.baselineRms))
        throw LineError("The spectrum shows no line above its noise outside the line-free channels.");
    // Peak, centre and width from a Gaussian fitted to the line (with a residual slope free),
    // so that the noise on the highest channel does not bias them. The fit spans the line and
    // the line-free ranges next to it, no further: a switched spectrum holds negative images
    // of the line beyond them that would pull the fit's baseline down.
    const auto [first, end] = LineWindow(v, lineFree, top);
    std::vector<double> vs(v.begin() + first, v.begin() + end), ls(a.line.begin() + first, a.line.begin() + end);
    if (vs.front() > vs.back()) {
        std::reverse(vs.begin(), vs.end());
        std::reverse(ls.begin(), ls.end());
    }
    DriftScanFit fit;
    try {
        fit = FitDriftScan(vs, ls);
    } catch (const FitError& e) {
        if (e.Message().find("whole bump") != std::string::npos)
            throw LineError("The line runs off the edge of the spectrum: widen the band or move the centre.");
        throw LineError("The line could not be fitted: " + e.Message());
    }
    // The fit's errors take its residuals as independent; neighbouring channels are not.
    const double correlated = std::sqrt(baseline.inflation);
    a.peak = fit.peak;
    a.fwhm_kms = fit.fwhm_s;
    a.fwhmError_kms = fit.fwhmError_s * correlated;
    a.centreError_kms = fit.centreError_s * correlated;
    const double middle = fit.centre_s;
    const double channel_kms = std::fabs(v.back() - v.front()) / double(v.size() - 1);
    double weight = 0;
    std::vector<std::size_t> used;
    for (std::size_t k = first; k < end; ++k) {
        if (std::fabs(v[k] - middle) > 2 * a.fwhm_kms) continue;
        weight += a.line[k];
        used.push_back(k);
    }
    if (!(weight > 0))
        throw LineError("The line's integral is not positive: its baseline does not follow the line-free channels.");
    // The fitted centre: the first moment would carry the noise of every channel in the window.
    a.centre_kms = fit.centre_s;
    a.integral = weight * channel_kms;
    // The channels' noise summed, and the baseline's own error under them; both as correlated
    // as the residuals of the line-free channels are.
    const double variance = a.baselineRms * a.baselineRms * double(used.size()) + baseline.SumVariance(v, used);
    a.integralError = std::sqrt(variance * baseline.inflation) * channel_kms;
    if (inKelvin) a.columnDensity_cm2 = hi::ColumnDensity_cm2(a.integral);
    return a;
}

}  // namespace corvane::analysis
