// The Radiometer window: a live total-power strip chart and an averaged spectrum from an
// rtl_tcp server, a SoapySDR device or a recording, recorded as it runs. The measurement runs on
// its own threads; the window reads the newest snapshot twenty times a second and never waits.
#pragma once

#include <QWidget>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "analysis/calibration.h"
#include "analysis/pointing_recording.h"
#include "analysis/recording_analysis.h"
#include "measure/radiometer_run.h"
#include "measure/radiometer_texts.h"
#include "planning/drift_scan_times.h"
#include "planning/station_texts.h"
#include "pointing/observation.h"
#include "station_link.h"

class QChartView;
class QTimer;
class QLineEdit;

namespace Ui {
class TRadiometer;
}

namespace corvane {

class AnalysisView;
class FileDialogs;
class RadiometerExports;
class LoadMarks;
struct PointingShown;
class RadiometerCharts;

class TRadiometer : public QWidget {
    Q_OBJECT

public:
    explicit TRadiometer(StationLink link, QWidget* parent = nullptr);
    ~TRadiometer() override;

    // How to ask the user for a recording to replay ("" when cancelled); without it the Browse
    // button is hidden.
    void SetRecordingChooser(std::function<std::string()> choose);
    // How to ask for a power recording to analyse ("" when cancelled).
    void SetPowerRecordingChooser(std::function<std::string()> choose);
    // Where the Export button's files go (its menu does nothing without).
    void SetFileDialogs(FileDialogs* files);
    // How to ask whether to stop a run before the window closes (true: stop), and to say where
    // the stopped run's recording is.
    void SetStopQuestions(std::function<bool(const std::string&)> ask, std::function<void(const std::string&)> tell);
    // Before the window or the program closes: false while a run (or a scan waiting) goes on
    // because the user keeps it; otherwise it is stopped, its recording closed and its place said.
    bool MayClose();

    Ui::TRadiometer& Form() { return *ui_; }
    void LoadFromSetup();
    void Recompute();  // the main window's frequency may have changed
    void StartRun();
    void StopRun();
    // Calibrates and fits the power recording named in the window, and shows it beside the
    // prediction; a calibration becomes the strip chart's kelvin and goes into later recordings.
    void Analyse();
    // The last scan's rise into the System Budget's G/T panel (a source of its list only).
    void UseMeasuredRise();
    // Records from the times' start to their stop (at once if the start has passed), then
    // analyses the recording for the source; Stop cancels it.
    void ScheduleDriftScan(const DriftScanTimes& times);
    bool ScanScheduled() const { return scan_.has_value(); }
    // The last analysis that gave an answer, or null; the recording it read ("night-power.csv",
    // and its run's identifier when it has one); and the charts that show that recording: the
    // live ones only while they show its run.
    const analysis::RecordingAnalysis* LastAnalysis() const { return analysed_ ? &*analysed_ : nullptr; }
    const std::string& AnalysedPath() const { return analysedPath_; }
    QString AnalysedRecording() const;
    std::vector<QChartView*> ReportCharts() const;
    bool Running() const { return run_ != nullptr; }
    // Reads the newest snapshot and shows it (the timer's work, callable from tests).
    void Refresh();
    std::shared_ptr<const measure::Snapshot> Shown() const { return shown_; }
    // How long each frame took, the newest snapshot turned into both charts drawn (ms); the last
    // ten thousand.
    const std::vector<float>& FrameTimes() const { return frameTimes_; }

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void FitControls();
    void ConnectInputs();
    void Store(const std::string& key, const QString& text);
    void ShowSourceKind();
    void ShowRawSize();
    void ShowStatus(const measure::Snapshot& snapshot);
    void ShowReadout(const measure::Snapshot& snapshot);
    QString ShowLsrk(const measure::Snapshot& snapshot);
    bool StartObservation(measure::RadiometerPlan& plan);  // false: refused, the reason shown
    void ShowRotator();
    bool EndObservation();  // true: a cross scan or a map was done as planned
    void ListGainSteps(const std::vector<double>& steps_dB, const QString& device);
    void ListDevices();
    void ShowDishSees();
    void EnableInputs(bool enabled);
    void ShowProblems(const std::vector<TextProblem>& problems);
    void FollowSchedule();
    void TrackScanSource(const DriftScanTimes& times);
    QString ScheduleCountdown(double nowUtc_s) const;
    void UseCalibration(const analysis::HotColdCalibration& calibration, const std::string& from,
                        const analysis::CalibrationOrigin& origin);
    void MarkedLoad(bool hot, const QString& interval, bool both);
    void CalibrateMarked();

    std::unique_ptr<Ui::TRadiometer> ui_;
    StationLink link_;
    std::function<std::string()> chooseRecording_, choosePowerRecording_;
    std::function<bool(const std::string&)> askStop_;
    std::function<void(const std::string&)> tellStopped_;
    std::map<std::string, QLineEdit*> edits_;
    std::unique_ptr<measure::RadiometerRun> run_;
    // The dish's observation beside the run, when one is asked for, and its readings' file.
    std::unique_ptr<analysis::PointingRecorder> pointingRecorder_;
    std::unique_ptr<pointing::Observation> observation_;
    std::shared_ptr<PointingShown> pointingShown_;
    bool observedScan_ = false;  // the observation is a cross scan or a map, not cut short by Stop
    QString rotatorLimits_;      // "Limits in force: ...", said under the rotator's state
    std::shared_ptr<const measure::Snapshot> shown_;
    std::unique_ptr<RadiometerCharts> charts_;
    std::unique_ptr<AnalysisView> analysis_;
    std::unique_ptr<RadiometerExports> exports_;
    std::unique_ptr<LoadMarks> marks_;
    QTimer* timer_;
    QTimer* scheduleTimer_;
    std::optional<DriftScanTimes> scan_;
    // The scheduled scan's source over its day, for its elevation now; and what the schedule
    // says above its countdown.
    std::optional<Track> scanTrack_;
    double scanMidnightUtc_s = 0;
    QString scheduleText_;
    bool scanStarted_ = false;
    std::optional<std::pair<std::string, double>> rise_;
    std::optional<analysis::RecordingAnalysis> analysed_;  // the last scan's source and Y
    std::string analysedPath_, analysedRun_;
    std::vector<float> frameTimes_;
    bool loading_ = false;
    double kelvinPerPower_ = 0;                          // the charts' and the readout's, when a calibration is carried
    double readoutAt_s_ = -1;                            // steady time the readout was last written
    std::optional<std::pair<double, double>> dishSees_;  // RA, Dec (deg) a fixed dish sees now
    bool liveRun_ = false;
};

}  // namespace corvane
