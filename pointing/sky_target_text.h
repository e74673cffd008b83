// A place on the sky as a user writes it: a calibrator's or body's name ("Cas A", "Sun"),
// "RA,Dec" in degrees (ICRS) or "l=30,b=0" (Galactic).
#pragma once

#include <optional>
#include <string>

#include "pointing/where_to_point.h"

namespace corvane::pointing {

struct NamedTarget {
    SkyTarget target;
    std::string name;  // as messages and recordings say it
};

// Nothing when the text is none of those; `why` then says what it takes.
std::optional<NamedTarget> ParseSkyTarget(const std::string& text, std::string& why);

}  // namespace corvane::pointing
