// When a source is up at a site: its elevation over a local day, rise, transit and set, and the
// time a fixed (meridian) dish's beam takes to drift across it. Sidereal time, precession and
// nutation, and the Sun and Moon come from ERFA; elevations are geometric (no refraction) with
// the horizon at 0 deg.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "model/exceptions.h"

namespace corvane {

struct Site {
    double latitude_deg = 40.0;     // north positive
    double longitude_deg = -105.3;  // east positive
    double height_m = 1650;
};

struct LocalDay {
    int year = 2026, month = 1, day = 1;
    double utcOffset_h = 0;  // local civil time minus UTC
};

// A date written as ISO 8601 does it, "2026-12-12", and real ("2027-02-30" is none); nothing
// for any other text.
std::optional<LocalDay> IsoDate(const std::string& text);

// A site or a day the routines cannot take; the message says which input and why.
class EVisibility : public Exception {
    using Exception::Exception;
};
// Latitude within +-90, longitude within +-180, a real date from 1900 to 2100 (the range of
// ERFA's Sun and Moon series), an offset within +-14 h.
void CheckSiteAndDay(const Site& site, const LocalDay& day);

struct Track {
    double stepMinutes = 5;
    std::vector<double> elevation_deg;  // from local midnight, one a step, the day's end included
    // Local hours within the day (0..24); empty when it does not happen that day.
    std::optional<double> rise_h, transit_h, set_h;
    double maxElevation_deg = 0;  // at the upper transit, or the day's highest point without one
    bool alwaysUp = false, neverUp = false;
    double distance_km = 0;  // Moon only: topocentric distance at transit
    // At the upper transit (or the day's highest point): the apparent declination of the date,
    // topocentric for the Sun and the Moon, and their own motion in right ascension (deg a solar
    // hour; none for a source fixed on the sky). What a drift scan's duration depends on.
    double transitDec_deg = 0;
    double raRate_degPerHour = 0;
};

enum class Body { Sun, Moon };

// A source fixed on the sky (J2000 right ascension and declination).
Track FixedTrack(const Site& site, const LocalDay& day, double ra_deg, double dec_deg, double stepMinutes = 5);
// The Sun or the Moon, topocentric. Their transit is the upper meridian crossing within the
// day: none on a day the Moon crosses just before midnight and next just after the following one.
Track BodyTrack(const Site& site, const LocalDay& day, Body body, double stepMinutes = 5);
// The Sun's or the Moon's apparent declination (deg) and, for the Moon, its distance (km) at
// local noon of the day: what the planner needs for their drift time and the Moon's size.
struct BodyPlace {
    double dec_deg = 0;
    double distance_km = 0;
};
BodyPlace BodyAtNoon(const Site& site, const LocalDay& day, Body body);

// A fixed dish pointed at the meridian: the time the source takes to cross the beam, s:
// HPBW / (omega cos dec), with omega the sidereal rate (15.041 deg a solar hour) less the
// source's own rate in right ascension. `dec_deg` is the declination of the date at transit.
double DriftScanSeconds(double hpbw_deg, double dec_deg, double raRate_degPerHour = 0);
double DriftScanSeconds(double hpbw_deg, const Track& track);

// "14:05", local time, for an hour of the day.
std::string ClockText(double hour);

// The rise and set of a track as a table shows them: a time, "never rises" or "always up" in
// place of the rise (the set then empty), or empty when it does not happen that day.
std::string RiseText(const Track& track);
std::string SetText(const Track& track);
// The upper transit's time, "none" on a day without one, empty for a source that never rises.
std::string TransitText(const Track& track);

}  // namespace corvane
