// A drift scan set beside its prediction: the fit of a recording's bump, the source whose
// transit it is, and a table of what was predicted for the station, what was measured with its
// uncertainty, the difference and what a difference of that sign usually means.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/drift_fit.h"
#include "analysis/power_recording.h"
#include "planning/planner.h"

namespace corvane::analysis {

struct Comparison {
    std::string name;      // a key for JSON and CSV: "hpbw"
    std::string quantity;  // "Beam width at half power"
    std::string unit;
    std::optional<double> predicted, measured, uncertainty;
    std::string meaning;  // what the difference usually means, or that they agree
};

struct ScanAnalysis {
    std::string source;
    DriftScanFit fit;
    std::vector<PowerReading> fitted;  // the readings fitted: the loads' intervals left out
    double predictedFwhm_s = 0;        // the source's drift through the predicted beam
    double centreUtc_s = 0, transitUtc_s = 0;
    double y = 0;  // on the source against off it: (baseline + peak) / baseline, for a Y-factor G/T
    std::vector<Comparison> rows;
    std::vector<std::string> notes;  // assumptions, said beside the table
};

// A drift scan is accepted as the source's when its width lies within these times the drift
// through the predicted beam.
inline constexpr double kNarrowestDrift = 0.5, kBroadestDrift = 2.0;
// A bump farther from the source's transit than this many drifts through the predicted beam is
// not the source's: the beam pointed two beam widths or more away from it.
inline constexpr double kFarthestTransit = 2.0;
// A longer recording is fitted on the means of consecutive readings, this many at most.
inline constexpr std::size_t kMostFitted = 20000;

// Fits the recording's bump, its loads' intervals left out, and compares it with the planner's
// prediction for its day: the named source of the catalogue, or with no name the one whose
// transit lies nearest the bump. With a calibration the system temperature, the source's antenna
// temperature, the aperture efficiency and G/T are measured in kelvin; without one only the rise
// over the baseline is. Raises FitError with the reason when the recording holds no drift scan:
// no bump that fits significantly better than the baseline alone, one of a width outside
// kNarrowestDrift to kBroadestDrift times the predicted drift, or one whose half-power points
// reach a load's interval; AnalysisError when the source is not in the catalogue that day.
ScanAnalysis AnalyseDriftScan(const PowerRecording& recording, const std::vector<TimeInterval>& loads,
                              const Station& station, PlannerSettings settings, const std::string& source = {},
                              const HotColdCalibration* calibration = nullptr);

// What a measurement says beside its prediction, in combined standard errors (the measurement's
// and the prediction's own, in quadrature): within two they agree, from two to three the
// difference is marginal, beyond three `higher` or `lower` says what it usually means. A
// `magnitude` (a width, a temperature) whose uncertainty exceeds its value was not measured well
// enough to say anything.
std::string AgreementText(double measured, double uncertainty, double predicted, double predictionError,
                          const std::string& higher, const std::string& lower, bool magnitude = true);

// The comparison as the window, the report and corvane-calc show it: the figures rounded to the
// uncertainty's second digit, the difference measured less predicted.
struct ComparisonTable {
    std::vector<std::string> header;  // "Quantity", "Predicted", "Measured", "Uncertainty", ...
    std::vector<std::vector<std::string>> rows;
};
ComparisonTable ComparisonTexts(const std::vector<Comparison>& rows);

}  // namespace corvane::analysis
