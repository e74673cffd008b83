#include "analysis/terminal_velocity.h"

#include <algorithm>
#include <cmath>
#include <numeric>

#include "analysis/gaussian_fit.h"

namespace corvane::analysis {

namespace {

// Where E(x) peaks and falls to half its peak, in units of sigma from v_t (worked out from E).
constexpr double kPeakOffset = -0.76, kHalfOffset = 0.70;
constexpr double kEdgePeak = 1.0211;  // E's peak value

}  // namespace

// E(x) = 2 * integral over w > 0 of G(x + w^2) dw (u = w^2 takes the 1/sqrt away), by the midpoint
// rule out to where the Gaussian has fallen below exp(-32).
double BlurredEdge(double x) {
    const double end = std::sqrt(std::max(8.0 - x, 0.0));
    if (end == 0) return 0;
    constexpr int kSteps = 600;
    const double dw = end / kSteps;
    double sum = 0;
    for (int k = 0; k < kSteps; ++k) {
        const double w = (k + 0.5) * dw;
        const double y = x + w * w;
        sum += std::exp(-0.5 * y * y);
    }
    return 2 * sum * dw / std::sqrt(2 * 3.14159265358979323846);
}

TerminalVelocity FindTerminalVelocity(const std::vector<double>& velocity_kms, const std::vector<double>& profile,
                                      double threshold, double featureWidth_kms) {
    if (velocity_kms.size() != profile.size() || profile.size() < 8)
        throw FitError("a terminal velocity needs a profile of at least 8 channels, a velocity to each");
    // Rising velocity.
    std::vector<std::size_t> order(profile.size());
    std::iota(order.begin(), order.end(), 0);
    std::sort(order.begin(), order.end(),
              [&](std::size_t a, std::size_t b) { return velocity_kms[a] < velocity_kms[b]; });
    std::vector<double> v, p;
    for (std::size_t i : order) {
        v.push_back(velocity_kms[i]);
        p.push_back(profile[i]);
    }
    TerminalVelocity t;
    t.noise = PointNoise(p);
    // The edge: the highest channel standing clear of the noise, with the one below it (a single
    // channel is a spike, not a line) ...
    std::size_t edge = p.size();
    for (std::size_t i = p.size(); i-- > 1;)
        if (p[i] > threshold * t.noise && p[i - 1] > threshold * t.noise) {
            edge = i;
            break;
        }
    if (edge == p.size() || edge + 2 >= p.size())
        throw FitError("the profile has no emission that ends within it: no terminal velocity");
    // ... the tangent feature's peak below it, and where the profile falls to half of that.
    std::size_t top = edge;
    for (std::size_t i = edge; i-- > 0 && v[i] >= v[edge] - featureWidth_kms;)
        if (p[i] > p[top]) top = i;
    t.peak = p[top];
    std::size_t half = top;
    while (half + 1 < p.size() && p[half + 1] >= t.peak / 2) ++half;
    if (half + 1 >= p.size()) throw FitError("the profile ends before its emission falls to half its peak");
    // Between the last channel at half the peak or more and the next.
    t.halfPeak_kms = v[half] + (v[half + 1] - v[half]) * (p[half] - t.peak / 2) / (p[half] - p[half + 1]);
    // The first guess from the peak and the half point, then the edge fitted over a few of its
    // widths either side.
    const double sigma0 = std::max((t.halfPeak_kms - v[top]) / (kHalfOffset - kPeakOffset), std::fabs(v[1] - v[0]));
    const double vt0 = t.halfPeak_kms - kHalfOffset * sigma0;
    std::vector<double> x, y;
    for (std::size_t i = 0; i < v.size(); ++i)
        if (v[i] >= vt0 - 1.0 * sigma0 && v[i] <= vt0 + 6 * sigma0) {
            x.push_back(v[i]);
            y.push_back(p[i]);
        }
    if (x.size() < 6) throw FitError("too few channels across the profile's edge to fit it");
    LeastSquaresProblem problem;
    problem.points = x.size();
    problem.parameters = 4;  // c, A, v_t, sigma
    const auto model = [](const double* g, double at) { return g[0] + g[1] * BlurredEdge((at - g[2]) / g[3]); };
    problem.residuals = [&](const double* g, double* f) {
        for (std::size_t i = 0; i < x.size(); ++i) f[i] = model(g, x[i]) - y[i];
    };
    // Central differences: E has no closed form.
    problem.jacobian = [&](const double* g, double* J) {
        for (std::size_t j = 0; j < 4; ++j) {
            double up[4] = {g[0], g[1], g[2], g[3]}, down[4] = {g[0], g[1], g[2], g[3]};
            const double h = j < 2 ? 1e-6 * std::max(std::fabs(g[1]), 1e-12) : 1e-4 * g[3];
            up[j] += h;
            down[j] -= h;
            for (std::size_t i = 0; i < x.size(); ++i) J[i * 4 + j] = (model(up, x[i]) - model(down, x[i])) / (2 * h);
        }
    };
    const LeastSquaresSolution s = SolveLeastSquares(problem, {0.0, t.peak / kEdgePeak, vt0, sigma0});
    if (!s.converged || !(s.x[3] > 0) || !std::isfinite(s.x[2]))
        throw FitError("the profile's edge does not fit a blurred terminal velocity");
    t.velocity_kms = s.x[2];
    t.dispersion_kms = s.x[3];
    return t;
}

}  // namespace corvane::analysis
