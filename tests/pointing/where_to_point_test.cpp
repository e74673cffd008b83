// Apparent azimuth and elevation against astropy, and the cross-elevation offset.
#include "pointing/where_to_point.h"

#include <gtest/gtest.h>

#include <cmath>
#include <ctime>
#include <string>

#include "pointing/pointing_error.h"

namespace corvane::pointing {
namespace {

// "2022-10-01T23:00:00Z" as UTC seconds since 1970.
double Utc(const std::string& iso) {
    std::tm t{};
    t.tm_year = std::stoi(iso.substr(0, 4)) - 1900;
    t.tm_mon = std::stoi(iso.substr(5, 2)) - 1;
    t.tm_mday = std::stoi(iso.substr(8, 2));
    t.tm_hour = std::stoi(iso.substr(11, 2));
    t.tm_min = std::stoi(iso.substr(14, 2));
    t.tm_sec = std::stoi(iso.substr(17, 2));
    return static_cast<double>(::timegm(&t));
}

double AzimuthDifference(double a, double b) { return std::remainder(a - b, 360.0); }

// A site at 52 N, 5 E, 50 m. The expected places are astropy 5.2.1's (AltAz without
// refraction, its bundled IERS-B table), written by tests/pointing/astropy_azel.py: run it to
// regenerate them. Held to 0.001 deg on the sky (3.6"), where leaving out the annual
// aberration (20") or the Sun's parallax would show; the Moon to 0.005 deg, for ERFA's
// eraMoon98 series is not the ephemeris astropy uses (they differ by a few arcseconds).
TEST(WhereToPoint, AgreesWithAstropy) {
    const Site site{52.0, 5.0, 50.0};
    struct Case {
        const char* name;
        SkyTarget target;
        const char* utc;
        double az, el;
        double tolerance = 0.001;
    } cases[] = {
        {"Cas A", Calibrator::CasA, "2022-10-01T23:00:00Z", 325.93465, 81.21841},
        {"Cyg A", Calibrator::CygA, "2022-10-01T23:00:00Z", 279.41486, 48.05333},
        {"Tau A", Calibrator::TauA, "2022-10-01T23:00:00Z", 80.99165, 21.22091},
        {"l=30 b=0", Galactic{30, 0}, "2022-10-01T23:00:00Z", 259.58457, 4.79221},
        {"Cas A", Icrs{350.8500, 58.8150}, "2022-06-21T03:30:00Z", 53.56517, 74.70365},
        {"Cyg A", Icrs{299.8682, 40.7339}, "2022-06-21T03:30:00Z", 249.04198, 68.59866},
        {"Tau A", Icrs{83.6331, 22.0145}, "2022-06-21T03:30:00Z", 55.62869, 2.01599},
        {"l=30 b=0", Galactic{30, 0}, "2022-06-21T03:30:00Z", 230.39667, 23.53791},
        {"Sun", Body::Sun, "2022-10-01T11:00:00Z", 171.01178, 34.36591},
        {"Moon", Body::Moon, "2022-10-01T11:00:00Z", 116.39748, -13.24177, 0.005},
        {"Sun", Body::Sun, "2022-06-21T09:00:00Z", 117.15449, 48.01100},
        {"Moon", Body::Moon, "2022-06-21T09:00:00Z", 230.74439, 22.67337, 0.005},
    };
    for (const auto& c : cases) {
        const Position p = ApparentAzEl(c.target, site, Utc(c.utc));
        const double crossEl = CrossElevation_deg(AzimuthDifference(p.az_deg, c.az), c.el);
        EXPECT_NEAR(crossEl, 0, c.tolerance)
            << c.name << " at " << c.utc << ": az " << p.az_deg << ", astropy " << c.az;
        EXPECT_NEAR(p.el_deg, c.el, c.tolerance)
            << c.name << " at " << c.utc << ": el " << p.el_deg << ", astropy " << c.el;
        EXPECT_GE(p.az_deg, 0);
        EXPECT_LT(p.az_deg, 360);
    }
}

// A fixed dish at astropy's az/el of a source sees that source: the inverse, against the same
// independent places (to 0.001 deg on the sky); and its Galactic coordinates where they are given.
TEST(WhereToPoint, AFixedDishSeesWhatAstropyPutsThere) {
    const Site site{52.0, 5.0, 50.0};
    struct Case {
        const char* name;
        const char* utc;
        Position azEl;
        Icrs icrs;
    } cases[] = {
        {"Cas A", "2022-06-21T03:30:00Z", {53.56517, 74.70365}, {350.8500, 58.8150}},
        {"Cyg A", "2022-06-21T03:30:00Z", {249.04198, 68.59866}, {299.8682, 40.7339}},
        {"Tau A", "2022-06-21T03:30:00Z", {55.62869, 2.01599}, {83.6331, 22.0145}},
    };
    for (const auto& c : cases) {
        const SkySeen seen = SkyAt(c.azEl, site, Utc(c.utc));
        const double dRa = std::remainder(seen.icrs.ra_deg - c.icrs.ra_deg, 360.0);
        EXPECT_NEAR(dRa * std::cos(c.icrs.dec_deg * 3.14159265358979 / 180), 0, 0.001) << c.name;
        EXPECT_NEAR(seen.icrs.dec_deg, c.icrs.dec_deg, 0.001) << c.name;
    }
    const SkySeen strip = SkyAt({259.58457, 4.79221}, site, Utc("2022-10-01T23:00:00Z"));
    EXPECT_NEAR(std::remainder(strip.galactic.l_deg - 30, 360.0), 0, 0.001);
    EXPECT_NEAR(strip.galactic.b_deg, 0, 0.001);
    EXPECT_THROW(SkyAt({0, 95}, site, 1.6e9), PointingError);
}

// Refraction for a radio wavelength in a standard atmosphere, against astropy's for the same
// atmosphere (the second block the script prints). The bending grows from 0.016 deg at 48 deg
// to 0.2 deg near the horizon; the azimuth does not change.
TEST(WhereToPoint, RefractionRaisesTheElevationAsAstropyDoes) {
    const Site site{52.0, 5.0, 50.0};
    struct Case {
        const char* name;
        Calibrator source;
        const char* utc;
        double az, el;
    } cases[] = {
        {"Tau A", Calibrator::TauA, "2022-10-01T23:00:00Z", 80.99165, 21.26623},
        {"Cyg A", Calibrator::CygA, "2022-10-01T23:00:00Z", 279.41486, 48.06927},
        {"Tau A", Calibrator::TauA, "2022-06-21T03:30:00Z", 55.62869, 2.22954},
        {"Cyg A", Calibrator::CygA, "2022-06-21T03:30:00Z", 249.04198, 68.60561},
    };
    for (const auto& c : cases) {
        const Position p = ApparentAzEl(c.source, site, Utc(c.utc), Refraction::StandardAtmosphere);
        const Position geometric = ApparentAzEl(c.source, site, Utc(c.utc), Refraction::None);
        EXPECT_NEAR(p.el_deg, c.el, 0.001) << c.name << " at " << c.utc << ": el " << p.el_deg << ", astropy " << c.el;
        EXPECT_NEAR(p.az_deg, geometric.az_deg, 1e-9) << c.name << " at " << c.utc;
    }
}

TEST(WhereToPoint, CrossElevationOffsets) {
    struct Case {
        double deltaAz, el, offset;
    } cases[] = {
        {10, 60, 5}, {10, 0, 10}, {350, 0, -10}, {-190, 60, 85}, {180, 0, 180}, {-180, 0, 180}, {20, 90, 0},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(CrossElevation_deg(c.deltaAz, c.el), c.offset, 1e-12) << c.deltaAz << " at el " << c.el;
}

TEST(WhereToPoint, SitesOutsideTheEarthAreRefused) {
    EXPECT_THROW(ApparentAzEl(Body::Sun, {91, 0, 0}, 1.6e9), PointingError);
    EXPECT_THROW(ApparentAzEl(Body::Sun, {0, 181, 0}, 1.6e9), PointingError);
    EXPECT_THROW(ApparentAzEl(Body::Sun, {0, 0, 0}, std::nan("")), PointingError);
}

}  // namespace
}  // namespace corvane::pointing
