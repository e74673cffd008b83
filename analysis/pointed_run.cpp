#include "analysis/pointed_run.h"

namespace corvane::analysis {

PointedRunAnalysis AnalysePointedRun(const PowerRecording& power, const PointingRecording& pointing,
                                     double predictedHpbw_deg) {
    RequireRunOf(power, pointing);
    PointedRunAnalysis result;
    const auto mode = pointing.header.find("mode");
    const std::string said = mode == pointing.header.end() ? std::string() : mode->second;
    if (said == "map") {
        result.map = AnalyseMap(power, pointing, predictedHpbw_deg);
        result.rows = MapComparisons(*result.map, predictedHpbw_deg);
    } else if (said == "cross scan") {
        result.crossScan = AnalyseCrossScan(power, pointing, predictedHpbw_deg);
        result.rows = CrossScanComparisons(*result.crossScan, predictedHpbw_deg);
    } else {
        throw AnalysisError("the run is a " + (said.empty() ? std::string("pointed") : said) +
                            " run: only a cross scan or a map is analysed from a rotator's run");
    }
    return result;
}

}  // namespace corvane::analysis
