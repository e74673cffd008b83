// The four products' headers and data. Keywords, by source:
//  - structure, BUNIT, DATE-OBS, TIMESYS, TELESCOP, OBSERVER, OBJECT, HISTORY, binary tables and
//    TUNITn: FITS Standard 4.0 (IAU FITS Working Group 2016), with OBSGEO-B/L/H from its
//    time-coordinate keywords;
//  - WCSAXES, CTYPEi, CRPIXi, CRVALi, CDELTi, CUNITi: Greisen & Calabretta 2002 (WCS Paper I);
//  - SIN and CAR projections, RADESYS: Calabretta & Greisen 2002 (WCS Paper II);
//  - FREQ and VRAD axes, SPECSYS, SSYSOBS, RESTFRQ: Greisen et al. 2006 (WCS Paper III);
//  - BMAJ, BMIN, BPA: the AIPS beam keywords, outside the standard but read by radio software.
#include "files/fits_output.h"

#include <fitsio.h>

#include <cmath>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#include "files/fits_cards.h"
#include "files/fits_file.h"

namespace corvane {

namespace {

using fits::FileUnderway;
using fits::HeaderCards;

// A UTC time of s seconds since the Unix epoch is MJD 40587 + s / 86400; for example, 86400 s
// gives 40588.0.
constexpr double kUnixEpochMjd = 40587.0;  // 1970-01-01 00:00 UTC

void Require(bool ok, const std::string& reason) {
    if (!ok) throw FitsError(reason);
}

bool Finite(double x) { return std::isfinite(x); }

// "YYYY-MM-DDThh:mm:ss.sss", the ISO 8601 form of FITS Standard 4.0 §4.4.2.1, in UTC.
std::string IsoUtc(double utc_s) {
    // 253402300800 s is the start of the year 10000, so the year always fits the four-digit field;
    // negative times are refused.
    Require(Finite(utc_s) && utc_s >= 0 && utc_s < 253402300800.0, "A time is not between the years 1970 and 9999");
    // Rounding to whole milliseconds before splitting lets 59.9996 s carry into the next minute as
    // 00.000 instead of printing 60 seconds.
    const long long ms = std::llround(utc_s * 1000.0);
    long long seconds = ms / 1000, millis = ms % 1000;
    if (millis < 0) millis += 1000, seconds -= 1;
    const std::time_t t = static_cast<std::time_t>(seconds);
    std::tm tm{};
    // gmtime_r breaks the seconds into UTC calendar fields without using the local time zone.
    gmtime_r(&t, &tm);
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d.%03lld", tm.tm_year + 1900, tm.tm_mon + 1,
                  tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec, millis);
    return text;
}

// Only emptiness is checked here; the characters and length of the unit are checked where its card
// is made.
void CheckUnit(const std::string& what, const std::string& unit) { Require(!unit.empty(), what + " is not given"); }

// Each group of keywords is added only when its field is given: empty strings and absent optionals
// write nothing. The site's and beam's values are range-checked before any of their cards.
void AddObservation(HeaderCards& cards, const Observation& o) {
    if (!o.object.empty()) cards.Text("OBJECT", o.object, "source observed");
    if (!o.telescope.empty()) cards.Text("TELESCOP", o.telescope, "telescope");
    if (!o.observer.empty()) cards.Text("OBSERVER", o.observer, "observer");
    // TIMESYS is written only with DATE-OBS, naming the time scale of that value.
    if (o.startUtc_s) {
        cards.Text("DATE-OBS", IsoUtc(*o.startUtc_s), "start of the observation");
        cards.Text("TIMESYS", "UTC", "time scale of DATE-OBS");
    }
    if (o.site) {
        const auto& s = *o.site;
        Require(Finite(s.latitude_deg) && std::fabs(s.latitude_deg) <= 90,
                "The site's latitude is not between -90 and 90 degrees");
        Require(Finite(s.longitude_deg) && Finite(s.height_m), "The site's longitude or height is not a finite number");
        cards.Real("OBSGEO-B", s.latitude_deg, "[deg] site latitude (geodetic, WGS84)");
        cards.Real("OBSGEO-L", s.longitude_deg, "[deg] site longitude, east positive");
        cards.Real("OBSGEO-H", s.height_m, "[m] site height above the ellipsoid");
    }
    if (o.frequency_Hz) {
        Require(Finite(*o.frequency_Hz) && *o.frequency_Hz > 0, "The observing frequency is not a positive number");
        cards.Real("FREQ", *o.frequency_Hz, "[Hz] observing frequency, centre of the band");
    }
    if (o.beam) {
        const auto& b = *o.beam;
        // The position angle must be finite but may have any sign or size.
        Require(Finite(b.major_deg) && Finite(b.minor_deg) && b.major_deg > 0 && b.minor_deg > 0 &&
                    Finite(b.positionAngle_deg),
                "The beam's widths are not positive numbers");
        cards.Real("BMAJ", b.major_deg, "[deg] beam FWHM, major axis");
        cards.Real("BMIN", b.minor_deg, "[deg] beam FWHM, minor axis");
        cards.Real("BPA", b.positionAngle_deg, "[deg] beam position angle");
    }
}

// One spectral axis as WCS Paper III writes it, on axis `i`.
void AddSpectralAxis(HeaderCards& cards, int i, const SpectralAxis& a) {
    Require(Finite(a.referenceChannel) && Finite(a.referenceValue), "The spectral axis's reference is not finite");
    Require(Finite(a.step) && a.step != 0, "The spectral axis's step is zero or not a number");
    Require(Finite(a.restFrequency_Hz) && a.restFrequency_Hz > 0, "The rest frequency is not a positive number");
    // The axis number is put into every axis keyword, so i = 2 gives CTYPE2, CRPIX2 and so on.
    const std::string n = std::to_string(i);
    const bool velocity = a.quantity == SpectralQuantity::RadioVelocity;
    cards.Text(("CTYPE" + n).c_str(), velocity ? "VRAD" : "FREQ", velocity ? "radio velocity" : "frequency");
    // Channels count from 0 here and FITS pixels from 1, so reference channel 0 becomes CRPIX 1.0.
    cards.Real(("CRPIX" + n).c_str(), a.referenceChannel + 1, "reference channel (first is 1)");
    cards.Real(("CRVAL" + n).c_str(), a.referenceValue, "value at the reference channel");
    cards.Real(("CDELT" + n).c_str(), a.step, "step per channel");
    cards.Text(("CUNIT" + n).c_str(), velocity ? "m/s" : "Hz", "");
    // SPECSYS, SSYSOBS and RESTFRQ carry no axis number, so a header holds one spectral axis. Any
    // frame other than Lsrk is written as TOPOCENT.
    cards.Text("SPECSYS", a.frame == StandardOfRest::Lsrk ? "LSRK" : "TOPOCENT", "standard of rest of the axis");
    cards.Text("SSYSOBS", "TOPOCENT", "frame in which the observation was made");
    cards.Real("RESTFRQ", a.restFrequency_Hz, "[Hz] rest frequency of the line");
}

// CFITSIO's ffcrim must come first, writing the structural keywords. The checked cards, then DATE
// and HISTORY, follow, and the pixels come last, with each step's status checked before the next.
void WriteImage(FileUnderway& file, const std::vector<long>& naxes, const HeaderCards& cards,
                const Observation& observation, const std::vector<double>& values) {
    int status = 0;
    std::vector<long> axes(naxes);
    ffcrim(file.Handle(), DOUBLE_IMG, static_cast<int>(axes.size()), axes.data(), &status);
    file.Check(status, "Creating the image");
    file.WriteCards(cards);
    file.WriteProvenance(observation.history);
    // Unsampled pixels are IEEE NaN, the undefined value of floating-point images (FITS
    // Standard 4.0 §5.3); no BLANK keyword is used.
    std::vector<double> data(values);  // CFITSIO takes the array as non-const
    // The flat array is written as stored, and FITS orders pixels with the first axis varying
    // fastest, so a map's values run along a row before moving to the next row.
    ffpprd(file.Handle(), 1, 1, static_cast<LONGLONG>(data.size()), data.data(), &status);
    file.Check(status, "Writing the pixels");
}

// Any FitsError from a product writer is rethrown with the product and path in front, as in: The
// map was not written to "out.fits": reason. Unwinding destroys a FileUnderway inside write, which
// removes its temporary file.
void Writing(const char* what, const std::string& path, const std::function<void()>& write) {
    try {
        write();
    } catch (const FitsError& e) {
        throw FitsError(std::string("The ") + what + " was not written to \"" + path + "\": " + e.Message());
    }
}

}  // namespace

void WriteMapFits(const std::string& path, const SkyMap& map) {
    Writing("map", path, [&] {
        // Every check runs before any file exists. The values must hold exactly nx times ny
        // entries.
        Require(map.nx > 0 && map.ny > 0, "The map has no pixels");
        Require(map.values.size() == map.nx * map.ny, "The map's values do not fill its " + std::to_string(map.nx) +
                                                          " x " + std::to_string(map.ny) + " pixels");
        Require(Finite(map.pixelSize_deg) && map.pixelSize_deg > 0, "The pixel size is not a positive number");
        Require(Finite(map.centreLon_deg) && Finite(map.centreLat_deg), "The map's centre is not a finite position");
        Require(Finite(map.centreColumn) && Finite(map.centreRow), "The centre's pixel is not finite");
        CheckUnit("The map's unit", map.unit);
        // Azimuth and elevation offsets have no pole, so only the sky projections limit the
        // centre's latitude.
        const bool offsets = map.projection == MapProjection::AzElOffset;
        Require(offsets || std::fabs(map.centreLat_deg) <= 90, "The map's centre latitude is beyond the pole");

        const double px = map.pixelSize_deg;
        // centreRow counts from 0, so the reference pixel starts one higher; only the Galactic
        // case moves it.
        double crpix2 = map.centreRow + 1;
        double crval2 = map.centreLat_deg;
        HeaderCards cards;
        cards.Integer("WCSAXES", 2, "two world axes");
        switch (map.projection) {
            case MapProjection::Equatorial:
                cards.Text("CTYPE1", "RA---SIN", "right ascension, orthographic projection");
                cards.Text("CTYPE2", "DEC--SIN", "declination, orthographic projection");
                break;
            case MapProjection::Galactic:
                cards.Text("CTYPE1", "GLON-CAR", "Galactic longitude, plate carree");
                cards.Text("CTYPE2", "GLAT-CAR", "Galactic latitude, plate carree");
                // CAR keeps the graticule rectilinear only with the reference point on the
                // equator (Calabretta & Greisen 2002 §5.2.3): the centre's latitude goes
                // into the reference pixel instead of CRVAL2.
                crpix2 -= map.centreLat_deg / px;
                crval2 = 0;
                break;
            case MapProjection::AzElOffset:
                cards.Text("CTYPE1", "OFFSET-AZ", "cross-elevation offset, d(az) cos(el)");
                cards.Text("CTYPE2", "OFFSET-EL", "elevation offset");
                break;
        }
        // Longitude grows to the left on the sky's maps, azimuth offset to the right.
        cards.Real("CRPIX1", map.centreColumn + 1, "reference pixel (first is 1)");
        cards.Real("CRVAL1", map.centreLon_deg, "[deg] longitude at the reference pixel");
        // Sky longitudes step by -px per column, while azimuth offsets step by +px.
        cards.Real("CDELT1", offsets ? px : -px, "[deg] step per column");
        cards.Text("CUNIT1", "deg", "");
        cards.Real("CRPIX2", crpix2, "reference pixel (first is 1)");
        cards.Real("CRVAL2", crval2, "[deg] latitude at the reference pixel");
        cards.Real("CDELT2", px, "[deg] step per row");
        cards.Text("CUNIT2", "deg", "");
        // RADESYS is written only for equatorial maps, the only projection here with right
        // ascension and declination.
        if (map.projection == MapProjection::Equatorial) cards.Text("RADESYS", "ICRS", "reference system");
        cards.Text("BUNIT", map.unit, "unit of the pixel values");
        AddObservation(cards, map.observation);

        const double nx = static_cast<double>(map.nx), ny = static_cast<double>(map.ny);
        // The reference pixel and the four corners, counted from 1, are converted. These five
        // pixels alone are tested, so a projection that cannot reach the edges is refused before
        // any file is made.
        fits::CheckWorldCoordinates({static_cast<long>(map.nx), static_cast<long>(map.ny)}, cards,
                                    {{map.centreColumn + 1, map.centreRow + 1}, {1, 1}, {nx, 1}, {1, ny}, {nx, ny}});
        // The file is created only after the header has passed every check, so a refused header
        // leaves nothing on disk.
        FileUnderway file(path);
        WriteImage(file, {static_cast<long>(map.nx), static_cast<long>(map.ny)}, cards, map.observation, map.values);
        // The comment card is added to the image's header after the pixels have been written.
        if (offsets) file.WriteComment("Offsets from the source in degrees: OFFSET-AZ is d(az) cos(el).");
        file.Commit();
    });
}

void WriteSpectrumFits(const std::string& path, const Spectrum& spectrum) {
    Writing("spectrum", path, [&] {
        // The first and last channels are the pixels converted for a spectrum.
        Require(!spectrum.values.empty(), "The spectrum has no channels");
        CheckUnit("The spectrum's unit", spectrum.unit);
        HeaderCards cards;
        cards.Integer("WCSAXES", 1, "one world axis");
        AddSpectralAxis(cards, 1, spectrum.axis);
        cards.Text("BUNIT", spectrum.unit, "unit of the values");
        AddObservation(cards, spectrum.observation);
        const long n = static_cast<long>(spectrum.values.size());
        fits::CheckWorldCoordinates({n}, cards, {{1}, {static_cast<double>(n)}});
        FileUnderway file(path);
        WriteImage(file, {n}, cards, spectrum.observation, spectrum.values);
        file.Commit();
    });
}

void WritePositionVelocityFits(const std::string& path, const PositionVelocityStrip& strip) {
    Writing("position-velocity strip", path, [&] {
        // The values must fill whole rows of nLongitudes; for example, 1200 values with 100
        // longitudes give 12 spectral rows.
        Require(strip.nLongitudes > 0 && !strip.values.empty() && strip.values.size() % strip.nLongitudes == 0,
                "The strip's values do not fill whole rows of " + std::to_string(strip.nLongitudes) + " longitudes");
        Require(Finite(strip.lonStep_deg) && strip.lonStep_deg > 0, "The longitude step is not a positive number");
        Require(Finite(strip.referenceLon_deg) && Finite(strip.referenceColumn),
                "The strip's reference longitude is not finite");
        Require(Finite(strip.latitude_deg) && std::fabs(strip.latitude_deg) <= 90,
                "The strip's latitude is not between -90 and 90 degrees");
        CheckUnit("The strip's unit", strip.unit);
        HeaderCards cards;
        cards.Integer("WCSAXES", 2, "two world axes");
        // A longitude without its latitude axis cannot carry a projection (WCS Paper II pairs
        // them), so the longitude is a linear axis and the latitude a keyword of its own.
        cards.Text("CTYPE1", "GLON", "Galactic longitude, linear");
        cards.Real("CRPIX1", strip.referenceColumn + 1, "reference pixel (first is 1)");
        cards.Real("CRVAL1", strip.referenceLon_deg, "[deg] longitude at the reference pixel");
        // Longitude decreases as the column grows, as on the maps.
        cards.Real("CDELT1", -strip.lonStep_deg, "[deg] step per column");
        cards.Text("CUNIT1", "deg", "");
        // The spectral axis is axis 2, the rows of the strip.
        AddSpectralAxis(cards, 2, strip.axis);
        // The strip's latitude is recorded as a plain real keyword beside the axes.
        cards.Real("GLAT", strip.latitude_deg, "[deg] Galactic latitude of the strip");
        cards.Text("BUNIT", strip.unit, "unit of the values");
        AddObservation(cards, strip.observation);
        const long nx = static_cast<long>(strip.nLongitudes);
        const long ny = static_cast<long>(strip.values.size() / strip.nLongitudes);
        fits::CheckWorldCoordinates({nx, ny}, cards, {{1, 1}, {static_cast<double>(nx), static_cast<double>(ny)}});
        FileUnderway file(path);
        WriteImage(file, {nx, ny}, cards, strip.observation, strip.values);
        file.Commit();
    });
}

void WritePowerRowsFits(const std::string& path, const PowerRowsTable& table) {
    Writing("table of power rows", path, [&] {
        Require(!table.rows.empty(), "The table has no rows");
        CheckUnit("The power's unit", table.powerUnit);
        fits::CheckHeaderText("The power's unit", table.powerUnit);
        // The unit reaches the header as TUNIT5 through ffcrtb, not through HeaderCards, so the
        // checks that Text would make are repeated by hand.
        Require(table.powerUnit.size() <= 68, "The power's unit is longer than the 68 characters a card holds");
        // The times' texts are made before the file, so a bad time refuses the whole table.
        std::vector<std::string> iso;
        std::vector<double> mjd;
        for (std::size_t i = 0; i < table.rows.size(); ++i) {
            const double utc_s = table.rows[i].utc_s;
            Require(Finite(utc_s), "Row " + std::to_string(i + 1) + " has no time");
            iso.push_back(IsoUtc(utc_s));
            // Every time is converted before the file is opened, so one missing time refuses the
            // whole table.
            mjd.push_back(kUnixEpochMjd + utc_s / 86400.0);
        }
        HeaderCards primary;
        AddObservation(primary, table.observation);

        FileUnderway file(path);
        int status = 0;
        // A binary table can only be an extension, so an empty primary array (NAXIS 0) comes
        // first, carrying the observation keywords and provenance.
        ffcrim(file.Handle(), BYTE_IMG, 0, nullptr, &status);
        file.Check(status, "Creating the primary header");
        file.WriteCards(primary);
        file.WriteProvenance(table.observation.history);

        // member points to the PowerRow field for a column; it is null for UTC and MJD, whose
        // values come from iso and mjd.
        struct Column {
            const char* name;
            const char* form;
            std::string unit;
            double PowerRow::*member;
        };
        std::vector<Column> columns = {
            {"UTC", "23A", "", nullptr},  // ISO 8601 text, UTC, to the millisecond
            {"MJD", "1D", "d", nullptr},  // modified Julian date, UTC
            {"AZ", "1D", "deg", &PowerRow::az_deg},
            {"EL", "1D", "deg", &PowerRow::el_deg},
            {"RA", "1D", "deg", &PowerRow::ra_deg},
            {"DEC", "1D", "deg", &PowerRow::dec_deg},
            {"POWER", "1D", table.powerUnit, &PowerRow::power},
        };
        // The commanded angles are added only when hasCommanded is set, and then become columns 8
        // and 9.
        if (table.hasCommanded) {
            columns.push_back({"CMD_AZ", "1D", "deg", &PowerRow::commandedAz_deg});
            columns.push_back({"CMD_EL", "1D", "deg", &PowerRow::commandedEl_deg});
        }
        // CFITSIO takes arrays of char pointers; these point into columns, which must stay
        // unchanged until ffcrtb has read them.
        std::vector<char*> names, forms, units;
        for (auto& c : columns) {
            names.push_back(const_cast<char*>(c.name));
            forms.push_back(const_cast<char*>(c.form));
            units.push_back(c.unit.data());
        }
        const LONGLONG n = static_cast<LONGLONG>(table.rows.size());
        char extname[] = "POWER_ROWS";
        ffcrtb(file.Handle(), BINARY_TBL, n, static_cast<int>(columns.size()), names.data(), forms.data(), units.data(),
               extname, &status);
        file.Check(status, "Creating the table");
        // TIMESYS and MJDREF go into the table's own header, after ffcrtb has made it the current
        // HDU.
        HeaderCards time;
        time.Text("TIMESYS", "UTC", "time scale of UTC and MJD");
        time.Real("MJDREF", 0.0, "[d] MJD column counts from MJD 0");
        file.WriteCards(time);

        std::vector<char*> isoText;
        for (auto& s : iso) isoText.push_back(s.data());
        // CFITSIO numbers columns from 1: the texts go to column 1 and the MJD values to column 2.
        ffpcls(file.Handle(), 1, 1, 1, n, isoText.data(), &status);
        ffpcld(file.Handle(), 2, 1, 1, n, mjd.data(), &status);
        std::vector<double> column(table.rows.size());
        // Index 2 onward are member columns, written as FITS column c + 1; AZ at index 2 is column
        // 3.
        for (std::size_t c = 2; c < columns.size(); ++c) {
            for (std::size_t r = 0; r < table.rows.size(); ++r) column[r] = table.rows[r].*columns[c].member;
            ffpcld(file.Handle(), static_cast<int>(c + 1), 1, 1, n, column.data(), &status);
        }
        // CFITSIO routines do nothing once status is non-zero, so this one check reports the first
        // failure among all the column writes.
        file.Check(status, "Writing the rows");
        file.Commit();
    });
}

}  // namespace corvane
