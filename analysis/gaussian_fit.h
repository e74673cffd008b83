// The nonlinear least-squares machinery the scan and map fits share: GSL's trust-region solver
// run over a problem given as residuals and a Jacobian, and the one-axis beam on a sloping
// baseline, P(x) = a + b x + A exp(-4 ln2 (x - x0)^2 / w^2), with its first guess.
#pragma once

#include <array>
#include <cstddef>
#include <functional>
#include <vector>

namespace corvane::analysis {

inline constexpr double kFourLn2 = 2.772588722239781;  // 4 ln 2: a Gaussian's exponent per FWHM squared

// A problem for SolveLeastSquares: `points` residuals in `parameters` unknowns. residuals fills
// f[points] at the parameters x; jacobian fills J[points][parameters] (row by row) with the
// residuals' derivatives. Residuals weighted by their errors give a chi-square.
struct LeastSquaresProblem {
    std::size_t points = 0, parameters = 0;
    std::function<void(const double* x, double* f)> residuals;
    std::function<void(const double* x, double* J)> jacobian;
    // Solve each step through the normal equations (Cholesky) instead of a QR factorisation of
    // the Jacobian: several times faster for tens of thousands of points, and as good for a
    // problem whose parameters are well determined (a map's source); a scan keeps QR.
    bool normalEquations = false;
};

struct LeastSquaresSolution {
    std::vector<double> x;
    std::vector<double> covariance;  // (J^T J)^-1 at the solution, parameters x parameters, unscaled
    double sumOfSquares = 0;         // of the residuals at the solution
    int iterations = 0;
    bool converged = false;
};

// Runs gsl_multifit_nlinear's trust-region solver from `start` for at most maxIterations steps.
// GSL's own error handler is off while it runs: a failure comes back as converged = false.
LeastSquaresSolution SolveLeastSquares(const LeastSquaresProblem& problem, const std::vector<double>& start,
                                       int maxIterations = 200);

// The one-axis beam on a sloping baseline: a, b, A, x0, w.
using GaussianOnLine = std::array<double, 5>;

double Evaluate(const GaussianOnLine& g, double x);

// A first guess from points sorted by x: the baseline through the two ends (a tenth of the
// points each), the bump's height and place where the points stand highest above it, its width
// where they fall to half.
GaussianOnLine GuessGaussianOnLine(const std::vector<double>& x, const std::vector<double>& p);

// The scatter of evenly sampled points about a smooth curve, from second differences: a bump a
// few points wide barely raises it.
double PointNoise(const std::vector<double>& p);

// Fits P(x) from the guess; sigma empty fits unweighted, otherwise each residual is divided by
// its point's error.
LeastSquaresSolution FitGaussianOnLine(const std::vector<double>& x, const std::vector<double>& p,
                                       const std::vector<double>& sigma, const GaussianOnLine& guess);

}  // namespace corvane::analysis
