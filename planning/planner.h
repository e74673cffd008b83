// The detection planner: for every source of the catalogue, its flux at the station's
// frequency, its dilution in the beam, the antenna temperature and SNR it gives, the time to
// reach N sigma, and when it is up.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "planning/radiometer.h"
#include "planning/sources.h"
#include "planning/visibility.h"

namespace corvane {

// What the main window's calculation says about the station.
struct Station {
    double frequency_MHz = 1420;
    double effectiveArea_m2 = 0;
    double hpbw_deg = 0;
    double efficiency = 0.5;  // fraction
    double tsys_K = 0;
    double bandwidth_Hz = 0;
    double integration_s = 0;  // integration time times the scans averaged
};

struct PlannerSettings {
    Site site;
    LocalDay day;
    std::string timeZone;   // the IANA zone the day's offset came from; empty for a fixed offset
    bool dateGiven = true;  // false: today in UTC
    FluxScale scale = FluxScale::PerleyButler2017;
    double casARate_percent = kDefaultCasAFadingPercent;  // on the 2017 scale; Baars' own law on 1977
    double sunF107_SFU = kQuietSunF107;
    double snr = 5;  // N
    Switching switching = Switching::TotalPower;
    int polarisations = 1;
    double gainDrift = 0;
    std::vector<UserSource> userSources;
    // The sky the Moon hides, as the budget's: 408 MHz temperature and spectral index (none: the
    // recommended one for the frequency).
    double skyT408_K = 23.9;
    std::optional<double> skyBeta;
};

struct SourceRow {
    std::string name;
    double flux_Jy = 0;
    double size_deg = 0;  // Gaussian FWHM or disk diameter, as the model takes it
    bool disk = false;
    double dilution = 1;
    double antenna_K = 0;
    double snr = 0;  // in the station's bandwidth and integration time
    Solved timeToSnr;
    double dec_deg = 0;
    Track track;
    double driftScan_s = 0;
    std::vector<std::string> notes;  // assumptions and stretched fits, said to the user
};

// The radiometer on a source: the receiver sees Tsys + T_A there, so a strong source's own
// noise counts (Tsys is the system temperature off the source).
Radiometer SourceRadiometer(const Station& station, const PlannerSettings& settings, double antenna_K);

// What it takes to reach the settings' N sigma on a source: the integration time (s) at the
// station's bandwidth, the bandwidth (Hz) in its integration time, or the dish diameter (m).
enum class SolveFor { Time, Bandwidth, Diameter };
Solved Solve(SolveFor what, const Station& station, const PlannerSettings& settings, const SourceRow& row);

// The catalogue in its order: Cas A, Cyg A, Tau A, Vir A, the Sun, the Moon, then the user's.
std::vector<SourceRow> PlanSources(const Station& station, const PlannerSettings& settings);

// The decimal year of a local day's noon, for Cas A's fading.
double DecimalYear(const LocalDay& day);

}  // namespace corvane
