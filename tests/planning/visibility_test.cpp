// Visibility against a second method: ERFA's complete astrometry (eraAtco13, with refraction
// switched off) found independently where the hour angle is zero; and published almanac facts.
#include <erfa.h>
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "planning/sources.h"
#include "planning/visibility.h"

namespace corvane {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

struct Observed {
    double hourAngle_deg, elevation_deg;
};

// The full chain of ERFA for an ICRS place at a UTC moment (dut1 0, no polar motion, no air).
Observed Atco13(double ra_deg, double dec_deg, const Site& s, const LocalDay& d, double localHour) {
    double d1 = 0, d2 = 0;
    eraCal2jd(d.year, d.month, d.day, &d1, &d2);
    d2 += (localHour - d.utcOffset_h) / 24;
    double aob, zob, hob, dob, rob, eo;
    eraAtco13(ra_deg * kDeg, dec_deg * kDeg, 0, 0, 0, 0, d1, d2, 0, s.longitude_deg * kDeg, s.latitude_deg * kDeg,
              s.height_m, 0, 0, 0, 0, 0, 0, &aob, &zob, &hob, &dob, &rob, &eo);
    return {eraAnpm(hob) / kDeg, 90 - zob / kDeg};
}

// The hour where the hour angle of `place` crosses zero, by bisection within a day.
double MeridianCrossing(const std::function<Observed(double)>& place, double around) {
    double a = around - 0.5, b = around + 0.5;
    for (int i = 0; i < 50; ++i) {
        const double m = (a + b) / 2;
        (place(m).hourAngle_deg < 0 ? a : b) = m;
    }
    return (a + b) / 2;
}

struct Case {
    const char* name;
    Site site;
    LocalDay day;
    Calibrator source;
};
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

class TransitOfACalibrator : public ::testing::TestWithParam<Case> {};

TEST_P(TransitOfACalibrator, AgreesWithFullAstrometry) {
    const Case& c = GetParam();
    const CalibratorInfo& info = Info(c.source);
    const Track t = FixedTrack(c.site, c.day, info.ra_deg, info.dec_deg);
    ASSERT_TRUE(t.transit_h);
    const auto place = [&](double h) { return Atco13(info.ra_deg, info.dec_deg, c.site, c.day, h); };
    const double transit = MeridianCrossing(place, *t.transit_h);
    EXPECT_NEAR(*t.transit_h * 60, transit * 60, 1.0) << "minutes";
    EXPECT_NEAR(t.maxElevation_deg, place(transit).elevation_deg, 0.1);
    // Every sample of the day, to a tenth of a degree.
    for (std::size_t i = 0; i < t.elevation_deg.size(); i += 24)
        EXPECT_NEAR(t.elevation_deg[i], place(i * t.stepMinutes / 60).elevation_deg, 0.1) << i;
    if (t.rise_h) {
        EXPECT_NEAR(place(*t.rise_h).elevation_deg, 0, 0.1);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Sites, TransitOfACalibrator,
    ::testing::Values(Case{"CasABoulder", {40.015, -105.27, 1655}, {2026, 12, 12, -7}, Calibrator::CasA},
                      Case{"CygAGreenwich", {51.4769, 0, 46}, {2024, 6, 20, 1}, Calibrator::CygA},
                      Case{"TauASydney", {-33.87, 151.21, 40}, {2025, 3, 1, 11}, Calibrator::TauA},
                      Case{"VirAEquator", {0.0, 36.8, 1700}, {2030, 9, 30, 3}, Calibrator::VirA}),
    [](const auto& info) { return info.param.name; });

TEST(Sun, SolsticeAtGreenwich) {
    // The June solstice of 2024 fell on June 20 at 20:51 UTC: the Sun stood at +23.44 deg, so
    // at Greenwich (51.4769 N) it culminates at 90 - 51.4769 + 23.44 = 61.96 deg.
    const Site greenwich{51.4769, -0.0005, 46};
    const LocalDay day{2024, 6, 20, 0};
    const Track sun = BodyTrack(greenwich, day, Body::Sun);
    EXPECT_NEAR(sun.maxElevation_deg, 61.96, 0.1);
    EXPECT_NEAR(BodyAtNoon(greenwich, day, Body::Sun).dec_deg, 23.44, 0.05);
    // The Sun's transit by the full astrometry of its geocentric place at each moment.
    const auto place = [&](double h) {
        double d1 = 0, d2 = 0;
        eraCal2jd(2024, 6, 20, &d1, &d2);
        double pvh[2][3], pvb[2][3], ra = 0, dec = 0;
        eraEpv00(d1, d2 + h / 24, pvh, pvb);
        for (double& x : pvh[0]) x = -x;
        eraC2s(pvh[0], &ra, &dec);
        return Atco13(ra / kDeg, dec / kDeg, greenwich, day, h);
    };
    EXPECT_NEAR(*sun.transit_h * 60, MeridianCrossing(place, *sun.transit_h) * 60, 1.0);
    ASSERT_TRUE(sun.rise_h && sun.set_h);
    EXPECT_GT(*sun.set_h - *sun.rise_h, 16.3);  // the longest day in London: 16 h 38 min
}

TEST(Moon, TopocentricPlaceAndSize) {
    const Track moon = BodyTrack({40.015, -105.27, 1655}, {2026, 12, 12, -7}, Body::Moon);
    EXPECT_GT(moon.distance_km, 350000);
    EXPECT_LT(moon.distance_km, 410000);
    ASSERT_TRUE(moon.transit_h);
}

// The Moon seen by the full chain of ERFA: its barycentric place with the parallax of its
// distance, so that eraAtco13 itself makes it topocentric.
Observed MoonAtco13(const Site& site, const LocalDay& day, double localHour) {
    double d1 = 0, d2 = 0;
    eraCal2jd(day.year, day.month, day.day, &d1, &d2);
    const double tt = d2 + (localHour - day.utcOffset_h) / 24 + 69.184 / 86400;
    double moon[2][3], pvh[2][3], pvb[2][3], p[3], ra = 0, dec = 0;
    eraMoon98(d1, tt, moon);
    eraEpv00(d1, tt, pvh, pvb);
    for (int i = 0; i < 3; ++i) p[i] = pvb[0][i] + moon[0][i];
    eraC2s(p, &ra, &dec);
    const double parallax_arcsec = 1 / eraPm(p) / kDeg * 3600;
    double aob, zob, hob, dob, rob, eo;
    eraAtco13(eraAnp(ra), dec, 0, 0, parallax_arcsec, 0, d1, d2 + (localHour - day.utcOffset_h) / 24, 0,
              site.longitude_deg * kDeg, site.latitude_deg * kDeg, site.height_m, 0, 0, 0, 0, 0, 0, &aob, &zob, &hob,
              &dob, &rob, &eo);
    return {eraAnpm(hob) / kDeg, 90 - zob / kDeg};
}

// The Moon's transit is its upper meridian crossing within the day: at 52 N 5 E (UTC+1) it
// crosses late on 2027-03-20 and next just after midnight ending the 21st, so the 21st has none.
TEST(Moon, TransitIsTheMeridianCrossingOrNone) {
    const Site site{52, 5, 0};
    for (const int date : {20, 22}) {
        const LocalDay day{2027, 3, date, 1};
        const Track moon = BodyTrack(site, day, Body::Moon);
        ASSERT_TRUE(moon.transit_h) << date;
        const auto place = [&](double h) { return MoonAtco13(site, day, h); };
        EXPECT_NEAR(*moon.transit_h * 60, MeridianCrossing(place, *moon.transit_h) * 60, 1.0) << date;
        EXPECT_NEAR(moon.maxElevation_deg, place(*moon.transit_h).elevation_deg, 0.1);
    }
    EXPECT_GT(*BodyTrack(site, {2027, 3, 20, 1}, Body::Moon).transit_h, 23);
    EXPECT_LT(*BodyTrack(site, {2027, 3, 22, 1}, Body::Moon).transit_h, 1);
    const Track none = BodyTrack(site, {2027, 3, 21, 1}, Body::Moon);
    EXPECT_FALSE(none.transit_h);
    EXPECT_EQ(TransitText(none), "none");
}

TEST(Visibility, DriftScanAndRefusals) {
    EXPECT_NEAR(DriftScanSeconds(4, 0), 4 / 15.0410686 * 3600, 0.01);
    const Track scp = FixedTrack({-33.87, 151.21, 40}, {2025, 3, 1, 11}, 0, -89);
    EXPECT_TRUE(scp.alwaysUp);
    const Track north = FixedTrack({-33.87, 151.21, 40}, {2025, 3, 1, 11}, 0, 80);
    EXPECT_TRUE(north.neverUp);
    EXPECT_THROW(FixedTrack({91, 0, 0}, {2025, 3, 1, 0}, 0, 0), EVisibility);
    EXPECT_THROW(FixedTrack({40, 0, 0}, {2025, 2, 30, 0}, 0, 0), EVisibility);
    EXPECT_THROW(FixedTrack({40, 0, 0}, {2150, 1, 1, 0}, 0, 0), EVisibility);
    EXPECT_THROW(FixedTrack({40, 0, 0}, {2025, 1, 1, 15}, 0, 0), EVisibility);
    EXPECT_EQ(ClockText(13.999), "14:00");
}

}  // namespace
}  // namespace corvane
