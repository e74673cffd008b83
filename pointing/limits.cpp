// Pointing limits: the rotator's, the user's and the Sun's keep-out.
#include "pointing/limits.h"

#include <erfa.h>

#include <algorithm>
#include <cmath>

#include "pointing/angle_text.h"

namespace corvane::pointing {

namespace {

// Converts degrees to the radians that eraSeps takes, and back again by division.
constexpr double kDegree = 3.14159265358979323846 / 180;
// A target on a limit, to the rotator's own two decimals, is within it.
constexpr double kSlack_deg = 1e-6;

// Maps any finite azimuth into [0, 360). std::fmod keeps the dividend's sign, so -30 stays -30 and
// then becomes 330, and 720 gives 0.
double Wrapped360(double az_deg) {
    const double a = std::fmod(az_deg, 360.0);
    return a < 0 ? a + 360 : a;
}

// The rotator may reach an azimuth more than once (an overlap past north): any turn counts.
bool RotatorReaches(const RotatorLimits& r, double az_deg) {
    const double a = Wrapped360(az_deg);
    // first is the smallest turn a + 360k that is not below the rotator's minimum, and every
    // larger turn lies higher still, so testing this one is enough. Example: with a range of 90 to
    // 450 and az 30, ceil(60/360) = 1, so first = 390, which is within 450 and reachable.
    const double first = a + 360 * std::ceil((r.minAz_deg - kSlack_deg - a) / 360);
    return first <= r.maxAz_deg + kSlack_deg;
}

}  // namespace

bool AzimuthRange::Contains(double az_deg) const {
    // A full circle or more contains every azimuth. Without this test, Wrapped360 would fold a
    // width of 360 to 0.
    if (to_deg - from_deg >= 360 - kSlack_deg) return true;
    // Both measured clockwise from the range's start: the azimuth lies within the range's width.
    const double width = Wrapped360(to_deg - from_deg);
    // Example: for the range 300 to 60, width is Wrapped360(-240) = 120. For az 10, along is
    // Wrapped360(-290) = 70, so it is inside. The second test lets an azimuth just short of
    // from_deg count, within the slack.
    const double along = Wrapped360(az_deg - from_deg);
    return along <= width + kSlack_deg || along >= 360 - kSlack_deg;
}

double MaskElevation(const std::vector<HorizonPoint>& mask, double az_deg) {
    if (mask.empty()) return 0;
    // Each call copies, wraps and sorts the mask, so the caller's points may come in any order and
    // on any turn.
    std::vector<HorizonPoint> points;
    for (const auto& p : mask) points.push_back({Wrapped360(p.az_deg), p.el_deg});
    std::sort(points.begin(), points.end(), [](const auto& a, const auto& b) { return a.az_deg < b.az_deg; });
    const double az = Wrapped360(az_deg);
    // The segment holding az; the last one runs from the highest azimuth around through north
    // to the lowest.
    for (std::size_t i = 0; i + 1 < points.size(); ++i) {
        const auto &a = points[i], &b = points[i + 1];
        if (a.az_deg <= az && az <= b.az_deg) {
            const double span = b.az_deg - a.az_deg;
            // Two points at the same azimuth (span 0) give the higher of their two elevations.
            return span > 0 ? a.el_deg + (b.el_deg - a.el_deg) * (az - a.az_deg) / span : std::max(a.el_deg, b.el_deg);
        }
    }
    const auto &a = points.back(), &b = points.front();
    // Example: with points at 350 and 10, span is 20. Az 0 gives along = 10, so it takes the
    // elevation halfway between them. Az 5, below the lowest point, also lands here, with along
    // 15.
    const double span = b.az_deg + 360 - a.az_deg;
    if (span <= 0) return a.el_deg;  // a single point: a level horizon
    const double along = Wrapped360(az - a.az_deg);
    return a.el_deg + (b.el_deg - a.el_deg) * along / span;
}

std::optional<std::string> PointingLimits::Check(Position target, Position sun) const {
    const double az = target.az_deg, el = target.el_deg;
    // Tested first because a NaN elevation would make each elevation comparison below false and so
    // pass them.
    if (!std::isfinite(az) || !std::isfinite(el)) return "the target's azimuth or elevation is no number";
    // The first failing check gives the refusal. The order is rotator, user azimuth, user
    // elevation, horizon mask, then Sun.
    if (!RotatorReaches(rotator, az))
        return "azimuth " + Degrees(az) + " is outside the rotator's range, " + Degrees(rotator.minAz_deg) + " to " +
               Degrees(rotator.maxAz_deg);
    if (el < rotator.minEl_deg - kSlack_deg)
        return "elevation " + Degrees(el) + " is below the rotator's lowest, " + Degrees(rotator.minEl_deg);
    if (el > rotator.maxEl_deg + kSlack_deg)
        return "elevation " + Degrees(el) + " is above the rotator's highest, " + Degrees(rotator.maxEl_deg);
    if (!user.azimuth.Contains(az))
        return "azimuth " + Degrees(Wrapped360(az)) + " is outside the azimuth range set, " +
               Degrees(user.azimuth.from_deg) + " to " + Degrees(user.azimuth.to_deg);
    if (el < user.minEl_deg - kSlack_deg)
        return "elevation " + Degrees(el) + " is below the lowest elevation set, " + Degrees(user.minEl_deg);
    // Skipped for an empty mask, because MaskElevation would then return 0 and refuse every target
    // below the horizon.
    if (!user.horizonMask.empty()) {
        const double mask = MaskElevation(user.horizonMask, az);
        if (el < mask - kSlack_deg)
            return "elevation " + Degrees(el) + " is below the horizon mask (" + Degrees(mask) + " at az " +
                   Degrees(Wrapped360(az)) + ")";
    }
    if (user.sunKeepOut) {
        // The angle between the two directions on the sky (ERFA's eraSeps: azimuth as a
        // longitude, elevation as a latitude).
        const double separation =
            eraSeps(az * kDegree, el * kDegree, sun.az_deg * kDegree, sun.el_deg * kDegree) / kDegree;
        // There is no slack here. A radius of 0 refuses nothing, since a separation is never
        // negative.
        if (separation < user.sunRadius_deg)
            return "within " + Degrees(user.sunRadius_deg) + " of the Sun (" + Degrees(separation) + " from it)";
    }
    return std::nullopt;
}

std::string LimitsText(const PointingLimits& limits) {
    const RotatorLimits& r = limits.rotator;
    const UserLimits& u = limits.user;
    const bool anyAzimuth = u.azimuth.to_deg - u.azimuth.from_deg >= 360 - kSlack_deg;
    // The lowest elevation shown is the higher of the user's and the rotator's, since Check
    // enforces both.
    std::string text = (anyAzimuth ? std::string("any azimuth")
                                   : "azimuth " + Degrees(u.azimuth.from_deg) + " to " + Degrees(u.azimuth.to_deg)) +
                       " of the rotator's " + Degrees(r.minAz_deg) + " to " + Degrees(r.maxAz_deg) + "; elevation " +
                       Degrees(std::max(u.minEl_deg, r.minEl_deg)) + " to " + Degrees(r.maxEl_deg);
    if (!u.horizonMask.empty())
        text += ", above a horizon mask of " + std::to_string(u.horizonMask.size()) +
                (u.horizonMask.size() == 1 ? " point" : " points");
    // A keep-out is shown only for a positive radius, which agrees with Check refusing nothing at
    // radius 0.
    text += u.sunKeepOut && u.sunRadius_deg > 0 ? "; " + Degrees(u.sunRadius_deg) + " from the Sun"
                                                : "; no keep-out round the Sun";
    return text;
}

std::optional<TrackExit> FirstExit(const PointingLimits& limits, const std::vector<TimedTarget>& track) {
    // Checks each sample in order and returns the first refused one with its index and reason. An
    // empty track gives nothing.
    for (std::size_t i = 0; i < track.size(); ++i)
        if (auto reason = limits.Check(track[i].target, track[i].sun))
            return TrackExit{i, track[i].utc_s, std::move(*reason)};
    return std::nullopt;
}

}  // namespace corvane::pointing
