// Apparent places with ERFA. Fixed sources go through eraAtco13 (ICRS to observed: precession,
// nutation, annual and diurnal aberration, light deflection, the Earth's rotation). The Sun
// and the Moon are taken from ERFA's eraEpv00 and eraMoon98 and carried through the same
// steps: seen from the observer's own place (so the Moon's parallax of up to a degree is in),
// aberrated with the observer's velocity, into the frame of date and then to the horizon with
// eraAtioq. Refraction, when asked for, is ERFA's: eraRefco's model for a wavelength beyond
// 100 µm is the radio one (Rueger 2002), here for 21 cm and a standard atmosphere (the
// pressure of the site's height in an atmosphere of scale height 29.3 m/K times 288.15 K,
// 15 °C, 50 % humidity). ERFA notes that its A·tan z + B·tan³ z model grows inaccurate
// toward the horizon; below 5° or so the bending given is an estimate.
#include "pointing/where_to_point.h"

#include <erfa.h>

#include <cmath>
#include <type_traits>

#include "pointing/pointing_error.h"

namespace corvane::pointing {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr double kUnixEpochJd = 2440587.5;
constexpr double kRadioWavelength_um = 211061;  // 21 cm: any wavelength past 100 µm is radio to ERFA
constexpr double kStandardTemperature_C = 15;
constexpr double kStandardHumidity = 0.5;

struct Weather {
    double pressure_hPa = 0, temperature_C = 0, humidity = 0;
};
Weather WeatherFor(const Site& site, Refraction refraction) {
    if (refraction == Refraction::None) return {};  // pressure 0: ERFA leaves refraction out
    // The sea-level pressure carried up to the site (ERFA's eraApco13 notes give this form).
    const double pressure = 1013.25 * std::exp(-site.height_m / (29.3 * (273.15 + kStandardTemperature_C)));
    return {pressure, kStandardTemperature_C, kStandardHumidity};
}

void CheckSite(const Site& site) {
    if (!(std::fabs(site.latitude_deg) <= 90)) throw PointingError("the latitude must lie from -90 to +90 deg");
    if (!(std::fabs(site.longitude_deg) <= 180)) throw PointingError("the longitude must lie from -180 to +180 deg");
    if (!(std::fabs(site.height_m) <= 10000)) throw PointingError("the height must lie within 10 km of sea level");
}

Position FromObserved(double aob, double zob) {
    double az = std::fmod(aob / kDegree, 360.0);
    if (az < 0) az += 360;
    return {az, 90 - zob / kDegree};
}

// The context of ERFA's astrometry for the site and moment: the observer's barycentric place
// and velocity, the frame of date, the Earth's rotation and the refraction constants.
eraASTROM Context(const Site& site, double utc1, double utc2, const Weather& w) {
    eraASTROM astrom{};
    double eo = 0;
    const int status =
        eraApco13(utc1, utc2, 0, site.longitude_deg * kDegree, site.latitude_deg * kDegree, site.height_m, 0, 0,
                  w.pressure_hPa, w.temperature_C, w.humidity, kRadioWavelength_um, &astrom, &eo);
    if (status < 0) throw PointingError("ERFA cannot take the moment given (no such UTC date)");
    return astrom;
}

// The Sun's or the Moon's barycentric place, au, at the TT of the moment.
void BodyBarycentric(Body body, double tt1, double tt2, double out[3]) {
    double pvh[2][3], pvb[2][3];
    eraEpv00(tt1, tt2, pvh, pvb);  // the Earth, heliocentric and barycentric
    if (body == Body::Sun) {
        for (int i = 0; i < 3; ++i) out[i] = pvb[0][i] - pvh[0][i];
    } else {
        double moon[2][3];
        eraMoon98(tt1, tt2, moon);  // geocentric, GCRS
        for (int i = 0; i < 3; ++i) out[i] = pvb[0][i] + moon[0][i];
    }
}

Position BodyAzEl(Body body, const Site& site, double utc1, double utc2, const Weather& w) {
    eraASTROM astrom = Context(site, utc1, utc2, w);  // ERFA takes it by non-const pointer
    double tai1 = 0, tai2 = 0, tt1 = 0, tt2 = 0;
    eraUtctai(utc1, utc2, &tai1, &tai2);
    eraTaitt(tai1, tai2, &tt1, &tt2);
    double place[3], fromObserver[3], direction[3], aberrated[3], ofDate[3];
    BodyBarycentric(body, tt1, tt2, place);
    // The light's travel time (8 min from the Sun, 1.3 s from the Moon) moves either by well
    // under an arcsecond as seen from here, and is left out.
    eraPmp(place, astrom.eb, fromObserver);
    double distance = 0;
    eraPn(fromObserver, &distance, direction);
    eraAb(direction, astrom.v, astrom.em, astrom.bm1, aberrated);
    eraRxp(astrom.bpn, aberrated, ofDate);
    double ri = 0, di = 0;
    eraC2s(ofDate, &ri, &di);
    double aob = 0, zob = 0, hob = 0, dob = 0, rob = 0;
    eraAtioq(eraAnp(ri), di, &astrom, &aob, &zob, &hob, &dob, &rob);
    return FromObserved(aob, zob);
}

Position FixedAzEl(double ra_deg, double dec_deg, const Site& site, double utc1, double utc2, const Weather& w) {
    double aob = 0, zob = 0, hob = 0, dob = 0, rob = 0, eo = 0;
    const int status =
        eraAtco13(ra_deg * kDegree, dec_deg * kDegree, 0, 0, 0, 0, utc1, utc2, 0, site.longitude_deg * kDegree,
                  site.latitude_deg * kDegree, site.height_m, 0, 0, w.pressure_hPa, w.temperature_C, w.humidity,
                  kRadioWavelength_um, &aob, &zob, &hob, &dob, &rob, &eo);
    if (status < 0) throw PointingError("ERFA cannot take the moment given (no such UTC date)");
    return FromObserved(aob, zob);
}

}  // namespace

Position ApparentAzEl(const SkyTarget& target, const Site& site, double utc_s, Refraction refraction) {
    CheckSite(site);
    if (!std::isfinite(utc_s)) throw PointingError("the moment to point at is no number");
    // Two-part Julian date of UTC: the day's start and the fraction, as ERFA keeps best.
    const double days = std::floor(utc_s / 86400);
    const double utc1 = kUnixEpochJd + days, utc2 = (utc_s - days * 86400) / 86400;
    const Weather w = WeatherFor(site, refraction);
    return std::visit(
        [&](const auto& t) -> Position {
            using T = std::decay_t<decltype(t)>;
            if constexpr (std::is_same_v<T, Icrs>) {
                return FixedAzEl(t.ra_deg, t.dec_deg, site, utc1, utc2, w);
            } else if constexpr (std::is_same_v<T, Galactic>) {
                double ra = 0, dec = 0;
                eraG2icrs(t.l_deg * kDegree, t.b_deg * kDegree, &ra, &dec);
                return FixedAzEl(ra / kDegree, dec / kDegree, site, utc1, utc2, w);
            } else if constexpr (std::is_same_v<T, Calibrator>) {
                const CalibratorInfo& info = Info(t);
                return FixedAzEl(info.ra_deg, info.dec_deg, site, utc1, utc2, w);
            } else {
                return BodyAzEl(t, site, utc1, utc2, w);
            }
        },
        target);
}

SkySeen SkyAt(const Position& azEl, const Site& site, double utc_s, Refraction refraction) {
    CheckSite(site);
    if (!std::isfinite(utc_s) || !std::isfinite(azEl.az_deg) || !(std::fabs(azEl.el_deg) <= 90))
        throw PointingError("an azimuth, an elevation from -90 to 90 deg and a moment are needed");
    const double days = std::floor(utc_s / 86400);
    const double utc1 = kUnixEpochJd + days, utc2 = (utc_s - days * 86400) / 86400;
    const Weather w = WeatherFor(site, refraction);
    double ra = 0, dec = 0;
    const int status = eraAtoc13("A", azEl.az_deg * kDegree, (90 - azEl.el_deg) * kDegree, utc1, utc2, 0,
                                 site.longitude_deg * kDegree, site.latitude_deg * kDegree, site.height_m, 0, 0,
                                 w.pressure_hPa, w.temperature_C, w.humidity, kRadioWavelength_um, &ra, &dec);
    if (status < 0) throw PointingError("ERFA cannot take the moment given (no such UTC date)");
    SkySeen seen;
    seen.icrs = {eraAnp(ra) / kDegree, dec / kDegree};
    double l = 0, b = 0;
    eraIcrs2g(ra, dec, &l, &b);
    seen.galactic = {eraAnp(l) / kDegree, b / kDegree};
    return seen;
}

Icrs IcrsOf(const Galactic& place) {
    double ra = 0, dec = 0;
    eraG2icrs(place.l_deg * kDegree, place.b_deg * kDegree, &ra, &dec);
    return {eraAnp(ra) / kDegree, dec / kDegree};
}

double CrossElevation_deg(double deltaAz_deg, double el_deg) {
    double d = std::fmod(deltaAz_deg, 360.0);
    if (d > 180) d -= 360;
    if (d <= -180) d += 360;
    return d * std::cos(el_deg * kDegree);
}

}  // namespace corvane::pointing
