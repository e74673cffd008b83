// FITS files of maps, spectra, position-velocity strips and power rows, written through CFITSIO
// with world coordinates checked by WCSLIB before anything is written (FITS Standard 4.0; WCS
// Papers I-III: Greisen & Calabretta 2002, Calabretta & Greisen 2002, Greisen et al. 2006).
// Each writer builds the file under a temporary name in the destination's folder and renames it
// into place, so the final path holds a whole file or nothing new.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "files/sky_map.h"
#include "model/exceptions.h"

namespace corvane {

// A product that cannot be written; the message names the file and the reason.
class FitsError : public Exception {
    using Exception::Exception;
};

inline constexpr double kHydrogenRestFrequency_Hz = 1420405751.768;

enum class SpectralQuantity {
    Frequency,      // FREQ, Hz
    RadioVelocity,  // VRAD, m/s
};

enum class StandardOfRest {
    Topocentric,  // TOPOCENT
    Lsrk,         // LSRK, the kinematic local standard of rest
};

// A linear spectral axis: the value at a channel counted from 0, and the step per channel.
struct SpectralAxis {
    SpectralQuantity quantity = SpectralQuantity::RadioVelocity;
    StandardOfRest frame = StandardOfRest::Lsrk;
    double referenceChannel = 0;
    double referenceValue = 0;  // Hz or m/s
    double step = 0;            // Hz or m/s per channel, non-zero
    double restFrequency_Hz = kHydrogenRestFrequency_Hz;
};

struct Spectrum {
    std::vector<double> values;  // one per channel, NaN where none
    SpectralAxis axis;
    std::string unit;  // BUNIT
    Observation observation;
};

// Galactic longitude across (columns toward decreasing l) and the spectral axis up, at one
// latitude: values[channel * nLongitudes + column].
struct PositionVelocityStrip {
    std::size_t nLongitudes = 0;
    std::vector<double> values;
    double referenceLon_deg = 0, referenceColumn = 0;
    double lonStep_deg = 0;  // > 0, the distance between columns
    double latitude_deg = 0;
    SpectralAxis axis;
    std::string unit;
    Observation observation;
};

// One integration of a recording with the antenna's position; NaN where a position is unknown.
struct PowerRow {
    double utc_s = 0;  // seconds since 1970-01-01 00:00 UTC
    double az_deg = 0, el_deg = 0, ra_deg = 0, dec_deg = 0;
    double power = 0;
    double commandedAz_deg = 0, commandedEl_deg = 0;
};

struct PowerRowsTable {
    std::vector<PowerRow> rows;
    std::string powerUnit;      // TUNIT of the POWER column
    bool hasCommanded = false;  // adds the CMD_AZ and CMD_EL columns
    Observation observation;
};

void WriteMapFits(const std::string& path, const SkyMap& map);
void WriteSpectrumFits(const std::string& path, const Spectrum& spectrum);
void WritePositionVelocityFits(const std::string& path, const PositionVelocityStrip& strip);
// An empty primary image with the observation's keywords, then a binary table POWER_ROWS with
// the columns UTC (ISO text), MJD (UTC, days), AZ, EL, RA, DEC (deg), POWER and, when asked,
// CMD_AZ, CMD_EL (deg).
void WritePowerRowsFits(const std::string& path, const PowerRowsTable& table);

}  // namespace corvane
