// A dish's pointing model: six terms of the standard alt-azimuth set (named as in P. T.
// Wallace's TPOINT) fitted by linear least squares to offsets measured on sources spread over
// the sky, applied to a commanded position, and kept as a short text.
//
// Convention. An offset is where the beam finds a source less where it was commanded, in
// encoder readings: a cross scan's fitted peak (cross_scan.h). The model predicts it as
//   cross-elevation  dxel = IA cos el + CA + AN sin az sin el + AW cos az sin el
//   elevation        del  = IE + AN cos az - AW sin az + TF cos el
// with az from north through east and every coefficient in degrees:
//   IA  the azimuth encoder's zero offset,         CA  the collimation (beam off the elevation
//   IE  the elevation encoder's zero offset,            axis's normal), constant across the sky,
//   AN  the azimuth axis tilted toward north,      AW  the azimuth axis tilted toward west,
//   TF  the gravitational sag of the feed and dish, largest at the horizon.
// The tilt's signs follow from the mount rotated by the tilt (derived in pointing_model.cpp): an
// azimuth axis leaning north by AN lowers the beam by AN facing north, so the source is found at
// an elevation reading AN higher there (del = AN at az 0); leaning west by AW lowers it facing
// west (del = AW at az 270). A term this way round is what the commanded position needs added.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_error.h"
#include "pointing/position.h"

namespace corvane::analysis {

// A model that cannot be fitted or a text that is not one.
class PointingModelError : public AnalysisError {
    using AnalysisError::AnalysisError;
};

struct PointingModel {
    double IA = 0, CA = 0, IE = 0, AN = 0, AW = 0, TF = 0;  // degrees
};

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
// that are not numbers, a source within a degree of the zenith, fewer than four sources (eight
// offsets for six terms and an error), or sources placed so that the terms cannot be told apart
// (all at one azimuth, or all at one elevation).
PointingModelFit FitPointingModel(const std::vector<PointingMeasurement>& measurements);

struct PredictedOffsets {
    double crossElevation_deg = 0, elevation_deg = 0;
};

PredictedOffsets PredictOffsets(const PointingModel& model, const pointing::Position& at);

// The position to command for the beam to point at `wanted`: wanted plus the model's offsets
// there, the cross-elevation offset turned into azimuth by 1 / cos(el), held at its value at
// 89 deg above that, where an alt-az mount's azimuth loses its meaning.
pointing::Position CorrectedCommand(const PointingModel& model, const pointing::Position& wanted);

// "IA=0.12 CA=-0.05 IE=0.3 AN=0.01 AW=-0.02 TF=0.1": each term rounded to 0.0001 deg.
std::string PointingModelText(const PointingModel& model);

// Reads that text: terms separated by spaces, each NAME=degrees, in any order, each at most
// once; a term left out is zero. Throws PointingModelError naming the fault for an unknown
// name, a repeated one, a value that is not a number or is over 30 deg (not a pointing error).
PointingModel ParsePointingModel(std::string_view text);

}  // namespace corvane::analysis
