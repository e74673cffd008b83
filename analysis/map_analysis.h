// A map's recordings read together: the power rows of the run joined, by their UTC, with where
// its pointing recording says the dish looked, the rows of the raster ("map-row") as offsets
// from the source (across the elevation axis and in elevation), gridded and fitted for a point
// source.
#pragma once

#include <string>
#include <vector>

#include "analysis/map_fit.h"
#include "analysis/map_grid.h"
#include "analysis/pointing_recording.h"
#include "analysis/power_recording.h"
#include "analysis/scan_analysis.h"

namespace corvane::analysis {

struct MapResult {
    std::string target;
    // The map's coordinates: "az/el" (offsets across the elevation axis and in elevation from the
    // source as it moved), "RA/Dec" (the SIN plane round the centre) or "l/b" (CAR, longitude less
    // the centre's and latitude less its), and the centre in them (degrees; 0, 0 for az/el).
    std::string frame = "az/el";
    double centreLon_deg = 0, centreLat_deg = 0;
    MapSamples samples;
    GriddedMap map;
    MapSourceFit fit;  // its offsets are where the peak lies from the source: the correction to add
};

// The map's rows in a sky frame are read from where the beam looked (the pointing recording's
// RA/Dec or l/b of each reading); the x axis runs toward increasing longitude.
// Gridded at a third of the map's row spacing (at most a tenth of the beam's width would be
// finer than the data), with a kernel a third of the beam wide. Throws AnalysisError when the
// recordings are of different runs or hold no raster, and FitError when no source can be fitted.
MapResult AnalyseMap(const PowerRecording& power, const PointingRecording& pointing, double beamFwhm_deg);

// The map's pointing corrections and beam beside the station's (no offset; its HPBW widened by
// the gridding kernel).
std::vector<Comparison> MapComparisons(const MapResult& result, double predictedHpbw_deg);

}  // namespace corvane::analysis
