// A run with a rotator read back: its pointing recording's mode says whether the power
// recording is a track, an on/off run, a cross scan or a map, and so which analysis it takes. One place for that
// decision, for corvane-calc --analyse and the Radiometer window.
#pragma once

#include <optional>
#include <vector>

#include "analysis/cross_scan_analysis.h"
#include "analysis/map_analysis.h"
#include "analysis/on_off_analysis.h"
#include "analysis/pointing_recording.h"
#include "analysis/power_recording.h"
#include "analysis/scan_analysis.h"

namespace corvane::analysis {

struct PointedRunAnalysis {
    std::optional<CrossScanResult> crossScan;  // at most one of the three; none for a track
    std::optional<MapResult> map;
    std::optional<OnOffResult> onOff;
    std::vector<Comparison> rows;  // beside the station's HPBW
};

// Analyses the run as its pointing recording's mode says ("track": its tracking errors; "on/off",
// "cross scan" or "map"), the beam expected at the station's HPBW. Throws AnalysisError for
// another run's pointing recording and for a run of any other mode (a strip, whose analysis needs
// its spectra, or none said); and, as the analyses do, AnalysisError or FitError for a run that
// cannot be fitted.
PointedRunAnalysis AnalysePointedRun(const PowerRecording& power, const PointingRecording& pointing,
                                     double predictedHpbw_deg);

}  // namespace corvane::analysis
