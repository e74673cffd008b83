// The rotator's settings as a setup keeps them, texts by key ("pointing.minEl"), read into what
// an observation needs: where rotctld is, the user's limits, refraction, when a rotator is
// stuck, whether to park. Shared by the window and corvane-record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "planning/station_texts.h"
#include "pointing/limits.h"
#include "pointing/observation.h"
#include "pointing/where_to_point.h"

namespace corvane::pointing {

struct PointingSetup {
    std::string host;  // empty: no rotator
    std::uint16_t port = 4533;
    UserLimits limits;
    Refraction refraction = Refraction::None;
    double stuckAfter_s = 10;
    double slewRate_degPerS = 2;
    bool park = false;
    double scanHalfLength_deg = 10;
    PointingModel model;  // pointing.model; none: every term zero
};

// Each unusable text adds a problem under its key and leaves its default.
PointingSetup PointingOf(const ToolTexts& texts, std::vector<TextProblem>& problems);

// What "pointing.observe" asks for: nothing, "track", "on/off", "cross scan", "map" or "strip".
inline constexpr const char* kObserveNothing = "";

// The observation the texts ask for at a site: the rotator and its limits (PointingOf), what to
// do (pointing.observe) with which source (pointing.target) and, for a map, its size and row
// step (pointing.mapSize, pointing.mapStep, pointing.mapHeight, pointing.mapFrame), for on/off
// its dwell and reference (pointing.dwell, pointing.offAzimuth, pointing.offTarget), for a strip
// along Galactic longitude its middle (pointing.target, l=..,b=..), length (pointing.mapSize),
// spacing and dwell; nothing when pointing.observe asks for none or a text cannot be used (its
// problem added under its key).
struct ObservationRequest {
    ObservationPlan plan;
    std::string host;
    std::uint16_t port = 4533;
};
std::optional<ObservationRequest> ObservationOf(const ToolTexts& texts, const Site& site,
                                                std::vector<TextProblem>& problems);

// What a pointing recording's header says of the observation: target, mode, rotator, site,
// the scan's and map's sizes, a map's frame and its centre there at utc_s, refraction and the
// pointing model the positions were corrected by.
std::vector<std::pair<std::string, std::string>> PointingHeader(const ObservationPlan& plan, const std::string& host,
                                                                std::uint16_t port, double utc_s);

}  // namespace corvane::pointing
