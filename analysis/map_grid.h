// Maps from scattered samples: each sample spread onto a regular grid through a Gaussian
// convolution kernel (Mangum, Emerson & Greisen 2007, A&A 474, 679, "The On The Fly imaging
// technique", section 3), the weight each cell gathered, and the sampling a dish needs.
#pragma once

#include <string>
#include <vector>

#include "analysis/analysis_error.h"

namespace corvane::analysis {

// Samples on the sky, offsets in degrees (cross-elevation or any projected offset) and the
// value read at each.
struct MapSamples {
    std::vector<double> x_deg, y_deg, value;
};

// The grid: nx by ny cells, the first cell's centre at (x0_deg, y0_deg), cells step_deg apart.
struct MapGridSpec {
    int nx = 0, ny = 0;
    double x0_deg = 0, y0_deg = 0, step_deg = 0;
};

struct GriddingOptions {
    double beamFwhm_deg = 0;           // the dish's beam
    double kernelFraction = 1.0 / 3;   // the kernel's FWHM as a fraction of the beam (Mangum et al.)
    double supportKernelWidths = 1.5;  // the kernel is cut off this many of its FWHMs from a sample
    // A cell whose weight falls below this fraction of the median weight of the cells any sample
    // reached is left empty (NaN): too little data lies under it for a value.
    double minWeightFraction = 0.1;
};

struct GriddedMap {
    MapGridSpec grid;
    std::vector<double> value;   // ny rows of nx cells, row y at y * nx; NaN where too little weight
    std::vector<double> weight;  // the kernel weights each cell gathered
    double kernelFwhm_deg = 0;
    double mapBeam_deg = 0;  // the beam convolved with the kernel: sqrt(beam^2 + kernel^2)
    double At(int ix, int iy) const { return value[std::size_t(iy) * std::size_t(grid.nx) + std::size_t(ix)]; }
    double X(int ix) const { return grid.x0_deg + ix * grid.step_deg; }
    double Y(int iy) const { return grid.y0_deg + iy * grid.step_deg; }
};

// Grids the samples. Each sample adds to the cells within the kernel's support only, so the
// cost grows with the samples, not with samples times cells. Throws AnalysisError for a grid
// without cells or step, a beam that is not positive, samples that differ in number or are not
// numbers.
GriddedMap GridSamples(const MapSamples& samples, const MapGridSpec& grid, const GriddingOptions& options);

// The spacing that samples a dish's sky completely: lambda / (2 D), in degrees (Mangum et al.
// section 2; about HPBW / 2.4 with HPBW ~ 1.2 lambda / D).
double NyquistSpacing_deg(double wavelength_m, double diameter_m);

// Empty when step_deg is within the Nyquist spacing; otherwise a warning that names both.
std::string UndersampledWarning(double step_deg, double nyquist_deg);

}  // namespace corvane::analysis
