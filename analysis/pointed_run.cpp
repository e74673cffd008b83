/*
 * Chooses and runs the analysis a pointed run needs, using the mode word in its pointing
 * recording's header. A map, a cross scan or an on/off run fills the matching optional result and
 * its comparison rows. A track gives only rows built from the rotator's tracking errors. Any other
 * mode, or none, throws.
 */
#include "analysis/pointed_run.h"

namespace corvane::analysis {

PointedRunAnalysis AnalysePointedRun(const PowerRecording& power, const PointingRecording& pointing,
                                     double predictedHpbw_deg) {
    // Checked before the mode is read, so recordings from different runs fail the same way
    // whatever the mode.
    RequireRunOf(power, pointing);
    PointedRunAnalysis result;
    const auto mode = pointing.header.find("mode");
    // A header without a mode gives an empty word, which reaches the final branch and is named a
    // pointed run in the message.
    const std::string said = mode == pointing.header.end() ? std::string() : mode->second;
    if (said == "map") {
        result.map = AnalyseMap(power, pointing, predictedHpbw_deg);
        result.rows = MapComparisons(*result.map, predictedHpbw_deg);
    } else if (said == "cross scan") {
        result.crossScan = AnalyseCrossScan(power, pointing, predictedHpbw_deg);
        result.rows = CrossScanComparisons(*result.crossScan, predictedHpbw_deg);
    } else if (said == "on/off") {
        result.onOff = AnalyseOnOff(power, pointing);
        result.rows = OnOffComparisons(*result.onOff);
    } else if (said == "track") {
        const TrackingErrors e = TrackingErrorsOf(pointing);
        // With no tracked readings TrackingErrorsOf leaves both errors at zero, which would read
        // as perfect tracking.
        if (e.readings == 0) throw AnalysisError("the track has no readings of the rotator while it tracked");
        result.rows = {
            Comparison{"tracking_rms", "Tracking error, rms on the sky", "deg", std::nullopt, e.rms_deg, std::nullopt,
                       "From " + std::to_string(e.readings) + " readings of the rotator while it tracked."},
            Comparison{"tracking_largest", "Tracking error, largest", "deg", std::nullopt, e.largest_deg, std::nullopt,
                       "A rotator steps: its error is about its step and its reading's."}};
    } else {
        throw AnalysisError("the run is a " + (said.empty() ? std::string("pointed") : said) +
                            " run: a track, on/off, cross scan or map is analysed here (a strip with its spectra)");
    }
    return result;
}

}  // namespace corvane::analysis
