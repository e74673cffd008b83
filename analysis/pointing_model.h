// A dish's pointing model fitted by linear least squares to the offsets measured on sources
// spread over the sky (cross scans): the terms and their convention are pointing/pointing_model.h's.
#pragma once

#include <vector>

#include "analysis/analysis_error.h"
#include "pointing/pointing_model.h"

namespace corvane::analysis {

// A model that cannot be fitted from the measurements given.
class PointingModelError : public AnalysisError {
    using AnalysisError::AnalysisError;
};

using pointing::CorrectedCommand;
using pointing::ParsePointingModel;
using pointing::PointingModel;
using pointing::PointingModelText;
using pointing::PredictOffsets;

// One source's measured offsets at the position it was measured at.
struct PointingMeasurement {
    pointing::Position position;
    double crossElevation_deg = 0, elevation_deg = 0;
};

struct PointingModelFit {
    PointingModel model;
    PointingModel error;       // each term's 1-sigma error, from the residuals' scatter
    double rmsBefore_deg = 0;  // the measured offsets' rms on the sky, sqrt(mean(dxel^2 + del^2))
    double rmsAfter_deg = 0;   // the same of what the model leaves
    int degreesOfFreedom = 0;  // 2 N offsets less the six terms
};

// Fits the six terms (gsl_multifit_linear). Throws PointingModelError for offsets or positions
// that are not numbers, a source within a degree of the zenith, fewer sources than terms (each
// source gives two offsets, but the errors of a fit from fewer mean little), or sources placed
// so that the terms cannot be told apart (all at one azimuth, or all at one elevation).
PointingModelFit FitPointingModel(const std::vector<PointingMeasurement>& measurements);

// What the model leaves of a measurement: its offsets less the model's there.
PointingMeasurement Residual(const PointingModel& model, const PointingMeasurement& measured);

}  // namespace corvane::analysis
