// Cross scans through a point source: the beam fitted along one axis on a sloping baseline,
// P = a + b x + A exp(-4 ln2 (x - x0)^2 / w^2), and a pair of them (one in azimuth, one in
// elevation) read as the pointing offsets in both axes.
#pragma once

#include <vector>

#include "analysis/analysis_error.h"
#include "pointing/position.h"

namespace corvane::analysis {

// One scan: offsets on the sky from the commanded position, degrees (for azimuth the
// cross-elevation offset delta-az cos(el), see CrossElevationOffsets), the power read at each in
// any linear unit, and optionally each power's 1-sigma error (empty when unknown).
struct CrossScan {
    std::vector<double> offset_deg, power, powerError;
};

// A fitted figure and its 1-sigma error.
struct Measured {
    double value = 0, error = 0;
};

struct CrossScanFit {
    Measured baseline, slope;  // a (power), b (power per degree)
    Measured peak;             // A, in the scan's unit
    Measured offset_deg;       // x0: where the source lies from the commanded position
    Measured fwhm_deg;         // w: the beam's width at half power along the scan
    // Chi-square per degree of freedom: against the given errors, or when none were given
    // against the scan's own point-to-point scatter (see PointNoise).
    double reducedChiSquare = 0;
    int degreesOfFreedom = 0;
    // The fitted curve evenly from the scan's first offset to its last, and the scan less the
    // fit point by point (in the order the samples were given).
    std::vector<double> curveOffset_deg, curvePower, residuals;
};

// Accepted widths when an expected beam is given: within this fraction of it.
inline constexpr double kWidthTolerance = 0.3;

// Fits one scan. expectedFwhm_deg > 0 is the beam the dish should have there; a fitted width
// further than kWidthTolerance from it is refused (a confused or extended source, a sidelobe, a
// wrong offset scale). Errors are 1 sigma: from the given errors, or when none were given from
// the covariance scaled by the residuals' scatter. Throws FitError for samples that are not
// numbers, fewer points than the fit's five parameters plus one, no peak standing out of the
// noise (five times its error), a peak closer to either end than its width (its baseline
// unseen), a width far from the expected beam, or a fit that does not converge.
CrossScanFit FitCrossScan(const CrossScan& scan, double expectedFwhm_deg = 0);

// The cross-elevation offsets of azimuths read during an azimuth scan at a fixed elevation:
// (az - centre az) cos(el), taken the short way round north.
std::vector<double> CrossElevationOffsets(const std::vector<double>& az_deg, const pointing::Position& centre);

// The pointing offsets from a scan in azimuth and one in elevation through the same source:
// where its peak lies from the commanded position, cross-elevation and elevation, degrees.
// A positive offset means the beam finds the source at larger encoder readings than where it
// was commanded: the correction to add.
struct PointingOffsets {
    CrossScanFit azimuthScan, elevationScan;
    Measured crossElevation_deg, elevation_deg;
    Measured azimuth_deg;  // the cross-elevation offset as an azimuth offset: / cos(el)
};

// Fits both scans, each refused as FitCrossScan refuses; the centre's elevation converts the
// cross-elevation offset to azimuth (refused within a degree of the zenith, where it diverges).
PointingOffsets FitCrossScans(const CrossScan& azimuth, const CrossScan& elevation, const pointing::Position& centre,
                              double expectedFwhm_deg = 0);

}  // namespace corvane::analysis
