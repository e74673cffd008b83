// A finished power recording analysed as the setup says: calibrated with two of its intervals
// when they are given (the cold load's temperature, unless given, is the budget's sky at the
// antenna), its drift scan fitted and set beside the station's prediction. The window and
// corvane-calc both call this, so they print the same table.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/calibration_origin.h"
#include "analysis/channel_averages.h"
#include "analysis/line_analysis.h"
#include "analysis/scan_analysis.h"
#include "model/calculation_cycle.h"
#include "planning/station_texts.h"

namespace corvane::analysis {

struct AnalysisPlan {
    std::string recording;  // the power recording's path
    std::optional<LoadIntervals> cold, hot;
    std::optional<double> tCold_K;  // none: the budget's sky
    double tHot_K = 290;
    std::string source;  // none: the source transiting nearest the bump
    // The hydrogen line, when line-free velocities are given: the baseline's channels and order,
    // the direction the LSRK correction is for, and the last calibration kept in the setup.
    std::vector<VelocityRange> lineFree;
    int lineOrder = 1;
    double pointingRa_deg = 0, pointingDec_deg = 0;
    std::optional<KeptCalibration> kept;
};

// Reads the texts; each unusable one adds a problem under its key.
// "83.63 22.01": RA and Dec in degrees (J2000), as the pointing is given; nothing otherwise.
std::optional<std::pair<double, double>> DirectionOf(const std::string& text);

AnalysisPlan AnalysisOf(const ToolTexts& texts, std::vector<TextProblem>& problems);

// "-300..-150; 150..300" (km/s); none for a text that is not ranges.
std::optional<std::vector<VelocityRange>> VelocityRangesOf(const std::string& text);

// "10-60" (seconds from the recording's start; "," or "." in the numbers, "-" or an en dash
// between them); none for a text that is not one.
std::optional<TimeInterval> IntervalOf(const std::string& text);
// "0-60; 300-360": one or more intervals, apart; none when any is not one or two overlap.
std::optional<LoadIntervals> IntervalsOf(const std::string& text);

struct RecordingAnalysis {
    std::optional<HotColdCalibration> calibration;
    std::optional<ScanAnalysis> scan;  // none for a recording without a drift scan in it
    std::string noScan;                // then why: "No drift scan in this recording: ..."
    std::vector<PowerReading> fitted;  // the readings of the scan: the loads' intervals left out
    std::optional<LineAnalysis> line;
    std::vector<double> lineVelocity_kms;  // v_LSRK, radio convention, channel by channel
    bool lineInKelvin = false;
    std::string lineUnit;          // "K", "Tsys" (a switched line, uncalibrated) or "LSB^2"
    std::vector<Comparison> rows;  // the calibration's, the scan's and the line's, as one table shows them
    std::vector<std::string> notes;
};

// The spectra recorded beside a power recording when the texts ask for the line, else none;
// raises AnalysisError when they are asked for and cannot be read.
std::optional<AveragedSpectrum> SpectraFor(const std::string& powerPath, const ToolTexts& texts);

// The hot/cold calibration the texts ask for, from a recording or as much of it as is written:
// none when they give no intervals, or when a text cannot be used (each problem added). Raises a
// CalibrationError when the intervals give none.
std::optional<HotColdCalibration> CalibrationOf(const PowerRecording& recording, const ToolTexts& texts,
                                                const CalculationFigures& figures, std::vector<TextProblem>& problems);

// Raises AnalysisError (a CalibrationError or a LineError among them) with the reason when the
// recording gives no answer; problems with the setup's texts are added to `problems` and nothing
// is analysed. A recording without a drift scan in it is no error while its calibration or its
// line stands: `noScan` and the first note say why there is none. With neither, the error says it.
std::optional<RecordingAnalysis> AnalyseRecording(const PowerRecording& recording, const AveragedSpectrum* spectra,
                                                  const ToolTexts& texts, const CalculationFigures& station,
                                                  std::vector<TextProblem>& problems);

}  // namespace corvane::analysis
