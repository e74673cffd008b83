// The rotator's settings as a setup keeps them, texts by key ("pointing.minEl"), read into what
// an observation needs: where rotctld is, the user's limits, refraction, when a rotator is
// stuck, whether to park. Shared by the window and corvane-record.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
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
};

// Each unusable text adds a problem under its key and leaves its default.
PointingSetup PointingOf(const ToolTexts& texts, std::vector<TextProblem>& problems);

// What "pointing.observe" asks for: nothing, "track", "cross scan" or "map".
inline constexpr const char* kObserveNothing = "";

// The observation the texts ask for at a site: the rotator and its limits (PointingOf), what to
// do (pointing.observe) with which source (pointing.target) and, for a map, its size and row
// step (pointing.mapSize, pointing.mapStep); nothing when pointing.observe asks for none or a
// text cannot be used (its problem added under its key).
struct ObservationRequest {
    ObservationPlan plan;
    std::string host;
    std::uint16_t port = 4533;
};
std::optional<ObservationRequest> ObservationOf(const ToolTexts& texts, const Site& site,
                                                std::vector<TextProblem>& problems);

}  // namespace corvane::pointing
