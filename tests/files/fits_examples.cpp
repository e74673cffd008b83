// Writes one FITS file of each kind into the folder given, for fits_readback.py to read with
// astropy: the values here are the ones that script expects.
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

#include "files/fits_output.h"

using namespace corvane;

namespace {

// Every product carries this observation, so each header holds the same telescope, site, beam and
// history cards for the readback script to find.
Observation Station() {
    Observation o;
    o.telescope = "Corvane test dish 3 m";
    o.observer = "O'Brien";  // a quote, doubled in the header
    o.object = "Tau A";
    o.startUtc_s = 1765714800.25;  // 2025-12-14T12:20:00.250
    o.site = ObservingSite{52.5, 13.25, 40.0};
    o.frequency_Hz = 1420.4e6;
    o.beam = BeamShape{4.9, 4.7, 12.0};
    o.history = {"Map gridded from a raster of 441 integrations"};
    return o;
}

// Values count up from 0 in row order, so pixel (column c, row r) holds r * 21 + c. The centre
// column 10 and row 7 are the middle of 21 and 15 when counted from zero.
SkyMap Map(MapProjection projection, double lon, double lat) {
    SkyMap m;
    m.nx = 21;
    m.ny = 15;
    m.projection = projection;
    m.centreLon_deg = lon;
    m.centreLat_deg = lat;
    m.centreColumn = 10;
    m.centreRow = 7;
    m.pixelSize_deg = 0.5;
    m.unit = "K";
    m.observation = Station();
    for (std::size_t i = 0; i < m.nx * m.ny; ++i) m.values.push_back(static_cast<double>(i));
    m.values[3 * m.nx + 2] = std::numeric_limits<double>::quiet_NaN();  // column 2, row 3 unsampled
    return m;
}

}  // namespace

// Exits 2 on wrong usage, 1 when any writer throws, and 0 only when every file was written.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: fits_examples FOLDER\n");
        return 2;
    }
    // Each file name is appended directly, so the folder is given without a trailing slash.
    const std::string dir = std::string(argv[1]) + "/";
    try {
        WriteMapFits(dir + "map_equatorial.fits", Map(MapProjection::Equatorial, 83.633, 22.0145));
        WriteMapFits(dir + "map_galactic.fits", Map(MapProjection::Galactic, 30.0, 0.0));
        // The same Galactic map moved off the plane to b = 2.
        WriteMapFits(dir + "map_galactic_b2.fits", Map(MapProjection::Galactic, 30.0, 2.0));
        // Offsets from the pointing, centred on zero, whose values are counts rather than kelvin.
        SkyMap offsets = Map(MapProjection::AzElOffset, 0.0, 0.0);
        offsets.unit = "counts";
        WriteMapFits(dir + "map_offsets.fits", offsets);

        Spectrum spectrum;
        spectrum.axis = {SpectralQuantity::RadioVelocity, StandardOfRest::Lsrk, 128, 0.0, 1000.0};
        spectrum.unit = "K";
        spectrum.observation = Station();
        // A Gaussian line centred on channel 200 with a width of 5 channels across 256 channels.
        for (int i = 0; i < 256; ++i) spectrum.values.push_back(std::exp(-0.5 * std::pow((i - 200) / 5.0, 2)));
        WriteSpectrumFits(dir + "spectrum_vrad.fits", spectrum);
        // The same 256 values on a topocentric frequency axis: a step of 2.4e6 / 256 = 9375 Hz
        // spans 2.4 MHz.
        spectrum.axis = {SpectralQuantity::Frequency, StandardOfRest::Topocentric, 0, 1419.4e6, 2.4e6 / 256};
        spectrum.unit = "counts";
        WriteSpectrumFits(dir + "spectrum_freq.fits", spectrum);

        // 61 longitudes one degree apart with column 30 at l = 30, so the strip runs from l = 0 to
        // 60.
        PositionVelocityStrip strip;
        strip.nLongitudes = 61;
        strip.referenceLon_deg = 30.0;
        strip.referenceColumn = 30;
        strip.lonStep_deg = 1.0;
        strip.latitude_deg = 0.0;
        strip.axis = {SpectralQuantity::RadioVelocity, StandardOfRest::Lsrk, 100, 0.0, 2000.0};
        strip.unit = "K";
        strip.observation = Station();
        // The values are 201 whole rows of 61 longitudes, all zero.
        strip.values.assign(61 * 201, 0.0);
        WritePositionVelocityFits(dir + "pv_strip.fits", strip);

        PowerRowsTable table;
        table.powerUnit = "counts";
        // Asks for the commanded azimuth and elevation columns beside the measured ones.
        table.hasCommanded = true;
        table.observation = Station();
        for (int i = 0; i < 5; ++i) {
            PowerRow r;
            // The rows are one second apart from the observation's start.
            r.utc_s = 1765714800.25 + i;
            r.az_deg = 180.0 + i;
            r.el_deg = 45.0;
            r.ra_deg = 83.633;
            r.dec_deg = 22.0145;
            r.power = 1000.0 + 10 * i;
            r.commandedAz_deg = 180.5 + i;
            r.commandedEl_deg = 45.5;
            table.rows.push_back(r);
        }
        table.rows[4].ra_deg = std::numeric_limits<double>::quiet_NaN();  // position unknown
        WritePowerRowsFits(dir + "power_rows.fits", table);
    } catch (const std::exception& e) {
        std::fprintf(stderr, "%s\n", e.what());
        return 1;
    }
    return 0;
}
