// Elevation tracks with ERFA.
#include "planning/visibility.h"

#include <erfa.h>

#include <algorithm>
#include <array>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <functional>

#include "planning/physics.h"

namespace corvane {

using namespace physics;

namespace {

constexpr double kSiderealRate = 1.00273781191135448;  // sidereal days per solar day
constexpr double kTTminusUTC_days = 69.184 / 86400;    // 37 leap seconds + 32.184 s, since 2017
constexpr double kAu_km = 149597870.7;

// Julian date (two parts) of a local clock hour of the day, in UTC.
struct JulianDate {
    double d1, d2;
};
JulianDate UtcOf(const LocalDay& day, double hour) {
    double d1 = 0, d2 = 0;
    eraCal2jd(day.year, day.month, day.day, &d1, &d2);
    return {d1, d2 + (hour - day.utcOffset_h) / 24};
}

// The true equator and equinox of date: precession, nutation and frame bias (IAU 2006/2000A).
struct OfDate {
    double matrix[3][3];
    double gast0;  // Greenwich apparent sidereal time at local midnight, rad
};
OfDate FrameOfDate(const LocalDay& day) {
    OfDate f{};
    const JulianDate noon = UtcOf(day, 12);
    eraPnm06a(noon.d1, noon.d2 + kTTminusUTC_days, f.matrix);
    const JulianDate midnight = UtcOf(day, 0);
    // UT1 is taken as UTC: within 0.9 s, a few arcseconds of rotation.
    f.gast0 = eraGst06a(midnight.d1, midnight.d2, midnight.d1, midnight.d2 + kTTminusUTC_days);
    return f;
}

// A direction of J2000 (ICRS) into the frame of date.
void Rotate(const OfDate& f, const double in[3], double out[3]) {
    for (int i = 0; i < 3; ++i) out[i] = f.matrix[i][0] * in[0] + f.matrix[i][1] * in[1] + f.matrix[i][2] * in[2];
}

double Gast(const OfDate& f, double hour) { return eraAnp(f.gast0 + 2 * kPi * kSiderealRate * hour / 24); }

// Elevation (deg) of a direction of date for the site at a local hour.
double ElevationOf(const OfDate& f, const Site& site, double ra, double dec, double hour) {
    const double ha = Gast(f, hour) + site.longitude_deg * kDegree - ra;
    double az = 0, el = 0;
    eraHd2ae(ha, dec, site.latitude_deg * kDegree, &az, &el);
    return el / kDegree;
}

// The observer's place in the frame of date at a local hour, km.
void ObserverOfDate(const OfDate& f, const Site& site, double hour, double out[3]) {
    double xyz[3];
    eraGd2gc(1, site.longitude_deg * kDegree, site.latitude_deg * kDegree, site.height_m, xyz);  // WGS84, metres
    const double theta = Gast(f, hour);
    out[0] = (xyz[0] * std::cos(theta) - xyz[1] * std::sin(theta)) / 1000;
    out[1] = (xyz[0] * std::sin(theta) + xyz[1] * std::cos(theta)) / 1000;
    out[2] = xyz[2] / 1000;
}

// The body's geocentric place in the frame of date, km.
void BodyOfDate(const OfDate& f, const LocalDay& day, Body body, double hour, double out[3]) {
    const JulianDate utc = UtcOf(day, hour);
    double p[3];
    if (body == Body::Sun) {
        double pvh[2][3], pvb[2][3];
        eraEpv00(utc.d1, utc.d2 + kTTminusUTC_days, pvh, pvb);
        for (int i = 0; i < 3; ++i) p[i] = -pvh[0][i] * kAu_km;
    } else {
        double pv[2][3];
        eraMoon98(utc.d1, utc.d2 + kTTminusUTC_days, pv);
        for (int i = 0; i < 3; ++i) p[i] = pv[0][i] * kAu_km;
    }
    Rotate(f, p, out);
}

// Where the sampled curve crosses the horizon, refined by bisection on `elevation`.
double Crossing(const std::function<double(double)>& elevation, double a, double b) {
    double ea = elevation(a);
    for (int i = 0; i < 40; ++i) {
        const double m = (a + b) / 2, em = elevation(m);
        if ((em > 0) == (ea > 0)) {
            a = m;
            ea = em;
        } else {
            b = m;
        }
    }
    return (a + b) / 2;
}

Track Sample(const std::function<double(double)>& elevation, double stepMinutes) {
    Track t;
    t.stepMinutes = stepMinutes;
    const int steps = static_cast<int>(std::lround(24 * 60 / stepMinutes));
    for (int i = 0; i <= steps; ++i) t.elevation_deg.push_back(elevation(i * stepMinutes / 60));
    for (int i = 0; i < steps; ++i) {
        const double a = i * stepMinutes / 60, b = (i + 1) * stepMinutes / 60;
        const bool up0 = t.elevation_deg[i] > 0, up1 = t.elevation_deg[i + 1] > 0;
        if (!up0 && up1 && !t.rise_h) t.rise_h = Crossing(elevation, a, b);
        if (up0 && !up1 && !t.set_h) t.set_h = Crossing(elevation, a, b);
    }
    const auto [lo, hi] = std::minmax_element(t.elevation_deg.begin(), t.elevation_deg.end());
    t.alwaysUp = *lo > 0;
    t.neverUp = *hi <= 0;
    return t;
}

}  // namespace

void CheckSiteAndDay(const Site& site, const LocalDay& day) {
    if (!(std::fabs(site.latitude_deg) <= 90)) throw EVisibility("The latitude must lie from -90 to +90 deg.");
    if (!(std::fabs(site.longitude_deg) <= 180)) throw EVisibility("The longitude must lie from -180 to +180 deg.");
    if (!(std::fabs(site.height_m) <= 10000)) throw EVisibility("The height must lie within 10 km of sea level.");
    if (!(std::fabs(day.utcOffset_h) <= 14)) throw EVisibility("The time zone must lie within 14 h of UTC.");
    double d1 = 0, d2 = 0;
    if (day.year < 1900 || day.year > 2100 || eraCal2jd(day.year, day.month, day.day, &d1, &d2) != 0)
        throw EVisibility("The date must be a real day from 1900 to 2100, the range of the Sun and Moon series.");
}

Track FixedTrack(const Site& site, const LocalDay& day, double ra_deg, double dec_deg, double stepMinutes) {
    CheckSiteAndDay(site, day);
    const OfDate f = FrameOfDate(day);
    double j2000[3], ofDate[3];
    eraS2c(ra_deg * kDegree, dec_deg * kDegree, j2000);
    Rotate(f, j2000, ofDate);
    double ra = 0, dec = 0;
    eraC2s(ofDate, &ra, &dec);
    Track t = Sample([&](double h) { return ElevationOf(f, site, ra, dec, h); }, stepMinutes);

    // Transit: the hour angle is zero. The sky turns by 24 sidereal hours a 23.934 h day.
    const double ha0 = Gast(f, 0) + site.longitude_deg * kDegree - ra;  // at local midnight
    const double transit = eraAnp(-ha0) / (2 * kPi) * 24 / kSiderealRate;
    t.transit_h = transit;
    const double phi = site.latitude_deg * kDegree;
    t.maxElevation_deg =
        std::asin(std::clamp(std::sin(phi) * std::sin(dec) + std::cos(phi) * std::cos(dec), -1.0, 1.0)) / kDegree;
    // The apparent declination at transit: precession, nutation and aberration (ERFA's
    // ICRS-to-CIRS transformation), as an almanac gives it.
    const JulianDate at = UtcOf(day, transit);
    double ri = 0, di = 0, eo = 0;
    eraAtci13(ra_deg * kDegree, dec_deg * kDegree, 0, 0, 0, 0, at.d1, at.d2 + kTTminusUTC_days, &ri, &di, &eo);
    t.transitDec_deg = di / kDegree;
    return t;
}

Track BodyTrack(const Site& site, const LocalDay& day, Body body, double stepMinutes) {
    CheckSiteAndDay(site, day);
    const OfDate f = FrameOfDate(day);
    // Hourly places, interpolated: the Moon moves half a degree an hour, the Sun far less. They
    // reach an hour beyond either midnight, for the body's own motion is taken over the hour
    // around its transit, and a transit may fall in the day's first or last half hour.
    constexpr int kFirstHour = -1, kLastHour = 25;
    std::vector<std::array<double, 3>> hourly(kLastHour - kFirstHour + 1);
    for (int h = kFirstHour; h <= kLastHour; ++h) BodyOfDate(f, day, body, h, hourly[h - kFirstHour].data());
    const auto topocentric = [&](double hour, double out[3]) {
        // Nothing asks beyond the places (the day and half an hour either side of it); should
        // anything, the end interval is carried on straight rather than the body held still.
        const double x = hour - kFirstHour;
        const int i = std::clamp(static_cast<int>(std::floor(x)), 0, kLastHour - kFirstHour - 1);
        const double t = x - i;
        double obs[3];
        ObserverOfDate(f, site, hour, obs);
        for (int k = 0; k < 3; ++k) out[k] = hourly[i][k] + t * (hourly[i + 1][k] - hourly[i][k]) - obs[k];
    };
    const auto elevation = [&](double hour) {
        double p[3], ra = 0, dec = 0;
        topocentric(hour, p);
        eraC2s(p, &ra, &dec);
        return ElevationOf(f, site, ra, dec, hour);
    };
    Track t = Sample(elevation, stepMinutes);
    // The upper transit: the local hour angle passes zero going up, found on the samples and
    // refined by bisection. The Moon's day is 24.8 h long, so some days have none.
    const auto place = [&](double hour, double& ra, double& dec) {
        double p[3];
        topocentric(hour, p);
        eraC2s(p, &ra, &dec);
    };
    const auto hourAngle = [&](double hour) {
        double ra = 0, dec = 0;
        place(hour, ra, dec);
        return eraAnpm(Gast(f, hour) + site.longitude_deg * kDegree - ra);
    };
    const int steps = static_cast<int>(std::lround(24 * 60 / stepMinutes));
    for (int i = 0; i < steps && !t.transit_h; ++i) {
        double a = i * stepMinutes / 60, b = (i + 1) * stepMinutes / 60;
        if (!(hourAngle(a) < 0 && hourAngle(b) >= 0 && hourAngle(b) - hourAngle(a) < kPi)) continue;
        for (int k = 0; k < 50; ++k) (hourAngle((a + b) / 2) < 0 ? a : b) = (a + b) / 2;
        t.transit_h = (a + b) / 2;
    }
    const auto top = std::max_element(t.elevation_deg.begin(), t.elevation_deg.end());
    const double highest = t.transit_h.value_or((top - t.elevation_deg.begin()) * stepMinutes / 60);
    t.maxElevation_deg = elevation(highest);
    double p[3];
    topocentric(highest, p);
    t.distance_km = std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2]);
    // Its own motion in right ascension over the hour around transit, as seen from the site.
    double ra0 = 0, ra1 = 0, dec = 0;
    place(highest - 0.5, ra0, dec);
    place(highest + 0.5, ra1, dec);
    t.raRate_degPerHour = eraAnpm(ra1 - ra0) / kDegree;
    place(highest, ra0, dec);
    t.transitDec_deg = dec / kDegree;
    return t;
}

BodyPlace BodyAtNoon(const Site& site, const LocalDay& day, Body body) {
    CheckSiteAndDay(site, day);
    const OfDate f = FrameOfDate(day);
    double p[3], obs[3];
    BodyOfDate(f, day, body, 12, p);
    ObserverOfDate(f, site, 12, obs);
    for (int k = 0; k < 3; ++k) p[k] -= obs[k];
    double ra = 0, dec = 0;
    eraC2s(p, &ra, &dec);
    return {dec / kDegree, std::sqrt(p[0] * p[0] + p[1] * p[1] + p[2] * p[2])};
}

double DriftScanSeconds(double hpbw_deg, double dec_deg, double raRate_degPerHour) {
    return hpbw_deg / ((15.0 * kSiderealRate - raRate_degPerHour) * std::cos(dec_deg * kDegree)) * 3600;
}

double DriftScanSeconds(double hpbw_deg, const Track& track) {
    return DriftScanSeconds(hpbw_deg, track.transitDec_deg, track.raRate_degPerHour);
}

std::string ClockText(double hour) {
    const int minutes = static_cast<int>(std::lround(hour * 60)) % (24 * 60);
    char text[8];
    std::snprintf(text, sizeof text, "%02d:%02d", minutes / 60, minutes % 60);
    return text;
}

std::string RiseText(const Track& track) {
    if (track.neverUp) return "never rises";
    if (track.alwaysUp) return "always up";
    return track.rise_h ? ClockText(*track.rise_h) : std::string();
}

std::string TransitText(const Track& track) {
    if (track.neverUp) return {};
    return track.transit_h ? ClockText(*track.transit_h) : std::string("none");
}

std::string SetText(const Track& track) {
    return track.set_h && !track.neverUp && !track.alwaysUp ? ClockText(*track.set_h) : std::string();
}

std::optional<LocalDay> IsoDate(const std::string& text) {
    const auto digits = [&](std::size_t from, std::size_t count) {
        int value = 0;
        for (std::size_t i = from; i < from + count; ++i) {
            if (text[i] < '0' || text[i] > '9') return -1;
            value = value * 10 + (text[i] - '0');
        }
        return value;
    };
    if (text.size() != 10 || text[4] != '-' || text[7] != '-') return std::nullopt;
    const int year = digits(0, 4), month = digits(5, 2), day = digits(8, 2);
    if (year < 0 || month < 0 || day < 0) return std::nullopt;
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    if (!date.ok()) return std::nullopt;
    return LocalDay{year, month, day, 0};
}

}  // namespace corvane
