#include "sim/test_galaxy.h"

#include <algorithm>
#include <cmath>

#include "planning/hydrogen_line.h"

namespace corvane::measure {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr double kParsec_cm = 3.0856775814913673e18;  // IAU 2015 Resolution B2
constexpr double kStep_kpc = 0.002;                   // the line of sight's steps: velocity crowding resolved

// How far the line of sight runs through the disc: to its edge in the plane, and no farther
// than six scale heights from it.
double PathEnd_kpc(const TestGalaxy& g, double b_deg) {
    const double inPlane = g.r0_kpc + g.discRadius_kpc;  // no line of sight leaves the disc later
    const double sinB = std::fabs(std::sin(b_deg * kDegree));
    const double end = std::min(inPlane / std::max(std::cos(b_deg * kDegree), 1e-6),
                                sinB > 0 ? 6 * g.scaleHeight_kpc / sinB : inPlane);
    return end;
}

}  // namespace

double GalactocentricRadius_kpc(const TestGalaxy& g, double l_deg, double b_deg, double d_kpc) {
    const double p = d_kpc * std::cos(b_deg * kDegree);  // the distance projected on the plane
    return std::sqrt(std::max(0.0, g.r0_kpc * g.r0_kpc + p * p - 2 * g.r0_kpc * p * std::cos(l_deg * kDegree)));
}

double LsrVelocity_kms(const TestGalaxy& g, double l_deg, double b_deg, double d_kpc) {
    const double r = std::max(GalactocentricRadius_kpc(g, l_deg, b_deg, d_kpc), 1e-9);
    return g.v0_kms * std::sin(l_deg * kDegree) * std::cos(b_deg * kDegree) * (g.r0_kpc / r - 1);
}

double ExtremeVelocity_kms(const TestGalaxy& g, double l_deg) {
    const double s = std::sin(l_deg * kDegree);
    if (std::cos(l_deg * kDegree) > 0) return g.v0_kms * (s >= 0 ? 1 - s : -(1 + s));
    return g.v0_kms * s * (g.r0_kpc / g.discRadius_kpc - 1);
}

double HiProfile::At(double v_kms) const {
    if (tb_K.empty() || !(step_kms > 0)) return 0;
    const double x = (v_kms - first_kms) / step_kms;
    if (!(x >= 0) || x > static_cast<double>(tb_K.size() - 1)) return 0;
    const auto i = static_cast<std::size_t>(x);
    if (i + 1 >= tb_K.size()) return tb_K.back();
    const double f = x - static_cast<double>(i);
    return tb_K[i] * (1 - f) + tb_K[i + 1] * f;
}

// Optically thin: each step of the path adds its column, n dd, spread over the velocities its
// gas has (the rotation's, blurred by the dispersion), at 1 K km/s per 1.823e18 cm^-2.
HiProfile BrightnessProfile(const TestGalaxy& g, double l_deg, double b_deg) {
    const double end = PathEnd_kpc(g, b_deg);
    const auto steps = static_cast<std::size_t>(std::ceil(end / kStep_kpc));
    const double sinB = std::sin(b_deg * kDegree);
    // The gas along the path: its velocity and its column (K km/s of line) per step.
    std::vector<std::pair<double, double>> gas;
    gas.reserve(steps);
    const double perColumn = 1.0 / hi::ColumnDensity_cm2(1.0);
    for (std::size_t k = 0; k < steps; ++k) {
        const double d = (static_cast<double>(k) + 0.5) * kStep_kpc;
        if (GalactocentricRadius_kpc(g, l_deg, b_deg, d) > g.discRadius_kpc) continue;
        const double z = d * sinB;
        const double n = g.density_cm3 * std::exp(-0.5 * z * z / (g.scaleHeight_kpc * g.scaleHeight_kpc));
        if (n < 1e-6 * g.density_cm3) continue;
        gas.emplace_back(LsrVelocity_kms(g, l_deg, b_deg, d), n * kStep_kpc * 1e3 * kParsec_cm * perColumn);
    }
    HiProfile p;
    const double sigma = std::max(g.dispersion_kms, 0.0);
    p.step_kms = sigma > 0 ? std::min(sigma / 10, 0.25) : 0.05;
    if (gas.empty()) {
        p.first_kms = 0;
        p.tb_K.assign(2, 0.0);
        return p;
    }
    const auto [low, high] = std::minmax_element(gas.begin(), gas.end());
    const double margin = 6 * sigma + 2 * p.step_kms;
    p.first_kms = std::floor((low->first - margin) / p.step_kms) * p.step_kms;
    const auto bins = static_cast<std::size_t>(std::ceil((high->first + margin - p.first_kms) / p.step_kms)) + 1;
    // The gas at the rotation's velocities, shared between the two nearest samples ...
    std::vector<double> sharp(bins, 0.0);
    for (const auto& [v, column] : gas) {
        const double x = (v - p.first_kms) / p.step_kms;
        const auto i = static_cast<std::size_t>(x);
        const double f = x - static_cast<double>(i);
        sharp[i] += column * (1 - f) / p.step_kms;
        if (i + 1 < bins) sharp[i + 1] += column * f / p.step_kms;
    }
    if (sigma == 0) {
        p.tb_K = std::move(sharp);
        return p;
    }
    // ... then blurred by the dispersion, a Gaussian of unit area.
    const int half = static_cast<int>(std::ceil(5 * sigma / p.step_kms));
    std::vector<double> kernel(2 * static_cast<std::size_t>(half) + 1);
    double sum = 0;
    for (int k = -half; k <= half; ++k) {
        const double x = k * p.step_kms / sigma;
        sum += kernel[static_cast<std::size_t>(k + half)] = std::exp(-0.5 * x * x);
    }
    for (double& k : kernel) k /= sum;
    p.tb_K.assign(bins, 0.0);
    for (std::size_t i = 0; i < bins; ++i) {
        if (sharp[i] == 0) continue;
        for (int k = -half; k <= half; ++k) {
            const auto j = static_cast<std::ptrdiff_t>(i) + k;
            if (j >= 0 && j < static_cast<std::ptrdiff_t>(bins))
                p.tb_K[static_cast<std::size_t>(j)] += sharp[i] * kernel[static_cast<std::size_t>(k + half)];
        }
    }
    return p;
}

}  // namespace corvane::measure
