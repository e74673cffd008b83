// A sky map as plain data for the FITS writer, and what every FITS file says about the
// observation it came from: telescope, site, time, frequency, beam.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace corvane {

// Geodetic position of the antenna (WGS84): latitude north, longitude east, height above the
// ellipsoid.
struct ObservingSite {
    double latitude_deg = 0, longitude_deg = 0, height_m = 0;
};

// The beam's full widths at half maximum and the major axis's position angle (north through east).
struct BeamShape {
    double major_deg = 0, minor_deg = 0, positionAngle_deg = 0;
};

// Header keywords every product carries; empty or absent members are left out of the header.
// Texts must be printable ASCII of at most 68 characters (one FITS card's string).
struct Observation {
    std::string telescope;               // TELESCOP
    std::string observer;                // OBSERVER
    std::string object;                  // OBJECT
    std::optional<double> startUtc_s;    // DATE-OBS: seconds since 1970-01-01 00:00 UTC
    std::optional<ObservingSite> site;   // OBSGEO-B, OBSGEO-L, OBSGEO-H
    std::optional<double> frequency_Hz;  // FREQ: the centre of the band observed
    std::optional<BeamShape> beam;       // BMAJ, BMIN, BPA
    std::vector<std::string> history;    // HISTORY lines after the writer's own
};

enum class MapProjection {
    Equatorial,  // RA---SIN / DEC--SIN around the centre, ICRS
    Galactic,    // GLON-CAR / GLAT-CAR
    AzElOffset,  // linear OFFSET-AZ (cross-elevation, Δaz·cos el) / OFFSET-EL, in degrees
};

// A gridded map. values[row * nx + column], NaN where no sample fell. Columns run toward
// decreasing longitude for Equatorial and Galactic maps (east to the left, as the sky is seen
// from below) and toward increasing azimuth offset for AzElOffset maps; rows run toward
// increasing latitude or elevation.
struct SkyMap {
    std::size_t nx = 0, ny = 0;
    std::vector<double> values;
    MapProjection projection = MapProjection::Equatorial;
    // The centre: RA, Dec / l, b / the offsets (usually 0, 0), in degrees, and the pixel it
    // falls on, counted from 0 at the first value's centre (fractions allowed).
    double centreLon_deg = 0, centreLat_deg = 0;
    double centreColumn = 0, centreRow = 0;
    double pixelSize_deg = 0;  // square pixels, > 0
    std::string unit;          // BUNIT: "K" once calibrated, else e.g. "counts"
    Observation observation;
};

}  // namespace corvane
