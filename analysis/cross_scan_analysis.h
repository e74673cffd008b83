// A cross scan's recordings read together: the power rows of the run joined, by their UTC, with
// where its pointing recording says the dish looked (between the rotator's readings), the rows
// of each leg as offsets from the source, and the two legs fitted.
#pragma once

#include <optional>
#include <string>

#include "analysis/cross_scan.h"
#include "analysis/pointing_model.h"
#include "analysis/pointing_recording.h"
#include "analysis/power_recording.h"
#include "analysis/scan_analysis.h"

namespace corvane::analysis {

struct CrossScanResult {
    std::string target;
    pointing::Position centre;  // the source's place at the middle of the azimuth leg
    PointingOffsets offsets;    // where the peak was found from the source: the correction to add
    CrossScan azimuth, elevation;
};

// The legs' rows ("az-scan", "el-scan"), each an offset of where the dish looked from where the
// source was at that moment, fitted for a beam of expectedFwhm_deg (0: any). Throws
// AnalysisError when the pointing recording is another run's or has no leg, and FitError, as
// FitCrossScan does, when a leg shows no source it can fit.
CrossScanResult AnalyseCrossScan(const PowerRecording& power, const PointingRecording& pointing,
                                 double expectedFwhm_deg);

// What the scan measured of the dish's pointing, for a pointing model: the offsets at the
// source's place with the pointing model the run commanded through (its recording's
// "pointing_model") added back, so that they are the mount's own whatever model was in force.
// Throws AnalysisError for a model text that does not read.
PointingMeasurement MountOffsets(const CrossScanResult& result, const PointingRecording& pointing);

// The scan's pointing corrections and beam widths beside what the station predicts (no offset,
// its HPBW), as the drift scan's are.
std::vector<Comparison> CrossScanComparisons(const CrossScanResult& result, double predictedHpbw_deg);

}  // namespace corvane::analysis
