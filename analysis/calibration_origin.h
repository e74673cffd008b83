// Where a calibration kept in the setup was made: the run, when, and the receiver's settings
// then. A calibration is its run's: another run's recording is read in kelvin by it only when the
// user carries it over, and then with its age and every setting that differs said.
#pragma once

#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/channel_averages.h"
#include "analysis/power_recording.h"

namespace corvane::analysis {

struct CalibrationOrigin {
    std::string run;  // the run's identifier; empty for a recording made before runs had one
    double madeUtc_s = 0;
    // The receiver as the recording's header says it (gain_dB, sample_rate_Hz, centre_Hz) and
    // the spectra's channels, each only when known.
    std::map<std::string, std::string> receiver;
};

// "run=20261213T210000Z-4f2a; made=2026-12-13T21:05:00Z; gain_dB=40; sample_rate_Hz=1024000"
std::string OriginText(const CalibrationOrigin& origin);
// None for a text that is not one.
std::optional<CalibrationOrigin> OriginOf(std::string_view text);
CalibrationOrigin OriginOfRecording(const PowerRecording& recording, const AveragedSpectrum* spectra, double madeUtc_s);

// The setup's calibration as a recording may take it: its kelvin per unit of power, where it was
// made (none: nobody said) and whether the user carries it over to other runs.
struct KeptCalibration {
    double kelvinPerPower = 0;
    std::optional<CalibrationOrigin> origin;
    bool carried = false;
};

// The kelvin per unit of power the kept calibration gives this recording: that of its own run,
// or another's when carried over (a note gives its age and one more each setting that differs);
// none, with a note saying why and how to carry it over, for another run's.
std::optional<double> KelvinFor(const KeptCalibration& kept, const PowerRecording& recording,
                                const AveragedSpectrum* spectra, std::vector<std::string>& notes);

}  // namespace corvane::analysis
