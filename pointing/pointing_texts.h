// The rotator's settings as a setup keeps them, texts by key ("pointing.minEl"), read into what
// an observation needs: where rotctld is, the user's limits, refraction, when a rotator is
// stuck, whether to park. Shared by the window and corvane-record.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "planning/station_texts.h"
#include "pointing/limits.h"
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

}  // namespace corvane::pointing
