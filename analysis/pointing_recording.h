// Where the dish looked during a run: the pointing recording an observation with a rotator
// writes beside the power and spectra recordings ("<start>-pointing.csv"), one row for each
// reading of the rotator: its UTC, where it says it is, where it was sent, where the source
// was, what the dish was doing then (slew, track, on, off, az-scan, el-scan, map-row), and
// where the beam looked in RA/Dec and l/b. The run's identifier
// in its header ties it to the power recording of the same run.
#pragma once

#include <cmath>
#include <cstdio>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "analysis/power_recording.h"

namespace corvane::analysis {

struct PointingRow {
    double utc_s = 0;
    double az_deg = 0, el_deg = 0;                    // reported by the rotator
    double commandedAz_deg = 0, commandedEl_deg = 0;  // sent to it
    double sourceAz_deg = 0, sourceEl_deg = 0;        // the source's apparent place then
    std::string mark;
    // Where the beam looked (the reported position) in ICRS and Galactic coordinates; not numbers
    // in recordings made before they were written.
    double ra_deg = NAN, dec_deg = NAN, l_deg = NAN, b_deg = NAN;
};

struct PointingRecording {
    std::map<std::string, std::string> header;
    std::string run;  // the run's identifier; empty when the header has none
    std::vector<PointingRow> rows;
};

// Writes as the readings come; each row flushed. Throws AnalysisError when the file cannot be
// made or written.
class PointingRecorder {
public:
    // header: key and value pairs said above the columns (target, mode, rotator, site ...).
    PointingRecorder(const std::string& path, const std::string& recorder, const std::string& run,
                     const std::vector<std::pair<std::string, std::string>>& header);
    ~PointingRecorder();
    PointingRecorder(const PointingRecorder&) = delete;
    PointingRecorder& operator=(const PointingRecorder&) = delete;

    void Write(const PointingRow& row);
    const std::string& Path() const { return path_; }

private:
    std::string path_;
    std::FILE* file_ = nullptr;
};

// Throws AnalysisError, naming the file and the line, for what is not a pointing recording.
PointingRecording ReadPointingRecording(const std::string& path);

// The pointing recording of a power recording's run: a "*-pointing.csv" in the same folder that
// carries the same run identifier. Nothing when there is none (a run without a rotator).
std::optional<PointingRecording> PointingFor(const std::string& powerPath, const PowerRecording& power);
// Throws AnalysisError, naming both runs, unless the pointing recording is of the power's run.
void RequireRunOf(const PowerRecording& power, const PointingRecording& pointing);

// Readings of the rotator further apart than this leave the rows between them out: where the
// dish looked then is not known.
inline constexpr double kMostBetweenReadings_s = 1.0;

// Where the dish looked at a moment, between the readings round it (linear; azimuths the short
// way round); false outside the recording or across a gap in the readings longer than maxGap_s.
bool PointingAt(const PointingRecording& recording, double utc_s, double maxGap_s, PointingRow& at);

// How far the dish was from where it was sent while it tracked ("track", "on", "off", "strip"
// readings), on the sky: the readings counted, the rms and the largest, degrees.
struct TrackingErrors {
    std::size_t readings = 0;
    double rms_deg = 0, largest_deg = 0;
};
TrackingErrors TrackingErrorsOf(const PointingRecording& recording);

}  // namespace corvane::analysis
