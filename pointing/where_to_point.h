// Where to point: the apparent azimuth and elevation of date of a place on the sky (ICRS right
// ascension and declination, Galactic longitude and latitude, a calibrator of the catalogue in
// planning/sources.h, the Sun or the Moon) for a site at a UTC moment, from ERFA; and the
// cross-elevation offset Δaz·cos(el).
#pragma once

#include <variant>

#include "planning/sources.h"
#include "planning/visibility.h"
#include "pointing/position.h"

namespace corvane::pointing {

struct Icrs {
    double ra_deg = 0, dec_deg = 0;
};
struct Galactic {
    double l_deg = 0, b_deg = 0;  // the IAU 1958 system realised in ICRS (ERFA's eraG2icrs)
};
using SkyTarget = std::variant<Icrs, Galactic, Calibrator, Body>;

enum class Refraction {
    None,                // the geometric elevation
    StandardAtmosphere,  // bent by a radio-frequency refraction model; see where_to_point.cpp
};

// Azimuth from north through east within 0..360, elevation in -90..90; UTC in seconds since
// 1970. UT1 is taken as UTC (within 0.9 s: under 14" of the sky's turn). The Sun and the
// Moon are topocentric, as the dish sees them. Throws PointingError for a site outside the
// Earth's ranges or a moment ERFA cannot take.
Position ApparentAzEl(const SkyTarget& target, const Site& site, double utc_s,
                      Refraction refraction = Refraction::None);

// What a fixed dish sees: the place on the sky at an azimuth and elevation (observed, with the
// same refraction choice) for the site and moment, in ICRS and Galactic coordinates. The inverse
// of ApparentAzEl for a fixed source. Throws PointingError as it does.
struct SkySeen {
    Icrs icrs;
    Galactic galactic;
};
SkySeen SkyAt(const Position& azEl, const Site& site, double utc_s, Refraction refraction = Refraction::None);

// A Galactic place in ICRS (ERFA's eraG2icrs).
Icrs IcrsOf(const Galactic& place);

// The offset on the sky of an azimuth difference at an elevation: Δaz·cos(el), with Δaz taken
// the short way round (-180..180).
double CrossElevation_deg(double deltaAz_deg, double el_deg);

}  // namespace corvane::pointing
