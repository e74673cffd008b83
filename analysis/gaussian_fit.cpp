// The shared least-squares runner over gsl_multifit_nlinear and the one-axis beam.
#include "analysis/gaussian_fit.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit_nlinear.h>
#include <gsl/gsl_vector.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <numeric>

namespace corvane::analysis {
namespace {

// GSL callback: data is the LeastSquaresProblem passed as fdf.params, and the residuals are
// written straight into f; it reports success whatever values come out.
int Residuals(const gsl_vector* x, void* data, gsl_vector* f) {
    const auto& problem = *static_cast<const LeastSquaresProblem*>(data);
    problem.residuals(x->data, f->data);  // both contiguous: GSL allocates them with stride 1
    return GSL_SUCCESS;
}

// J->data is filled row by row, points by parameters, the same layout the problem's jacobian
// writes.
int Jacobian(const gsl_vector* x, void* data, gsl_matrix* J) {
    const auto& problem = *static_cast<const LeastSquaresProblem*>(data);
    problem.jacobian(x->data, J->data);  // tda equals the parameters' number for a matrix GSL allocated
    return GSL_SUCCESS;
}

}  // namespace

LeastSquaresSolution SolveLeastSquares(const LeastSquaresProblem& problem, const std::vector<double>& start,
                                       int maxIterations) {
    const std::size_t n = problem.points, p = problem.parameters;
    gsl_multifit_nlinear_fdf fdf{};
    fdf.f = Residuals;
    fdf.df = Jacobian;
    fdf.n = n;
    fdf.p = p;
    // GSL takes params as void*; the callbacks only read it back as const.
    fdf.params = const_cast<LeastSquaresProblem*>(&problem);
    LeastSquaresSolution s;
    // Returned without a fit: x is the start, covariance is empty, sumOfSquares is 0 and converged
    // is false.
    if (n < p || p == 0 || start.size() != p) {  // GSL would refuse: no fit, said as not converged
        s.x = start;
        return s;
    }
    gsl_multifit_nlinear_parameters parameters = gsl_multifit_nlinear_default_parameters();
    if (problem.normalEquations) parameters.solver = gsl_multifit_nlinear_solver_cholesky;
    // The previous handler is put back on both of the return paths below.
    gsl_error_handler_t* previous = gsl_set_error_handler_off();  // failures are returned, not aborted on
    const std::unique_ptr<gsl_multifit_nlinear_workspace, decltype(&gsl_multifit_nlinear_free)> work(
        gsl_multifit_nlinear_alloc(gsl_multifit_nlinear_trust, &parameters, n, p), &gsl_multifit_nlinear_free);
    if (!work) {
        gsl_set_error_handler(previous);
        s.x = start;
        return s;
    }
    gsl_vector_const_view x0 = gsl_vector_const_view_array(start.data(), p);
    gsl_multifit_nlinear_init(&x0.vector, &fdf, work.get());
    int info = 0;
    // The step, gradient and cost tolerances are all 1e-10, with no per-iteration callback.
    const int status = gsl_multifit_nlinear_driver(std::size_t(maxIterations), 1e-10, 1e-10, 1e-10, nullptr, nullptr,
                                                   &info, work.get());

    // The position and residuals are read even when status reports a failure, so a solution that
    // did not converge still carries where the solver stopped.
    const gsl_vector* x = gsl_multifit_nlinear_position(work.get());
    s.x.assign(x->data, x->data + p);
    const gsl_vector* f = gsl_multifit_nlinear_residual(work.get());
    // With weighted residuals this sum is the chi-square.
    for (std::size_t i = 0; i < n; ++i) s.sumOfSquares += f->data[i] * f->data[i];
    s.iterations = int(gsl_multifit_nlinear_niter(work.get()));
    s.converged = status == GSL_SUCCESS;
    const std::unique_ptr<gsl_matrix, decltype(&gsl_matrix_free)> covariance(gsl_matrix_alloc(p, p), &gsl_matrix_free);
    // epsrel 0 keeps every column of the Jacobian at the final position in the inverse; it is
    // stored row-major, so callers read the variances at k * p + k.
    gsl_multifit_nlinear_covar(gsl_multifit_nlinear_jac(work.get()), 0.0, covariance.get());
    gsl_set_error_handler(previous);
    s.covariance.resize(p * p);
    for (std::size_t i = 0; i < p; ++i)
        for (std::size_t j = 0; j < p; ++j) s.covariance[i * p + j] = gsl_matrix_get(covariance.get(), i, j);
    return s;
}

double Evaluate(const GaussianOnLine& g, double x) {
    // The width enters squared, so a negative w gives the same curve; callers take its absolute
    // value.
    const double u = (x - g[3]) / g[4];
    return g[0] + g[1] * x + g[2] * std::exp(-kFourLn2 * u * u);
}

GaussianOnLine GuessGaussianOnLine(const std::vector<double>& x, const std::vector<double>& p) {
    // edge is a tenth of the points, at least two: 50 points average 5 at each end, and 8 points
    // average 2.
    const std::size_t n = x.size(), edge = std::max<std::size_t>(2, n / 10);
    const double x1 = std::accumulate(x.begin(), x.begin() + long(edge), 0.0) / double(edge);
    const double p1 = std::accumulate(p.begin(), p.begin() + long(edge), 0.0) / double(edge);
    const double x2 = std::accumulate(x.end() - long(edge), x.end(), 0.0) / double(edge);
    const double p2 = std::accumulate(p.end() - long(edge), p.end(), 0.0) / double(edge);
    const double b = (p2 - p1) / (x2 - x1), a = p1 - b * x1;
    std::size_t top = 0;
    // top starts at the first point and moves to whichever point stands furthest above the
    // end-to-end baseline.
    for (std::size_t i = 1; i < n; ++i)
        if (p[i] - (a + b * x[i]) > p[top] - (a + b * x[top])) top = i;
    const double A = p[top] - (a + b * x[top]);
    // lo and hi walk outward from the top while the points stay above half its excess, stopping at
    // the first point below or at an end.
    std::size_t lo = top, hi = top;
    while (lo > 0 && p[lo] - (a + b * x[lo]) > A / 2) --lo;
    while (hi + 1 < n && p[hi] - (a + b * x[hi]) > A / 2) ++hi;
    // The width has a floor of two mean sample spacings: x from 0 to 49 in 50 points gives 1.96.
    const double w = std::max(x[hi] - x[lo], 2 * (x[n - 1] - x[0]) / double(n));
    return {a, b, A, x[top], w};
}

double PointNoise(const std::vector<double>& p) {
    double sum = 0;
    for (std::size_t i = 2; i < p.size(); ++i) {
        // For white noise of variance s^2, each second difference has variance (1 + 4 + 1) s^2,
        // hence the division by 6; a slowly curving baseline nearly cancels out.
        const double d = p[i] - 2 * p[i - 1] + p[i - 2];
        sum += d * d;
    }
    return std::sqrt(sum / double(p.size() - 2) / 6);
}

LeastSquaresSolution FitGaussianOnLine(const std::vector<double>& x, const std::vector<double>& p,
                                       const std::vector<double>& sigma, const GaussianOnLine& guess) {
    // When sigma is given it must hold one error per point.
    const auto weight = [&](std::size_t i) { return sigma.empty() ? 1.0 : 1.0 / sigma[i]; };
    LeastSquaresProblem problem;
    problem.points = x.size();
    problem.parameters = 5;
    problem.residuals = [&](const double* g, double* f) {
        const GaussianOnLine q{g[0], g[1], g[2], g[3], g[4]};
        // Model minus data, so the Jacobian below holds the model's derivatives, each scaled by
        // the same weight.
        for (std::size_t i = 0; i < x.size(); ++i) f[i] = (Evaluate(q, x[i]) - p[i]) * weight(i);
    };
    // Five entries per point. With e = exp(-kFourLn2 u^2) and u = (x - x0)/w: dP/dx0 = 2 kFourLn2
    // A e u / w and dP/dw = 2 kFourLn2 A e u^2 / w.
    problem.jacobian = [&](const double* g, double* J) {
        const double A = g[2], x0 = g[3], w = g[4];
        for (std::size_t i = 0; i < x.size(); ++i, J += 5) {
            const double u = (x[i] - x0) / w, e = std::exp(-kFourLn2 * u * u), k = weight(i);
            J[0] = k;
            J[1] = x[i] * k;
            J[2] = e * k;
            J[3] = A * e * 2 * kFourLn2 * u / w * k;
            J[4] = A * e * 2 * kFourLn2 * u * u / w * k;
        }
    };
    // The lambdas hold x, p and sigma by reference, which stay valid because the solve finishes
    // inside this call; the default allows at most 200 iterations.
    return SolveLeastSquares(problem, std::vector<double>(guess.begin(), guess.end()));
}

}  // namespace corvane::analysis
