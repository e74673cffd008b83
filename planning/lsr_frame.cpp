// The LSRK correction with ERFA.
#include "planning/lsr_frame.h"

#include <erfa.h>

#include "planning/physics.h"

namespace corvane::hi {
namespace {

constexpr double kAu_km = 149597870.7;
constexpr double kTTminusUTC_days = 69.184 / 86400;  // 37 leap seconds + 32.184 s, since 2017
// The Sun's motion relative to the LSRK, 20 km/s toward RA 18h, Dec +30 (B1900), in ICRS.
constexpr double kSolarMotion_kms[3] = {0.289997, -17.317265, 10.001412};

}  // namespace

LsrCorrection LsrkCorrection(double ra_deg, double dec_deg, const Site& site, double utc1, double utc2) {
    using physics::kDegree;
    double toward[3];
    eraS2c(ra_deg * kDegree, dec_deg * kDegree, toward);
    // The Earth about the barycentre, in the BCRS (ICRS axes), km/s.
    double heliocentric[2][3], barycentric[2][3];
    eraEpv00(utc1, utc2 + kTTminusUTC_days, heliocentric, barycentric);
    double observer[3];
    for (int i = 0; i < 3; ++i) observer[i] = barycentric[1][i] * kAu_km / 86400;
    // The site turning with the Earth: its velocity in the intermediate frame (CIRS, m/s),
    // turned into the GCRS. UT1 is taken as UTC: within 0.9 s, nothing at this precision.
    double cirs[2][3], rotation[3][3], gcrs[3];
    eraPvtob(site.longitude_deg * kDegree, site.latitude_deg * kDegree, site.height_m, 0, 0, 0, eraEra00(utc1, utc2),
             cirs);
    eraC2i06a(utc1, utc2 + kTTminusUTC_days, rotation);
    eraTrxp(rotation, cirs[1], gcrs);
    for (int i = 0; i < 3; ++i) observer[i] += gcrs[i] / 1000;
    LsrCorrection c;
    c.barycentric_kms = eraPdp(observer, toward);
    double solar[3] = {kSolarMotion_kms[0], kSolarMotion_kms[1], kSolarMotion_kms[2]};
    c.solarMotion_kms = eraPdp(solar, toward);
    c.total_kms = c.barycentric_kms + c.solarMotion_kms;
    return c;
}

}  // namespace corvane::hi
