// From the observer to the kinematic Local Standard of Rest (LSRK): what to add to a
// topocentric radio velocity toward a source. The observer's velocity about the solar-system
// barycentre (the Earth's orbit from ERFA's eraEpv00, its rotation at the site from eraPvtob)
// and the Sun's motion relative to the LSRK, 20 km/s toward RA 18h, Dec +30 deg (B1900;
// Gordon 1975, Methods of Experimental Physics 12C), each projected on the direction of the
// source: v_LSRK = v_topo + v_obs . n + V_sun . n.
#pragma once

#include "planning/visibility.h"

namespace corvane::hi {

struct LsrCorrection {
    double barycentric_kms = 0;  // the observer's motion about the barycentre, projected
    double solarMotion_kms = 0;  // the Sun's motion relative to the LSRK, projected
    double total_kms = 0;        // what is added to a topocentric velocity
};

// For a source at ICRS right ascension and declination (deg), seen from `site` at a UTC moment
// given as a Julian date in two parts.
LsrCorrection LsrkCorrection(double ra_deg, double dec_deg, const Site& site, double utc1, double utc2);

// The label every velocity axis carries.
inline constexpr char kVelocityAxisLabel[] = "v_LSRK, radio convention (km/s)";

}  // namespace corvane::hi
