// A dish's pointing model: six terms of the standard alt-azimuth set (named as in P. T.
// Wallace's TPOINT), applied between the sky and the rotator's axes, and kept as a short text in
// the setup. The analysis fits it (analysis/pointing_model.h); an observation applies it to every
// position it commands.
//
// Convention. An offset is where the beam finds a source less where it was commanded, in
// encoder readings: a cross scan's fitted peak. The model predicts it as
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

#include <array>
#include <string>
#include <string_view>

#include "pointing/pointing_error.h"
#include "pointing/position.h"

namespace corvane::pointing {

struct PointingModel {
    double IA = 0, CA = 0, IE = 0, AN = 0, AW = 0, TF = 0;  // degrees
};

inline constexpr std::size_t kPointingTerms = 6;

// The terms in the order the text writes them, each its name and its member.
struct PointingTerm {
    const char* name;
    double PointingModel::*value;
};
inline constexpr std::array<PointingTerm, kPointingTerms> kPointingTermsInOrder{{{"IA", &PointingModel::IA},
                                                                                 {"CA", &PointingModel::CA},
                                                                                 {"IE", &PointingModel::IE},
                                                                                 {"AN", &PointingModel::AN},
                                                                                 {"AW", &PointingModel::AW},
                                                                                 {"TF", &PointingModel::TF}}};

// Each term's share of the two offsets at a position, in the order of kPointingTermsInOrder: the
// offsets are the sums of share times term.
struct TermShares {
    std::array<double, kPointingTerms> crossElevation, elevation;
};
TermShares TermSharesAt(const Position& at);

struct PredictedOffsets {
    double crossElevation_deg = 0, elevation_deg = 0;
};

PredictedOffsets PredictOffsets(const PointingModel& model, const Position& at);

// The position to command for the beam to point at `wanted`: wanted plus the model's offsets
// there, the cross-elevation offset turned into azimuth by 1 / cos(el), held at its value at
// 89 deg above that, where an alt-az mount's azimuth loses its meaning.
Position CorrectedCommand(const PointingModel& model, const Position& wanted);

// Where the beam looks when the rotator reports `reported` on its axes: the inverse of
// CorrectedCommand (to the model's terms squared, a few millionths of a degree for terms of a
// degree).
Position BeamFromAxes(const PointingModel& model, const Position& reported);

bool IsZero(const PointingModel& model);

// "IA=0.12 CA=-0.05 IE=0.3 AN=0.01 AW=-0.02 TF=0.1": each term rounded to 0.0001 deg.
std::string PointingModelText(const PointingModel& model);

// Reads that text: terms separated by spaces, each NAME=degrees, in any order, each at most
// once; a term left out is zero. Throws PointingError naming the fault for an unknown name, a
// repeated one, a value that is not a number or is over 30 deg (not a pointing error).
PointingModel ParsePointingModel(std::string_view text);

}  // namespace corvane::pointing
