/*
 * Joins each power reading, by its UTC, with the pointing row nearest it, keeps the rows marked
 * "map-row", and turns where the dish looked into plane offsets. The header's map_frame picks the
 * projection: SIN about the map centre for RA/Dec, CAR for l/b, or, for az/el, the azimuth
 * difference scaled by cos el against the elevation difference from the source. The offsets are
 * gridded and fitted for a source. MapComparisons then sets the fitted offsets and widths beside
 * zero and the predicted beam.
 */
#include "analysis/map_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "planning/station_texts.h"
#include "pointing/sky_projection.h"

namespace corvane::analysis {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
// A missing key, unparsable text or a value not above zero all give the fallback, so a zero
// map_size_deg counts as absent.
double HeaderNumber(const PointingRecording& p, const std::string& key, double fallback) {
    const auto it = p.header.find(key);
    if (it == p.header.end()) return fallback;
    const auto x = corvane::DecimalNumber(it->second);
    return x && *x > 0 ? *x : fallback;
}

}  // namespace

MapResult AnalyseMap(const PowerRecording& power, const PointingRecording& pointing, double beamFwhm_deg) {
    RequireRunOf(power, pointing);
    MapResult result;
    if (const auto it = pointing.header.find("target"); it != pointing.header.end()) result.target = it->second;
    if (const auto it = pointing.header.find("map_frame"); it != pointing.header.end()) result.frame = it->second;
    const bool equatorial = result.frame == "RA/Dec", galactic = result.frame == "l/b";
    if (!equatorial && !galactic && result.frame != "az/el")
        throw AnalysisError("the pointing recording's map_frame \"" + result.frame + "\" is not az/el, RA/Dec or l/b");
    if (equatorial || galactic) {
        const auto centre = pointing.header.find("map_centre_deg");
        double lon = NAN, lat = NAN;
        char more = 0;
        // The trailing %c catches extra text: "83.6 22.0" gives 2 and passes, while "83.6 22.0 x"
        // gives 3 and is rejected. NaN fails both range tests, so a half-read centre is rejected
        // too.
        if (centre == pointing.header.end() ||
            std::sscanf(centre->second.c_str(), "%lf %lf %c", &lon, &lat, &more) != 2 || !(std::fabs(lat) <= 90) ||
            !(lon >= 0 && lon < 360))
            throw AnalysisError("the pointing recording of a map in " + result.frame +
                                " does not say its centre (map_centre_deg)");
        result.centreLon_deg = lon, result.centreLat_deg = lat;
    }
    // For az/el the centre stays 0, 0; offsets there are taken from the source's az/el instead.
    const pointing::SphericalPlace centre{result.centreLon_deg, result.centreLat_deg};
    for (const PowerReading& r : power.readings) {
        PointingRow at;
        // Readings with no pointing row within kMostBetweenReadings_s, or off the raster, are
        // dropped without notice.
        if (!PointingAt(pointing, r.utc_s, kMostBetweenReadings_s, at) || at.mark != "map-row") continue;
        pointing::PlaneOffset o;
        if (equatorial || galactic) {
            const pointing::SphericalPlace p = equatorial ? pointing::SphericalPlace{at.ra_deg, at.dec_deg}
                                                          : pointing::SphericalPlace{at.l_deg, at.b_deg};
            if (!std::isfinite(p.lon_deg) || !std::isfinite(p.lat_deg)) continue;
            o = equatorial ? pointing::SinOffset(p, centre) : pointing::CarOffset(p, centre);
        } else {
            // remainder wraps the difference into [-180, 180], so 359 against 1 gives -2, not 358.
            // The cos el factor makes it an angle on the sky.
            const double dAz = std::remainder(at.az_deg - at.sourceAz_deg, 360.0);
            o = {dAz * std::cos(at.el_deg * kDegree), at.el_deg - at.sourceEl_deg};
        }
        result.samples.x_deg.push_back(o.x_deg);
        result.samples.y_deg.push_back(o.y_deg);
        result.samples.value.push_back(r.power);
    }
    // FitMapSource needs at least 20 filled cells, so fewer samples cannot yield a fit.
    if (result.samples.value.size() < 20)
        throw AnalysisError("the map has " + std::to_string(result.samples.value.size()) +
                            " power rows on its raster: too few to grid (was it cut short?)");
    const double size = HeaderNumber(pointing, "map_size_deg", 0);
    const double rowStep = HeaderNumber(pointing, "map_step_deg", beamFwhm_deg / 2.4);
    MapGridSpec grid;
    // Half the row step, capped at a tenth of the beam. For a 1 deg beam with no map_step_deg, the
    // row step is 1/2.4 ≈ 0.417 and half of it 0.208, so the cap gives 0.1.
    grid.step_deg = std::min(rowStep / 2, beamFwhm_deg / 10);
    const auto largest = [](const std::vector<double>& v) {
        return std::fabs(
            *std::max_element(v.begin(), v.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); }));
    };
    // Without map_size_deg, the half-extents come from the largest absolute sample offset on each
    // axis. map_height_deg defaults to the size, making a square map.
    const double halfX = size > 0 ? size / 2 : largest(result.samples.x_deg);
    const double height = HeaderNumber(pointing, "map_height_deg", size);
    const double halfY = size > 0 ? height / 2 : largest(result.samples.y_deg);
    // An odd count puts a cell at zero offset. halfX 1.05 with step 0.1 gives ceil 11, nx 23 and
    // x0 -1.1.
    grid.nx = 2 * static_cast<int>(std::ceil(halfX / grid.step_deg)) + 1;
    grid.ny = 2 * static_cast<int>(std::ceil(halfY / grid.step_deg)) + 1;
    grid.x0_deg = -(grid.nx / 2) * grid.step_deg;
    grid.y0_deg = -(grid.ny / 2) * grid.step_deg;
    GriddingOptions options;
    options.beamFwhm_deg = beamFwhm_deg;
    result.map = GridSamples(result.samples, grid, options);
    // The fit's expected width is the gridded map's own beam, not the raw beamFwhm_deg.
    result.fit = FitMapSource(result.map, result.map.mapBeam_deg);
    return result;
}

std::vector<Comparison> MapComparisons(const MapResult& r, double predictedHpbw_deg) {
    // Gaussian widths convolve in quadrature: an HPBW of 0.3 and a kernel of 0.1 give about 0.316.
    const double mapBeam = std::hypot(predictedHpbw_deg, r.map.kernelFwhm_deg);
    const std::string add = "Add this to the position commanded: the beam looks this far the other way.";
    // Offsets are judged against zero with 2% of the predicted HPBW as the margin; widths against
    // the map beam with 5% of it.
    const auto offset = [&](const char* name, const char* quantity, const Measured& m) {
        return Comparison{name,
                          quantity,
                          "deg",
                          0.0,
                          m.value,
                          m.error,
                          AgreementText(m.value, m.error, 0, 0.02 * predictedHpbw_deg, add, add, false)};
    };
    const auto width = [&](const char* name, const char* quantity, const Measured& m) {
        return Comparison{name,
                          quantity,
                          "deg",
                          mapBeam,
                          m.value,
                          m.error,
                          AgreementText(m.value, m.error, mapBeam, 0.05 * mapBeam,
                                        "A broader beam than designed: the feed under-illuminates the dish or is "
                                        "out of focus (or the source is not a point to this beam).",
                                        "A narrower beam than designed: the feed over-illuminates the dish.", true)};
    };
    // Any frame other than RA/Dec or l/b gets the cross-elevation names; AnalyseMap lets only
    // az/el through.
    if (r.frame == "RA/Dec")
        return {offset("pointing_ra", "Pointing correction in RA, on the sky (RA cos Dec)", r.fit.x0_deg),
                offset("pointing_dec", "Pointing correction in Dec", r.fit.y0_deg),
                width("beam_ra", "Map beam at half power in RA (gridding kernel in)", r.fit.fwhmX_deg),
                width("beam_dec", "Map beam at half power in Dec (gridding kernel in)", r.fit.fwhmY_deg)};
    if (r.frame == "l/b")
        return {offset("pointing_l", "Pointing correction in Galactic longitude", r.fit.x0_deg),
                offset("pointing_b", "Pointing correction in Galactic latitude", r.fit.y0_deg),
                width("beam_l", "Map beam at half power in longitude (gridding kernel in)", r.fit.fwhmX_deg),
                width("beam_b", "Map beam at half power in latitude (gridding kernel in)", r.fit.fwhmY_deg)};
    return {offset("pointing_xel", "Pointing correction across the elevation axis (az cos el)", r.fit.x0_deg),
            offset("pointing_el", "Pointing correction in elevation", r.fit.y0_deg),
            width("beam_xel", "Map beam at half power across the elevation axis (gridding kernel in)", r.fit.fwhmX_deg),
            width("beam_el", "Map beam at half power in elevation (gridding kernel in)", r.fit.fwhmY_deg)};
}

}  // namespace corvane::analysis
