// Measured beside predicted for a drift scan.
#include "analysis/scan_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "planning/drift_scan_times.h"
#include "planning/physics.h"

namespace corvane::analysis {
namespace {

constexpr double kSiderealRate_degPerHour = 15.0 * 1.00273781191135448;

// Agreement: within twice the uncertainty, a fraction `tolerance` of the prediction, or an
// `allowance` in the quantity's own unit, whichever is widest.
std::string Relative(double measured, double predicted, double uncertainty, const char* more, const char* less,
                     double tolerance, double allowance = 0) {
    const double d = measured - predicted;
    if (std::fabs(d) <= std::max({tolerance * std::fabs(predicted), allowance, 2 * uncertainty}))
        return "Measurement and prediction agree.";
    return d > 0 ? more : less;
}

const char* const kLessEfficient =
    "Less than predicted: lower aperture efficiency (feed focus, illumination), a noisier receiver than "
    "budgeted, or the source off the beam's centre in declination.";

// Uncalibrated: the rise T_A / Tsys, and the efficiency it implies if Tsys is as predicted.
void CompareRise(ScanAnalysis& a, const Station& station, const SourceRow& row, double baseline) {
    const double ratio = a.fit.peak / baseline, ratioError = a.fit.peakError / baseline;
    const double predictedRatio = row.antenna_K / station.tsys_K;
    a.rows.push_back(
        {"rise", "Rise on the source, T_A / Tsys", "", predictedRatio, ratio, ratioError,
         Relative(ratio, predictedRatio, ratioError,
                  "More than predicted: the budget is pessimistic, or the source is brighter (a flaring Sun).",
                  kLessEfficient, 0.1)});
    const double efficiency = station.efficiency * ratio / predictedRatio;
    const double efficiencyError = station.efficiency * ratioError / predictedRatio;
    a.rows.push_back({"efficiency", "Aperture efficiency (with Tsys as predicted)", "%", station.efficiency * 100,
                      efficiency * 100, efficiencyError * 100,
                      Relative(efficiency, station.efficiency, efficiencyError, "Better than assumed.",
                               "Worse than assumed: look at the feed's focus and illumination.", 0.1)});
    a.notes.push_back("Scan of " + a.source + "; the power is uncalibrated, so the rise is read against the baseline.");
}

// G/T of an effective area and a system temperature, dB/K.
double GOverT_dBK(double effectiveArea_m2, double tsys_K, double frequency_MHz) {
    const double wavelength_m = physics::kSpeedOfLight / (frequency_MHz * 1e6);
    return 10 * std::log10(4 * physics::kPi * effectiveArea_m2 / (wavelength_m * wavelength_m) / tsys_K);
}

// Calibrated: Tsys off the source, the source's T_A at the peak, the aperture efficiency from
// the catalogue's flux, and G/T from both.
void CompareInKelvin(ScanAnalysis& a, const Station& station, const SourceRow& row, const HotColdCalibration& cal,
                     double baseline) {
    const double perPower_K = (cal.tHot_K - cal.tCold_K) / (cal.hotPower - cal.coldPower);
    const double scaleError = cal.yError / (cal.y - 1);         // relative, of the kelvin per power
    const double tsys = cal.receiver_K + cal.Kelvin(baseline);  // the receiver's noise and what it sees
    const double tsysError = cal.receiverError_K;
    a.rows.push_back({"tsys", "System temperature, off the source", "K", station.tsys_K, tsys, tsysError,
                      Relative(tsys, station.tsys_K, tsysError,
                               "Hotter than budgeted: a lossy feed or cable, an LNA below its data sheet, "
                               "interference, or ground in the sidelobes.",
                               "Colder than budgeted: the budget is pessimistic (or the cold load's temperature "
                               "is set too low).",
                               0.1)});
    const double antenna = a.fit.peak * perPower_K;
    const double antennaError = antenna * std::hypot(a.fit.peakError / a.fit.peak, scaleError);
    a.rows.push_back({"antenna", "Source's antenna temperature at the peak", "K", row.antenna_K, antenna, antennaError,
                      Relative(antenna, row.antenna_K, antennaError,
                               "More than predicted: the source is brighter than the catalogue's (a flaring Sun), "
                               "or the hot load is set too warm.",
                               kLessEfficient, 0.1)});
    const double efficiency = station.efficiency * antenna / row.antenna_K;
    const double efficiencyError = station.efficiency * antennaError / row.antenna_K;
    a.rows.push_back({"efficiency", "Aperture efficiency", "%", station.efficiency * 100, efficiency * 100,
                      efficiencyError * 100,
                      Relative(efficiency, station.efficiency, efficiencyError, "Better than assumed.",
                               "Worse than assumed: look at the feed's focus and illumination.", 0.1)});
    const double predictedGT = GOverT_dBK(station.effectiveArea_m2, station.tsys_K, station.frequency_MHz);
    const double measuredArea = station.effectiveArea_m2 * efficiency / station.efficiency;
    const double measuredGT = GOverT_dBK(measuredArea, tsys, station.frequency_MHz);
    const double gtError = 10 / std::log(10.0) * std::hypot(efficiencyError / efficiency, tsysError / tsys);
    a.rows.push_back({"gt", "G/T", "dB/K", predictedGT, measuredGT, gtError,
                      Relative(measuredGT, predictedGT, gtError, "Better than the design.",
                               "Worse than the design: see the efficiency and the system temperature above.", 0,
                               0.5)});  // dB: about what 10 % in efficiency or Tsys makes
    char method[200];
    std::snprintf(method, sizeof method, "Calibrated hot/cold: Y = %.4f, T_rx = %.1f K, loads %.1f K and %.1f K.",
                  cal.y, cal.receiver_K, cal.tCold_K, cal.tHot_K);
    a.notes.push_back("Scan of " + a.source + ". " + method);
    for (const std::string& w : cal.warnings) a.notes.push_back("Calibration: " + w);
}

}  // namespace

ScanAnalysis AnalyseDriftScan(const PowerRecording& recording, const Station& station, PlannerSettings settings,
                              const std::string& source, const HotColdCalibration* calibration) {
    ScanAnalysis a;
    std::vector<double> t, p;
    for (const PowerReading& r : recording.readings) {
        t.push_back(r.elapsed_s);
        p.push_back(r.power);
    }
    a.fit = FitDriftScan(t, p);
    a.centreUtc_s = recording.startUtc_s + a.fit.centre_s;
    settings.day = DayOf(a.centreUtc_s, settings.day.utcOffset_h);
    const std::vector<SourceRow> rows = PlanSources(station, settings);
    const SourceRow* row = nullptr;
    for (const SourceRow& r : rows) {
        if (!r.track.transit_h || r.track.neverUp) continue;
        if (!source.empty()
                ? r.name == source
                : !row || std::fabs(UtcOfLocalHour(settings.day, *r.track.transit_h) - a.centreUtc_s) <
                              std::fabs(UtcOfLocalHour(settings.day, *row->track.transit_h) - a.centreUtc_s))
            row = &r;
    }
    if (!row)
        throw AnalysisError(source.empty()
                                ? "No source of the catalogue transits on the scan's day."
                                : "\"" + source + "\" is no source of the catalogue that transits that day.");
    a.source = row->name;
    a.transitUtc_s = UtcOfLocalHour(settings.day, *row->track.transit_h);
    // The sky's rate across a meridian beam at this source: degrees on the sky a second.
    const double rate_degPerSecond = (kSiderealRate_degPerHour - row->track.raRate_degPerHour) *
                                     std::cos(row->track.transitDec_deg * physics::kDegree) / 3600;

    const double hpbw = a.fit.fwhm_s * rate_degPerSecond, hpbwError = a.fit.fwhmError_s * rate_degPerSecond;
    a.rows.push_back(
        {"hpbw", "Beam width at half power", "deg", station.hpbw_deg, hpbw, hpbwError,
         Relative(hpbw, station.hpbw_deg, hpbwError,
                  "A broader beam than designed: the feed under-illuminates the dish or is out of focus.",
                  "A narrower beam than designed: the feed over-illuminates the dish (more spillover).", 0.05)});
    const double late_s = a.centreUtc_s - a.transitUtc_s;
    a.rows.push_back(
        {"transit", "Transit, seconds after the predicted one", "s", 0.0, late_s, a.fit.centreError_s,
         Relative(late_s, 0, a.fit.centreError_s,
                  "Late: the beam points west of the meridian; turn the dish east (or the clock is slow).",
                  "Early: the beam points east of the meridian; turn the dish west (or the clock is fast).", 0,
                  0.02 * a.fit.fwhm_s)});  // a fiftieth of the beam matters to no one
    a.rows.push_back({"pointing", "Pointing offset in right ascension (west positive)", "deg", 0.0,
                      late_s * rate_degPerSecond, a.fit.centreError_s * rate_degPerSecond,
                      "The offset the transit time implies on the sky."});
    const double baseline = a.fit.baseline + a.fit.slope * a.fit.centre_s;
    a.y = (baseline + a.fit.peak) / baseline;
    if (calibration)
        CompareInKelvin(a, station, *row, *calibration, baseline);
    else
        CompareRise(a, station, *row, baseline);
    double clipped = 0, lowest = INFINITY, highest = 0;
    for (const PowerReading& r : recording.readings) {
        clipped = std::max(clipped, r.clippedFraction);
        lowest = std::min(lowest, r.adcRms);
        highest = std::max(highest, r.adcRms);
    }
    char level[240];
    if (clipped > 1e-3) {
        std::snprintf(level, sizeof level,
                      "Up to %.2f %% of the samples clip during the scan: the bump reads low and too broad; lower "
                      "the gain.",
                      clipped * 100);
        a.notes.push_back(level);
    }
    if (lowest < 5 || highest > 20) {
        std::snprintf(level, sizeof level,
                      "The ADC's RMS runs from %.1f to %.1f LSB, outside 5 to 20 LSB: 8-bit sampling bends the "
                      "power scale there.",
                      lowest, highest);
        a.notes.push_back(level);
    }
    for (const std::string& n : row->notes) a.notes.push_back(a.source + ": " + n);
    return a;
}

ComparisonTable ComparisonTexts(const std::vector<Comparison>& rows) {
    ComparisonTable t;
    t.header = {"Quantity", "Predicted", "Measured", "Uncertainty", "Difference", "Unit", "What it usually means"};
    for (const Comparison& c : rows) {
        // Two significant digits of the uncertainty say how far the other figures are worth giving.
        // Figures to the uncertainty's second digit; large ones (a column density) in powers of ten.
        const bool known = c.uncertainty && *c.uncertainty > 0 && std::isfinite(*c.uncertainty);
        const int last = known ? int(std::floor(std::log10(*c.uncertainty))) - 1 : 0;  // the last digit given
        const double size = std::max(std::fabs(c.measured.value_or(0)), std::fabs(c.predicted.value_or(0)));
        const int exponent = size > 0 ? int(std::floor(std::log10(size))) : 0;
        const bool large = size >= 1e6;
        const auto figure = [&](double v, bool isUncertainty) -> std::string {
            char text[64];
            if (!known)
                std::snprintf(text, sizeof text, "%.6g", v);
            else if (large)
                std::snprintf(text, sizeof text, "%.*e", isUncertainty ? 1 : std::clamp(exponent - last, 1, 9), v);
            else
                std::snprintf(text, sizeof text, "%.*f", std::clamp(-last, 0, 9), v);
            return text;
        };
        const auto shown = [&](const std::optional<double>& v, bool isUncertainty = false) {
            return v ? figure(*v, isUncertainty) : std::string();
        };
        const std::string difference = c.predicted && c.measured ? figure(*c.measured - *c.predicted, false) : "";
        t.rows.push_back({c.quantity, shown(c.predicted), shown(c.measured), shown(c.uncertainty, true), difference,
                          c.unit, c.meaning});
    }
    return t;
}

}  // namespace corvane::analysis
