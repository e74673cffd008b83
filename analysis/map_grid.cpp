// Gridding by convolution with a truncated Gaussian, sample by sample over its support.
#include "analysis/map_grid.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>

#include "analysis/gaussian_fit.h"

namespace corvane::analysis {
namespace {

constexpr double kRadian = 57.29577951308232;  // degrees

void CheckInputs(const MapSamples& s, const MapGridSpec& g, const GriddingOptions& o) {
    if (g.nx < 1 || g.ny < 1 || g.nx > 20000 || g.ny > 20000)
        throw AnalysisError("A map needs between 1 and 20000 cells along each axis.");
    if (!(g.step_deg > 0) || !std::isfinite(g.x0_deg) || !std::isfinite(g.y0_deg) || !std::isfinite(g.step_deg))
        throw AnalysisError("The map's cell size must be a positive number of degrees.");
    if (!(o.beamFwhm_deg > 0 && std::isfinite(o.beamFwhm_deg)))
        throw AnalysisError("Gridding needs the beam's width, a positive number of degrees.");
    if (!(o.kernelFraction > 0 && o.kernelFraction <= 2) ||
        !(o.supportKernelWidths >= 0.5 && o.supportKernelWidths <= 5))
        throw AnalysisError("The gridding kernel must be up to twice the beam wide and cut off 0.5 to 5 widths out.");
    if (s.y_deg.size() != s.x_deg.size() || s.value.size() != s.x_deg.size())
        throw AnalysisError("The map's samples have offsets and values in different numbers.");
}

}  // namespace

GriddedMap GridSamples(const MapSamples& samples, const MapGridSpec& grid, const GriddingOptions& options) {
    CheckInputs(samples, grid, options);
    GriddedMap map;
    map.grid = grid;
    map.kernelFwhm_deg = options.beamFwhm_deg * options.kernelFraction;
    map.mapBeam_deg = std::hypot(options.beamFwhm_deg, map.kernelFwhm_deg);
    const std::size_t cells = std::size_t(grid.nx) * std::size_t(grid.ny);
    std::vector<double> sum(cells, 0.0);
    map.weight.assign(cells, 0.0);

    // In cells: the kernel's exponent per squared cell, and the support's radius.
    const double h = map.kernelFwhm_deg / grid.step_deg;
    const double k = kFourLn2 / (h * h);
    const double r = options.supportKernelWidths * h, r2 = r * r;
    if (!(r <= 1000))
        throw AnalysisError("The map's cells are too small for the beam: a kernel would span over 2000 cells.");
    const int reach = int(std::ceil(r));
    // The Gaussian separates into x and y factors: about 2 (2 reach + 1) exponentials per sample
    // instead of one per cell.
    std::vector<double> fx(std::size_t(2 * reach + 1));
    for (std::size_t i = 0; i < samples.x_deg.size(); ++i) {
        const double v = samples.value[i];
        const double u = (samples.x_deg[i] - grid.x0_deg) / grid.step_deg;
        const double w = (samples.y_deg[i] - grid.y0_deg) / grid.step_deg;
        if (!std::isfinite(u) || !std::isfinite(w) || !std::isfinite(v))
            throw AnalysisError("Every sample's offsets and value must be numbers.");
        if (std::fabs(u) > 1e9 || std::fabs(w) > 1e9) continue;  // far off the map
        const int cx = int(std::lround(u)), cy = int(std::lround(w));
        const int x1 = std::max(cx - reach, 0), x2 = std::min(cx + reach, grid.nx - 1);
        const int y1 = std::max(cy - reach, 0), y2 = std::min(cy + reach, grid.ny - 1);
        if (x1 > x2 || y1 > y2) continue;  // the sample's support lies wholly off the map
        for (int ix = x1; ix <= x2; ++ix) fx[std::size_t(ix - x1)] = std::exp(-k * (ix - u) * (ix - u));
        for (int iy = y1; iy <= y2; ++iy) {
            const double dy2 = (iy - w) * (iy - w);
            if (dy2 > r2) continue;
            const double gy = std::exp(-k * dy2);
            double* s = sum.data() + std::size_t(iy) * std::size_t(grid.nx);
            double* m = map.weight.data() + std::size_t(iy) * std::size_t(grid.nx);
            for (int ix = x1; ix <= x2; ++ix) {
                const double dx = ix - u;
                if (dx * dx + dy2 > r2) continue;
                const double g = gy * fx[std::size_t(ix - x1)];
                s[ix] += g * v;
                m[ix] += g;
            }
        }
    }

    std::vector<double> reached;
    for (const double m : map.weight)
        if (m > 0) reached.push_back(m);
    double floor = std::numeric_limits<double>::infinity();
    if (!reached.empty()) {
        std::nth_element(reached.begin(), reached.begin() + long(reached.size() / 2), reached.end());
        floor = options.minWeightFraction * reached[reached.size() / 2];
    }
    map.value.resize(cells);
    for (std::size_t c = 0; c < cells; ++c)
        map.value[c] = map.weight[c] > 0 && map.weight[c] >= floor ? sum[c] / map.weight[c]
                                                                   : std::numeric_limits<double>::quiet_NaN();
    return map;
}

double NyquistSpacing_deg(double wavelength_m, double diameter_m) {
    if (!(wavelength_m > 0 && diameter_m > 0 && std::isfinite(wavelength_m) && std::isfinite(diameter_m)))
        throw AnalysisError("The Nyquist spacing needs a positive wavelength and dish diameter.");
    return wavelength_m / (2 * diameter_m) * kRadian;
}

std::string UndersampledWarning(double step_deg, double nyquist_deg) {
    if (step_deg <= nyquist_deg) return {};
    char text[240];
    std::snprintf(text, sizeof text,
                  "Undersampled: samples %.3g deg apart exceed the Nyquist spacing lambda/2D = %.3g deg; the map "
                  "misses structure and a fitted position is less certain.",
                  step_deg, nyquist_deg);
    return text;
}

}  // namespace corvane::analysis
