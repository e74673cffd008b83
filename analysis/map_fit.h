// A point source in a gridded map: P = a + A exp(-4 ln2 ((x - x0)^2 / wx^2 + (y - y0)^2 / wy^2))
// fitted over the map's filled cells, giving the pointing offsets in both axes and the map's
// beam.
#pragma once

#include <vector>

#include "analysis/cross_scan.h"
#include "analysis/map_grid.h"

namespace corvane::analysis {

struct MapSourceFit {
    Measured baseline, peak;
    Measured x0_deg, y0_deg;        // the source's offsets from the map's origin
    Measured fwhmX_deg, fwhmY_deg;  // the map's beam along each axis
    double reducedChiSquare = 0;    // against the noise per cell from the median absolute deviation
    int cells = 0, iterations = 0;
    std::vector<double> residuals;  // the map less the fit, NaN where the map is empty
};

// Fits the map's filled cells (NaN cells are skipped). Neighbouring cells of a gridded map share
// the kernel's samples, so the fit's errors are widened by the square root of the cells per
// independent kernel area, 4 pi sigma_k^2 / step^2 for a Gaussian kernel of width sigma_k.
// expectedFwhm_deg > 0 (the map's beam, GriddedMap::mapBeam_deg) starts the widths and refuses
// widths further than kWidthTolerance from it. Throws FitError for fewer than 20 filled cells, no
// source standing out of the map's noise, a source whose peak lies outside the map or within a
// width of its edge, or a fit that does not converge.
MapSourceFit FitMapSource(const GriddedMap& map, double expectedFwhm_deg = 0);

}  // namespace corvane::analysis
