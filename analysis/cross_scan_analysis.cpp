/*
 * Joins a cross scan's power readings with its pointing rows, splits them into an azimuth leg and
 * an elevation leg, and fits both. It also turns that result into mount offsets and into
 * comparisons with the station's predicted beam. AnalyseCrossScan builds the two CrossScan legs
 * and the source's centre, then calls FitCrossScans. MountOffsets and CrossScanComparisons read
 * only that CrossScanResult, with MountOffsets also reading the pointing recording's header, so
 * they need AnalyseCrossScan's output first.
 */
#include "analysis/cross_scan_analysis.h"

#include <cmath>

namespace corvane::analysis {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
}  // namespace

CrossScanResult AnalyseCrossScan(const PowerRecording& power, const PointingRecording& pointing,
                                 double expectedFwhm_deg) {
    RequireRunOf(power, pointing);
    CrossScanResult result;
    // The target name is copied from the pointing header when it is there, and left empty
    // otherwise.
    if (const auto it = pointing.header.find("target"); it != pointing.header.end()) result.target = it->second;
    // centreDaz sums each azimuth-leg row's source azimuth relative to the first row's, unwrapped,
    // so the mean holds when the source crosses north; centreEl sums the source elevations.
    double firstAz = NAN, centreDaz = 0, centreEl = 0;
    int centreRows = 0;
    for (const PowerReading& r : power.readings) {
        PointingRow at;
        // Power readings for which PointingAt yields no pointing row are left out of both legs.
        if (!PointingAt(pointing, r.utc_s, kMostBetweenReadings_s, at)) continue;
        if (at.mark == "az-scan") {
            // remainder folds the difference into [-180, 180]: the dish at 1 and the source at 359
            // give 2, not -358.
            const double dAz = std::remainder(at.az_deg - at.sourceAz_deg, 360.0);
            // Scaled by the cosine of the source's elevation at that moment, this is the
            // cross-elevation offset.
            result.azimuth.offset_deg.push_back(dAz * std::cos(at.sourceEl_deg * kDegree));
            result.azimuth.power.push_back(r.power);
            if (centreRows == 0) firstAz = at.sourceAz_deg;
            centreDaz += std::remainder(at.sourceAz_deg - firstAz, 360.0), centreEl += at.sourceEl_deg, ++centreRows;
        } else if (at.mark == "el-scan") {
            result.elevation.offset_deg.push_back(at.el_deg - at.sourceEl_deg);
            result.elevation.power.push_back(r.power);
        }
    }
    // Both legs must hold rows; when both are empty the message names the azimuth leg.
    if (centreRows == 0 || result.elevation.power.empty())
        throw AnalysisError("no power rows fall in the cross scan's " +
                            std::string(centreRows == 0 ? "azimuth" : "elevation") +
                            " leg: the scan was cut short, or the recordings are of different times");
    // Example: source azimuths 359.9 and 0.1 give firstAz 359.9 and differences 0 and 0.2, so
    // 359.9 + 0.1 + 360 = 720, which fmod brings to 0.
    result.centre = {std::fmod(firstAz + centreDaz / centreRows + 360, 360.0), centreEl / centreRows};
    result.offsets = FitCrossScans(result.azimuth, result.elevation, result.centre, expectedFwhm_deg);
    return result;
}

PointingMeasurement MountOffsets(const CrossScanResult& result, const PointingRecording& pointing) {
    PointingModel inForce;
    // Without a pointing_model header the default-constructed model is used; a parse failure is
    // rethrown as AnalysisError carrying the parser's message.
    if (const auto it = pointing.header.find("pointing_model"); it != pointing.header.end()) try {
            inForce = ParsePointingModel(it->second);
        } catch (const Exception& e) {
            throw AnalysisError("the pointing recording's pointing_model does not read: " + e.Message());
        }
    const pointing::PredictedOffsets model = PredictOffsets(inForce, result.centre);
    // Adding the model's predicted offsets at the centre undoes the model the run commanded
    // through; only the fitted values pass on, not their errors.
    return {result.centre, result.offsets.crossElevation_deg.value + model.crossElevation_deg,
            result.offsets.elevation_deg.value + model.elevation_deg};
}

std::vector<Comparison> CrossScanComparisons(const CrossScanResult& r, double predictedHpbw_deg) {
    const PointingOffsets& o = r.offsets;
    // The lambdas pass add's c_str pointer only during their own calls, all of which finish before
    // the function returns.
    const std::string add = "Add this to the position commanded: the beam looks this far the other way.";
    // An offset is compared with zero, within 2 % of the HPBW: for a 2 degree beam that is 0.04
    // degrees.
    const auto offset = [&](const char* name, const char* quantity, const Measured& m) {
        return Comparison{
            name,
            quantity,
            "deg",
            0.0,
            m.value,
            m.error,
            AgreementText(m.value, m.error, 0, 0.02 * predictedHpbw_deg, add.c_str(), add.c_str(), false)};
    };
    // A width is compared with the predicted HPBW, within 5 % of it: 0.1 degrees for a 2 degree
    // beam.
    const auto width = [&](const char* name, const char* quantity, const Measured& m) {
        return Comparison{name,
                          quantity,
                          "deg",
                          predictedHpbw_deg,
                          m.value,
                          m.error,
                          AgreementText(m.value, m.error, predictedHpbw_deg, 0.05 * predictedHpbw_deg,
                                        "A broader beam than designed: the feed under-illuminates the dish or is "
                                        "out of focus (or the source is not a point to this beam).",
                                        "A narrower beam than designed: the feed over-illuminates the dish.", true)};
    };
    return {offset("pointing_az", "Pointing correction in azimuth", o.azimuth_deg),
            offset("pointing_el", "Pointing correction in elevation", o.elevation_deg),
            offset("pointing_xel", "Pointing correction across the elevation axis (az cos el)", o.crossElevation_deg),
            width("hpbw_az", "Beam width at half power, azimuth scan", o.azimuthScan.fwhm_deg),
            width("hpbw_el", "Beam width at half power, elevation scan", o.elevationScan.fwhm_deg)};
}

}  // namespace corvane::analysis
