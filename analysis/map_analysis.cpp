#include "analysis/map_analysis.h"

#include <algorithm>
#include <cmath>

#include "planning/station_texts.h"

namespace corvane::analysis {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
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
    for (const PowerReading& r : power.readings) {
        PointingRow at;
        if (!PointingAt(pointing, r.utc_s, kMostBetweenReadings_s, at) || at.mark != "map-row") continue;
        const double dAz = std::remainder(at.az_deg - at.sourceAz_deg, 360.0);
        result.samples.x_deg.push_back(dAz * std::cos(at.el_deg * kDegree));
        result.samples.y_deg.push_back(at.el_deg - at.sourceEl_deg);
        result.samples.value.push_back(r.power);
    }
    if (result.samples.value.size() < 20)
        throw AnalysisError("the map has " + std::to_string(result.samples.value.size()) +
                            " power rows on its raster: too few to grid (was it cut short?)");
    const double size = HeaderNumber(pointing, "map_size_deg", 0);
    const double rowStep = HeaderNumber(pointing, "map_step_deg", beamFwhm_deg / 2.4);
    MapGridSpec grid;
    grid.step_deg = std::min(rowStep / 2, beamFwhm_deg / 10);
    const double half = size > 0 ? size / 2
                                 : *std::max_element(result.samples.y_deg.begin(), result.samples.y_deg.end(),
                                                     [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    grid.nx = grid.ny = 2 * static_cast<int>(std::ceil(std::fabs(half) / grid.step_deg)) + 1;
    grid.x0_deg = grid.y0_deg = -(grid.nx / 2) * grid.step_deg;
    GriddingOptions options;
    options.beamFwhm_deg = beamFwhm_deg;
    result.map = GridSamples(result.samples, grid, options);
    result.fit = FitMapSource(result.map, result.map.mapBeam_deg);
    return result;
}

std::vector<Comparison> MapComparisons(const MapResult& r, double predictedHpbw_deg) {
    const double mapBeam = std::hypot(predictedHpbw_deg, r.map.kernelFwhm_deg);
    const std::string add = "Add this to the position commanded: the beam looks this far the other way.";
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
    return {offset("pointing_xel", "Pointing correction across the elevation axis (az cos el)", r.fit.x0_deg),
            offset("pointing_el", "Pointing correction in elevation", r.fit.y0_deg),
            width("beam_xel", "Map beam at half power across the elevation axis (gridding kernel in)", r.fit.fwhmX_deg),
            width("beam_el", "Map beam at half power in elevation (gridding kernel in)", r.fit.fwhmY_deg)};
}

}  // namespace corvane::analysis
