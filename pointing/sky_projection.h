// A map's plane on the sky: the orthographic (SIN) projection round a centre for maps in right
// ascension and declination, and plate carree (CAR) in Galactic longitude and latitude, as FITS
// world coordinates define them (Calabretta & Greisen 2002, A&A 395, 1077: SIN with its
// reference point at the centre, CAR with its reference point on the equator). Plain
// arithmetic, shared by the observation that drives a map's rows and the analysis that grids them.
#pragma once

#include <cmath>

namespace corvane::pointing {

struct PlaneOffset {
    double x_deg = 0, y_deg = 0;  // x toward increasing longitude (east on the sky), y toward north
};
struct SphericalPlace {
    double lon_deg = 0, lat_deg = 0;
};

namespace projection_detail {
inline constexpr double kDegree = 3.14159265358979323846 / 180;
}

// (lon, lat) seen from the centre (lon0, lat0): the SIN projection's plane, in degrees of its
// native radius (so that a small offset is the offset on the sky). Places on the far hemisphere
// have no offset on the plane; the caller keeps maps far smaller than that.
inline PlaneOffset SinOffset(const SphericalPlace& p, const SphericalPlace& centre) {
    using projection_detail::kDegree;
    const double dl = (p.lon_deg - centre.lon_deg) * kDegree, b = p.lat_deg * kDegree, b0 = centre.lat_deg * kDegree;
    return {std::cos(b) * std::sin(dl) / kDegree,
            (std::sin(b) * std::cos(b0) - std::cos(b) * std::sin(b0) * std::cos(dl)) / kDegree};
}

// The inverse: the place at an offset on the SIN plane round the centre (|offset| < 90 deg).
inline SphericalPlace SinPlace(const PlaneOffset& o, const SphericalPlace& centre) {
    using projection_detail::kDegree;
    const double x = o.x_deg * kDegree, y = o.y_deg * kDegree, b0 = centre.lat_deg * kDegree;
    const double z = std::sqrt(std::fmax(0.0, 1 - x * x - y * y));
    // The direction in the centre's frame (x east, y north, z toward the centre) turned to the sphere's.
    const double sinB = y * std::cos(b0) + z * std::sin(b0);
    const double lon = centre.lon_deg + std::atan2(x, z * std::cos(b0) - y * std::sin(b0)) / kDegree;
    return {std::fmod(std::fmod(lon, 360.0) + 360.0, 360.0),
            std::asin(std::fmax(-1.0, std::fmin(1.0, sinB))) / kDegree};
}

// CAR with its reference on the equator: longitude less the centre's, taken the short way round,
// and latitude as it is.
inline PlaneOffset CarOffset(const SphericalPlace& p, const SphericalPlace& centre) {
    return {std::remainder(p.lon_deg - centre.lon_deg, 360.0), p.lat_deg - centre.lat_deg};
}
inline SphericalPlace CarPlace(const PlaneOffset& o, const SphericalPlace& centre) {
    return {std::fmod(std::fmod(centre.lon_deg + o.x_deg, 360.0) + 360.0, 360.0), centre.lat_deg + o.y_deg};
}

}  // namespace corvane::pointing
