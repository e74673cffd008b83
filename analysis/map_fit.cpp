// The two-axis beam fitted over a map with the shared least-squares runner.
#include "analysis/map_fit.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <numbers>
#include <string>

#include "analysis/gaussian_fit.h"

namespace corvane::analysis {
namespace {

constexpr double kDetection = 5;

struct Cells {
    std::vector<double> x, y, p;
};

Cells FilledCells(const GriddedMap& map) {
    Cells c;
    for (int iy = 0; iy < map.grid.ny; ++iy)
        for (int ix = 0; ix < map.grid.nx; ++ix)
            if (const double v = map.At(ix, iy); std::isfinite(v)) {
                c.x.push_back(map.X(ix));
                c.y.push_back(map.Y(iy));
                c.p.push_back(v);
            }
    return c;
}

double Median(std::vector<double> v) {
    std::nth_element(v.begin(), v.begin() + long(v.size() / 2), v.end());
    return v[v.size() / 2];
}

// a, A, x0, y0, wx, wy: the median for the baseline, the highest cell for the peak, the widths
// from the area above half of it (an ellipse of area pi wx wy / 4) or the expected beam.
std::vector<double> Guess(const Cells& c, double step, double expectedFwhm_deg) {
    const double a = Median(c.p);
    const std::size_t top = std::size_t(std::max_element(c.p.begin(), c.p.end()) - c.p.begin());
    const double A = c.p[top] - a;
    const double above = double(std::count_if(c.p.begin(), c.p.end(), [&](double v) { return v - a > A / 2; }));
    const double w =
        expectedFwhm_deg > 0 ? expectedFwhm_deg : std::max(std::sqrt(4 * above / std::numbers::pi) * step, step);
    return {a, A, c.x[top], c.y[top], w, w};
}

// The map's noise per cell from the median absolute deviation (robust against the source).
double CellNoise(const Cells& c) {
    const double m = Median(c.p);
    std::vector<double> d(c.p.size());
    for (std::size_t i = 0; i < c.p.size(); ++i) d[i] = std::fabs(c.p[i] - m);
    return 1.4826 * Median(d);
}

LeastSquaresProblem Problem(const Cells& c) {
    LeastSquaresProblem problem;
    problem.points = c.p.size();
    problem.parameters = 6;
    problem.residuals = [&c](const double* q, double* f) {
        for (std::size_t i = 0; i < c.p.size(); ++i) {
            const double u = (c.x[i] - q[2]) / q[4], v = (c.y[i] - q[3]) / q[5];
            f[i] = q[0] + q[1] * std::exp(-kFourLn2 * (u * u + v * v)) - c.p[i];
        }
    };
    problem.jacobian = [&c](const double* q, double* J) {
        for (std::size_t i = 0; i < c.p.size(); ++i, J += 6) {
            const double u = (c.x[i] - q[2]) / q[4], v = (c.y[i] - q[3]) / q[5];
            const double e = std::exp(-kFourLn2 * (u * u + v * v)), d = q[1] * e * 2 * kFourLn2;
            J[0] = 1;
            J[1] = e;
            J[2] = d * u / q[4];
            J[3] = d * v / q[5];
            J[4] = d * u * u / q[4];
            J[5] = d * v * v / q[5];
        }
    };
    return problem;
}

std::string Format(const char* pattern, double a, double b = 0, double c = 0) {
    char text[300];
    std::snprintf(text, sizeof text, pattern, a, b, c);
    return text;
}

void CheckSource(const MapSourceFit& f, const GriddedMap& map, double expectedFwhm_deg) {
    if (!(f.peak.value > kDetection * f.peak.error))
        throw FitError(Format("The map shows no source standing out of its noise: a peak of %.3g +- %.2g.",
                              f.peak.value, f.peak.error));
    const double xLast = map.X(map.grid.nx - 1), yLast = map.Y(map.grid.ny - 1);
    const double wx = f.fwhmX_deg.value, wy = f.fwhmY_deg.value, x0 = f.x0_deg.value, y0 = f.y0_deg.value;
    if (!(x0 - wx >= map.grid.x0_deg && x0 + wx <= xLast && y0 - wy >= map.grid.y0_deg && y0 + wy <= yLast))
        throw FitError(
            Format("The source at (%.3f, %.3f) deg lies within a beam of the map's edge: map further "
                   "around it.",
                   x0, y0));
    for (const double w : {wx, wy})
        if (expectedFwhm_deg > 0 && !(std::fabs(w / expectedFwhm_deg - 1) <= kWidthTolerance))
            throw FitError(Format("The source is %.3f deg wide where the map's beam is %.3f deg: not a point source.",
                                  w, expectedFwhm_deg));
    for (const Measured& m : {f.x0_deg, f.y0_deg, f.fwhmX_deg, f.fwhmY_deg})
        if (!std::isfinite(m.error)) throw FitError("The fit of the map is not determined: its errors are not finite.");
}

}  // namespace

MapSourceFit FitMapSource(const GriddedMap& map, double expectedFwhm_deg) {
    const Cells c = FilledCells(map);
    if (c.p.size() < 20)
        throw FitError("The map has " + std::to_string(c.p.size()) + " filled cells: a fit needs at least 20.");
    const std::vector<double> guess = Guess(c, map.grid.step_deg, expectedFwhm_deg);
    const double noise = CellNoise(c);
    if (!(guess[1] > kDetection * noise))
        throw FitError(
            Format("The map shows no source standing out of its noise (%.3g over a noise of %.3g).", guess[1], noise));
    const LeastSquaresProblem problem = Problem(c);
    const LeastSquaresSolution s = SolveLeastSquares(problem, guess);
    if (!s.converged)
        throw FitError("The fit of the map did not converge in " + std::to_string(s.iterations) + " steps.");

    MapSourceFit f;
    f.cells = int(c.p.size());
    f.iterations = s.iterations;
    const double dof = double(c.p.size() - 6);
    const double sigmaK = map.kernelFwhm_deg / std::sqrt(8 * std::numbers::ln2);
    const double correlated =
        std::max(1.0, 4 * std::numbers::pi * sigmaK * sigmaK / (map.grid.step_deg * map.grid.step_deg));
    f.reducedChiSquare = s.sumOfSquares / dof / (noise * noise);
    const double scale = s.sumOfSquares / dof * correlated;
    const auto measured = [&](std::size_t k, bool width) {
        return Measured{width ? std::fabs(s.x[k]) : s.x[k], std::sqrt(s.covariance[k * 6 + k] * scale)};
    };
    f.baseline = measured(0, false);
    f.peak = measured(1, false);
    f.x0_deg = measured(2, false);
    f.y0_deg = measured(3, false);
    f.fwhmX_deg = measured(4, true);
    f.fwhmY_deg = measured(5, true);
    CheckSource(f, map, expectedFwhm_deg);

    std::vector<double> r(problem.points);
    problem.residuals(s.x.data(), r.data());
    f.residuals.assign(map.value.size(), std::numeric_limits<double>::quiet_NaN());
    for (std::size_t i = 0, k = 0; i < map.value.size(); ++i)
        if (std::isfinite(map.value[i])) f.residuals[i] = -r[k++];
    return f;
}

}  // namespace corvane::analysis
