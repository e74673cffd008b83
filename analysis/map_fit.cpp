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

double Source(const double* q, double x, double y) {
    const double u = (x - q[2]) / q[4], v = (y - q[3]) / q[5];
    return q[1] * std::exp(-kFourLn2 * (u * u + v * v));
}

// Five widths from its centre a source has fallen to 1e-30 of its peak: there a cell's residual is
// a - p, and the sum of their squares over the far cells is N (a - mean)^2 + their scatter about
// their mean. The fit takes the near cells one by one and the far ones as that one residual,
// the same sum in a fraction of the work for a source small on a large map.
constexpr double kNearWidths = 5;

struct Split {
    Cells near;
    double farCount = 0, farMean = 0, farScatter = 0;  // the far cells' number, mean, sum of (p - mean)^2
    double cx = 0, cy = 0, radius = 0;                 // the near cells' circle
};

Split SplitAround(const Cells& c, double cx, double cy, double radius) {
    Split s{{}, 0, 0, 0, cx, cy, radius};
    std::vector<double> far;
    for (std::size_t i = 0; i < c.p.size(); ++i)
        if (std::hypot(c.x[i] - cx, c.y[i] - cy) <= radius) {
            s.near.x.push_back(c.x[i]);
            s.near.y.push_back(c.y[i]);
            s.near.p.push_back(c.p[i]);
        } else {
            far.push_back(c.p[i]);
        }
    s.farCount = double(far.size());
    for (const double p : far) s.farMean += p / s.farCount;
    for (const double p : far) s.farScatter += (p - s.farMean) * (p - s.farMean);
    return s;
}

LeastSquaresProblem Problem(const Split& s) {
    const Cells& c = s.near;
    LeastSquaresProblem problem;
    problem.points = c.p.size() + (s.farCount > 0 ? 1 : 0);
    problem.parameters = 6;
    problem.normalEquations = true;
    problem.residuals = [&s, &c](const double* q, double* f) {
        for (std::size_t i = 0; i < c.p.size(); ++i) f[i] = q[0] + Source(q, c.x[i], c.y[i]) - c.p[i];
        if (s.farCount > 0) f[c.p.size()] = std::sqrt(s.farCount) * (q[0] - s.farMean);
    };
    problem.jacobian = [&s, &c](const double* q, double* J) {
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
        if (s.farCount > 0) {
            J[0] = std::sqrt(s.farCount);
            for (int k = 1; k < 6; ++k) J[k] = 0;
        }
    };
    return problem;
}

constexpr double kEverywhere = std::numeric_limits<double>::infinity();

// Fits with the near circle around the guess; when the fitted source reaches beyond it (the
// guess was off), again around the fit, and at last over every cell one by one.
LeastSquaresSolution FitSplit(const Cells& c, std::vector<double> start, double& sumOfSquares) {
    for (int attempt = 0; attempt < 3; ++attempt) {
        const double radius = kNearWidths * std::max(std::fabs(start[4]), std::fabs(start[5])) * 1.5;
        Split split = SplitAround(c, start[2], start[3], attempt < 2 ? radius : kEverywhere);
        if (split.near.p.size() < 20) split = SplitAround(c, 0, 0, kEverywhere);  // a source narrower than a cell
        LeastSquaresSolution s = SolveLeastSquares(Problem(split), start);
        sumOfSquares = s.sumOfSquares + split.farScatter;
        const double reach = std::hypot(s.x[2] - split.cx, s.x[3] - split.cy) +
                             kNearWidths * std::max(std::fabs(s.x[4]), std::fabs(s.x[5]));
        if (!s.converged || reach <= split.radius || split.farCount == 0) return s;
        start = s.x;
    }
    return {};  // not reached: the last attempt has no far cells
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
    double sumOfSquares = 0;
    const LeastSquaresSolution s = FitSplit(c, guess, sumOfSquares);
    if (!s.converged)
        throw FitError("The fit of the map did not converge in " + std::to_string(s.iterations) + " steps.");

    MapSourceFit f;
    f.cells = int(c.p.size());
    f.iterations = s.iterations;
    const double dof = double(c.p.size() - 6);
    const double sigmaK = map.kernelFwhm_deg / std::sqrt(8 * std::numbers::ln2);
    const double correlated =
        std::max(1.0, 4 * std::numbers::pi * sigmaK * sigmaK / (map.grid.step_deg * map.grid.step_deg));
    f.reducedChiSquare = sumOfSquares / dof / (noise * noise);
    const double scale = sumOfSquares / dof * correlated;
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

    f.residuals.assign(map.value.size(), std::numeric_limits<double>::quiet_NaN());
    for (int iy = 0; iy < map.grid.ny; ++iy)
        for (int ix = 0; ix < map.grid.nx; ++ix)
            if (const double v = map.At(ix, iy); std::isfinite(v))
                f.residuals[std::size_t(iy) * std::size_t(map.grid.nx) + std::size_t(ix)] =
                    v - s.x[0] - Source(s.x.data(), map.X(ix), map.Y(iy));
    return f;
}

}  // namespace corvane::analysis
