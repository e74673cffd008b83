// A finished power recording analysed as the setup says: calibrated with two of its intervals
// when they are given (the cold load's temperature, unless given, is the budget's sky at the
// antenna), its drift scan fitted and set beside the station's prediction. The window and
// corvane-calc both call this, so they print the same table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "calculation_cycle.h"
#include "calibration.h"
#include "scan_analysis.h"
#include "station_texts.h"

namespace corvane::measure {

struct AnalysisPlan {
    std::string recording;  // the power recording's path
    std::optional<TimeInterval> cold, hot;
    std::optional<double> tCold_K;  // none: the budget's sky
    double tHot_K = 290;
    std::string source;  // none: the source transiting nearest the bump
};

// Reads the texts; each unusable one adds a problem under its key.
AnalysisPlan AnalysisOf(const ToolTexts& texts, std::vector<TextProblem>& problems);

// "10-60" (seconds from the recording's start; "," or "." in the numbers, "-" or an en dash
// between them); none for a text that is not one.
std::optional<TimeInterval> IntervalOf(const std::string& text);

struct RecordingAnalysis {
    std::optional<HotColdCalibration> calibration;
    ScanAnalysis scan;
    std::vector<PowerReading> fitted;  // the readings of the scan: the loads' intervals left out
};

// Raises MeasureError (a CalibrationError or a FitError among them) with the reason when the
// recording gives no answer; problems with the setup's texts are added to `problems` and
// nothing is analysed.
std::optional<RecordingAnalysis> AnalyseRecording(const PowerRecording& recording, const ToolTexts& texts,
                                                  const CalculationFigures& station,
                                                  std::vector<TextProblem>& problems);

}  // namespace corvane::measure
