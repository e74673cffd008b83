// The limits a target must keep before the dish is sent there: the rotator's own range, the
// user's (an azimuth range, a lowest elevation, a horizon mask) and a keep-out circle around
// the Sun. A check gives either nothing or the refusal naming the limit.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "pointing/position.h"

namespace corvane::pointing {

// Azimuths clockwise (through east) from `from_deg` to `to_deg`; a range that wraps through
// north has from > to (300 to 60). 0 to 360 is the whole circle.
struct AzimuthRange {
    double from_deg = 0, to_deg = 360;
    bool Contains(double az_deg) const;
};

// The horizon as seen from the dish: the lowest usable elevation at some azimuths, taken as
// linear in azimuth between them and around through north.
struct HorizonPoint {
    double az_deg = 0, el_deg = 0;
};
// The mask's elevation at an azimuth; 0 for an empty mask.
double MaskElevation(const std::vector<HorizonPoint>& mask, double az_deg);

struct UserLimits {
    AzimuthRange azimuth;
    double minEl_deg = 0;
    std::vector<HorizonPoint> horizonMask;
    bool sunKeepOut = true;
    double sunRadius_deg = 10;  // the keep-out circle's radius on the sky
};

struct PointingLimits {
    RotatorLimits rotator;
    UserLimits user;

    // Nothing when the dish may point at `target` with the Sun at `sun`; otherwise why not
    // ("elevation 3.0° is below the horizon mask (5.0° at az 120.0°)").
    std::optional<std::string> Check(Position target, Position sun) const;
};

// The limits in force, as the window shows them: "azimuth 90.0° to 270.0° of the rotator's
// 0.0° to 360.0°; elevation 5.0° to 90.0°, above a horizon mask of 3 points; 10.0° from the Sun".
std::string LimitsText(const PointingLimits& limits);

// A target at a moment, with the Sun's place then (UTC seconds since 1970).
struct TimedTarget {
    double utc_s = 0;
    Position target;
    Position sun;
};
struct TrackExit {
    std::size_t index = 0;  // the first target outside the limits (0: the track starts outside)
    double utc_s = 0;
    std::string reason;
};
// Where a track first leaves the limits; nothing when it stays within them throughout.
std::optional<TrackExit> FirstExit(const PointingLimits& limits, const std::vector<TimedTarget>& track);

}  // namespace corvane::pointing
