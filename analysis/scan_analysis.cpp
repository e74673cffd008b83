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

// The prediction's own standard error: a fraction `tolerance` of it (how closely a budget
// predicts such a quantity), or an `allowance` in the quantity's unit, whichever is wider.
std::string Judged(double measured, double predicted, double uncertainty, const char* more, const char* less,
                   double tolerance, double allowance = 0, bool magnitude = true) {
    return AgreementText(measured, uncertainty, predicted, std::max(tolerance * std::fabs(predicted), allowance), more,
                         less, magnitude);
}

const char* const kLessEfficient =
    "Less than predicted: the beam pointing off the source in declination, a lower aperture efficiency (feed "
    "focus, illumination), a noisier receiver than budgeted, or a source fainter than the catalogue's.";

// Uncalibrated: the rise T_A / Tsys, and the efficiency it implies if Tsys is as predicted.
void CompareRise(ScanAnalysis& a, const Station& station, const SourceRow& row, double baseline) {
    const double ratio = a.fit.peak / baseline, ratioError = a.fit.peakError / baseline;
    const double predictedRatio = row.antenna_K / station.tsys_K;
    a.rows.push_back(
        {"rise", "Rise on the source, T_A / Tsys", "", predictedRatio, ratio, ratioError,
         Judged(ratio, predictedRatio, ratioError,
                "More than predicted: the budget is pessimistic, or the source is brighter (a flaring Sun).",
                kLessEfficient, 0.1)});
    const double efficiency = station.efficiency * ratio / predictedRatio;
    const double efficiencyError = station.efficiency * ratioError / predictedRatio;
    a.rows.push_back({"efficiency", "Aperture efficiency (with Tsys as predicted)", "%", station.efficiency * 100,
                      efficiency * 100, efficiencyError * 100,
                      Judged(efficiency, station.efficiency, efficiencyError, "Better than assumed.",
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
                      Judged(tsys, station.tsys_K, tsysError,
                             "Hotter than budgeted: a lossy feed or cable, an LNA below its data sheet, "
                             "interference, or ground in the sidelobes.",
                             "Colder than budgeted: the budget is pessimistic (or the cold load's temperature "
                             "is set too low).",
                             0.1)});
    const double antenna = a.fit.peak * perPower_K;
    const double antennaError = antenna * std::hypot(a.fit.peakError / a.fit.peak, scaleError);
    a.rows.push_back({"antenna", "Source's antenna temperature at the peak", "K", row.antenna_K, antenna, antennaError,
                      Judged(antenna, row.antenna_K, antennaError,
                             "More than predicted: the source is brighter than the catalogue's (a flaring Sun), "
                             "or the hot load is set too warm.",
                             kLessEfficient, 0.1)});
    const double efficiency = station.efficiency * antenna / row.antenna_K;
    const double efficiencyError = station.efficiency * antennaError / row.antenna_K;
    a.rows.push_back({"efficiency", "Aperture efficiency", "%", station.efficiency * 100, efficiency * 100,
                      efficiencyError * 100,
                      Judged(efficiency, station.efficiency, efficiencyError, "Better than assumed.",
                             "Worse than assumed: look at the feed's focus and illumination.", 0.1)});
    const double predictedGT = GOverT_dBK(station.effectiveArea_m2, station.tsys_K, station.frequency_MHz);
    const double measuredArea = station.effectiveArea_m2 * efficiency / station.efficiency;
    const double measuredGT = GOverT_dBK(measuredArea, tsys, station.frequency_MHz);
    const double gtError = 10 / std::log(10.0) * std::hypot(efficiencyError / efficiency, tsysError / tsys);
    a.rows.push_back({"gt", "G/T", "dB/K", predictedGT, measuredGT, gtError,
                      Judged(measuredGT, predictedGT, gtError, "Better than the design.",
                             "Worse than the design: see the efficiency and the system temperature above.", 0, 0.5,
                             false)});  // dB: about what 10 % in efficiency or Tsys makes
    char method[200];
    std::snprintf(method, sizeof method, "Calibrated hot/cold: Y = %.4f, T_rx = %.1f K, loads %.1f K and %.1f K.",
                  cal.y, cal.receiver_K, cal.tCold_K, cal.tHot_K);
    a.notes.push_back("Scan of " + a.source + ". " + method);
}

// The catalogue's row for the scan: the named source, or with no name the one whose transit
// lies nearest the bump's centre.
const SourceRow& ChosenSource(const std::vector<SourceRow>& rows, const LocalDay& day, double centreUtc_s,
                              const std::string& source) {
    const SourceRow* row = nullptr;
    for (const SourceRow& r : rows) {
        if (!r.track.transit_h || r.track.neverUp) continue;
        if (!source.empty() ? r.name == source
                            : !row || std::fabs(UtcOfLocalHour(day, *r.track.transit_h) - centreUtc_s) <
                                          std::fabs(UtcOfLocalHour(day, *row->track.transit_h) - centreUtc_s))
            row = &r;
    }
    if (!row)
        throw AnalysisError(source.empty()
                                ? "No source of the catalogue transits on the scan's day."
                                : "\"" + source + "\" is no source of the catalogue that transits that day.");
    return *row;
}

std::string Formatted(const char* format, double a, double b = 0, double c = 0, double d = 0) {
    char text[400];
    std::snprintf(text, sizeof text, format, a, b, c, d);
    return text;
}

// "40 s", "12 min", "3.2 h".
std::string LatenessText(double s) {
    if (s < 120) return Formatted("%.0f s", s);
    if (s < 7200) return Formatted("%.0f min", s / 60);
    return Formatted("%.1f h", s / 3600);
}

// Raises FitError when the fitted bump is not the source's drift: a width the predicted beam
// cannot give, a centre far from the source's transit, or a bump whose half-power points reach
// into a load's interval (a load's edge or its settling, not the sky). Otherwise the tests
// passed are noted.
void CheckPlausible(ScanAnalysis& a, const std::vector<TimeInterval>& loads, double day_s) {
    const DriftScanFit& f = a.fit;
    const double narrowest = kNarrowestDrift * a.predictedFwhm_s, broadest = kBroadestDrift * a.predictedFwhm_s;
    const std::string range = Formatted("%.4g to %.4g s (%.1f to %.1f times the drift through the predicted beam, ",
                                        narrowest, broadest, kNarrowestDrift, kBroadestDrift) +
                              Formatted("%.4g s, for ", a.predictedFwhm_s) + a.source + ")";
    if (!(f.fwhm_s >= narrowest && f.fwhm_s <= broadest))
        throw FitError(Formatted("The bump at %.1f s is %.4g s wide, outside the ", f.centre_s, f.fwhm_s) + range +
                       ": it is not the source's drift through the beam.");
    // The nearest transit, the source's day (sidereal, or the Sun's or the Moon's) either way: a
    // scan is the source's only near it.
    const double late_s = std::remainder(a.centreUtc_s - a.transitUtc_s, day_s);
    if (std::fabs(late_s) > kFarthestTransit * a.predictedFwhm_s)
        throw FitError(Formatted("The bump at %.1f s is ", f.centre_s) + LatenessText(std::fabs(late_s)) + " " +
                       (late_s > 0 ? "after" : "before") + " the transit of " + a.source +
                       Formatted(", more than %.0f times its drift through the predicted beam (%.4g s): the source "
                                 "was not in the beam then.",
                                 kFarthestTransit, a.predictedFwhm_s));
    for (const TimeInterval& load : loads)
        if (f.centre_s + f.fwhm_s / 2 > load.from_s && f.centre_s - f.fwhm_s / 2 < load.to_s)
            throw FitError(
                Formatted("The bump at %.1f s reaches the load's interval from %.4g s to %.4g s within "
                          "its half-power width: a load's level, not the sky.",
                          f.centre_s, load.from_s, load.to_s));
    a.notes.push_back(
        Formatted("A bump %.4g +- %.2g s wide at %.1f s, within the accepted ", f.fwhm_s, f.fwhmError_s, f.centre_s) +
        range +
        Formatted(", fits better than the sloping baseline alone: noise would do as well by a "
                  "chance of %.2g (F-test).",
                  f.chance));
}

// What the ADC's levels over the scan say of its power scale.
void LevelNotes(ScanAnalysis& a, const std::vector<PowerReading>& readings) {
    double clipped = 0, lowest = INFINITY, highest = 0;
    for (const PowerReading& r : readings) {
        clipped = std::max(clipped, r.clippedFraction);
        lowest = std::min(lowest, r.adcRms);
        highest = std::max(highest, r.adcRms);
    }
    if (clipped > 1e-3)
        a.notes.push_back(
            Formatted("Up to %.2f %% of the samples clip during the scan: the bump reads low and too "
                      "broad; lower the gain.",
                      clipped * 100));
    if (lowest < 5 || highest > 20)
        a.notes.push_back(
            Formatted("The ADC's RMS runs from %.1f to %.1f LSB, outside 5 to 20 LSB: 8-bit sampling "
                      "bends the power scale there.",
                      lowest, highest));
}

// The beam's width and the transit time beside the prediction.
void CompareBeam(ScanAnalysis& a, const Station& station, double rate_degPerSecond) {
    const double hpbw = a.fit.fwhm_s * rate_degPerSecond, hpbwError = a.fit.fwhmError_s * rate_degPerSecond;
    a.rows.push_back(
        {"hpbw", "Beam width at half power", "deg", station.hpbw_deg, hpbw, hpbwError,
         Judged(hpbw, station.hpbw_deg, hpbwError,
                "A broader beam than designed: the feed under-illuminates the dish or is out of focus.",
                "A narrower beam than designed: the feed over-illuminates the dish (more spillover).", 0.05)});
    const double late_s = a.centreUtc_s - a.transitUtc_s;
    a.rows.push_back({"transit", "Transit, seconds after the predicted one", "s", 0.0, late_s, a.fit.centreError_s,
                      Judged(late_s, 0, a.fit.centreError_s,
                             "Late: the beam points west of the meridian; turn the dish east (or the clock is slow).",
                             "Early: the beam points east of the meridian; turn the dish west (or the clock is fast).",
                             0, 0.02 * a.fit.fwhm_s, false)});  // a fiftieth of the beam matters to no one
    a.rows.push_back({"pointing", "Pointing offset in right ascension (west positive)", "deg", 0.0,
                      late_s * rate_degPerSecond, a.fit.centreError_s * rate_degPerSecond,
                      "The offset the transit time implies on the sky."});
}

}  // namespace

namespace {

bool InALoad(const PowerReading& r, const std::vector<TimeInterval>& loads) {
    return std::any_of(loads.begin(), loads.end(), [&r](TimeInterval l) { return l.Holds(r.elapsed_s); });
}

// The readings fitted, the loads' intervals left out (a load's level would bend the baseline).
// A long recording (a month at 0.25 s) is fitted on the means of `perMean` consecutive readings,
// kMostFitted at most: with equal counts the means weigh alike, and the fit's errors, scaled by
// the means' scatter, are those of the readings themselves. A mean never spans a gap or a load,
// and one of fewer than half its readings (at a gap's edge) is left out.
std::vector<PowerReading> FittedReadings(const PowerRecording& recording, const std::vector<TimeInterval>& loads,
                                         std::size_t& perMean, double& step) {
    std::size_t kept = 0;
    for (const PowerReading& r : recording.readings) kept += InALoad(r, loads) ? 0 : 1;
    perMean = std::max<std::size_t>(1, (kept + kMostFitted - 1) / kMostFitted);
    std::vector<PowerReading> fitted;
    fitted.reserve(kept / perMean + 1);
    if (perMean == 1) {
        for (const PowerReading& r : recording.readings)
            if (!InALoad(r, loads)) fitted.push_back(r);
        return fitted;
    }
    // The recording's step: the least of its first thousand, so that a gap is a step well above it.
    step = INFINITY;
    for (std::size_t k = 1; k < std::min<std::size_t>(recording.readings.size(), 1000); ++k)
        step = std::min(step, recording.readings[k].elapsed_s - recording.readings[k - 1].elapsed_s);
    PowerReading sum{};
    std::size_t n = 0;
    double last = -INFINITY;
    const auto flush = [&] {
        if (2 * n >= perMean) {
            const double w = 1.0 / static_cast<double>(n);
            fitted.push_back({sum.utc_s * w, sum.elapsed_s * w, sum.power * w, sum.adcRms * w, sum.clippedFraction});
        }
        sum = {};
        n = 0;
    };
    for (const PowerReading& r : recording.readings) {
        if (InALoad(r, loads)) {
            flush();
            continue;
        }
        if (n > 0 && r.elapsed_s - last > 1.5 * step) flush();
        sum.utc_s += r.utc_s;
        sum.elapsed_s += r.elapsed_s;
        sum.power += r.power;
        sum.adcRms += r.adcRms;
        sum.clippedFraction = std::max(sum.clippedFraction, r.clippedFraction);  // the worst of them
        last = r.elapsed_s;
        if (++n == perMean) flush();
    }
    flush();
    return fitted;
}

// A mean over `span` seconds sees the Gaussian widened by the box it averages over: its variance
// grows by span^2/12, the width at half power squared by 8 ln2 span^2/12. Taken off, with the
// height raised to keep the bump's area, what is left is of the fourth order in span/width.
void UndoTheMeans(DriftScanFit& f, double span_s) {
    const double widened = 8 * std::log(2.0) * span_s * span_s / 12;
    if (!(f.fwhm_s * f.fwhm_s > 2 * widened)) return;  // too narrow for its means: the checks refuse it
    const double fwhm = std::sqrt(f.fwhm_s * f.fwhm_s - widened);
    f.peak *= f.fwhm_s / fwhm;
    f.peakError *= f.fwhm_s / fwhm;
    f.fwhmError_s *= f.fwhm_s / fwhm;
    f.fwhm_s = fwhm;
}

}  // namespace

ScanAnalysis AnalyseDriftScan(const PowerRecording& recording, const std::vector<TimeInterval>& loads,
                              const Station& station, PlannerSettings settings, const std::string& source,
                              const HotColdCalibration* calibration) {
    ScanAnalysis a;
    std::size_t perMean = 1;
    double step = 0;
    a.fitted = FittedReadings(recording, loads, perMean, step);
    std::vector<double> t, p;
    t.reserve(a.fitted.size());
    p.reserve(a.fitted.size());
    for (const PowerReading& r : a.fitted) {
        t.push_back(r.elapsed_s);
        p.push_back(r.power);
    }
    a.fit = FitDriftScan(t, p);
    if (perMean > 1) {
        UndoTheMeans(a.fit, static_cast<double>(perMean) * step);
        a.notes.push_back(
            Formatted("The recording's readings are fitted as %.0f means of %.0f consecutive readings "
                      "each (none across a gap or a load), so that a month of them fits in seconds.",
                      static_cast<double>(a.fitted.size()), static_cast<double>(perMean)));
    }
    a.centreUtc_s = recording.startUtc_s + a.fit.centre_s;
    settings.day = DayOf(a.centreUtc_s, settings.day.utcOffset_h);
    const std::vector<SourceRow> rows = PlanSources(station, settings);
    const SourceRow& row = ChosenSource(rows, settings.day, a.centreUtc_s, source);
    a.source = row.name;
    a.transitUtc_s = UtcOfLocalHour(settings.day, *row.track.transit_h);
    // The sky's rate across a meridian beam at this source: degrees on the sky a second.
    const double rate_degPerSecond = (kSiderealRate_degPerHour - row.track.raRate_degPerHour) *
                                     std::cos(row.track.transitDec_deg * physics::kDegree) / 3600;
    a.predictedFwhm_s = station.hpbw_deg / rate_degPerSecond;
    CheckPlausible(a, loads, 360.0 / (kSiderealRate_degPerHour - row.track.raRate_degPerHour) * 3600);
    CompareBeam(a, station, rate_degPerSecond);
    const double baseline = a.fit.baseline + a.fit.slope * a.fit.centre_s;
    a.y = (baseline + a.fit.peak) / baseline;
    if (calibration)
        CompareInKelvin(a, station, row, *calibration, baseline);
    else
        CompareRise(a, station, row, baseline);
    LevelNotes(a, a.fitted);
    for (const std::string& n : row.notes) a.notes.push_back(a.source + ": " + n);
    return a;
}

std::string AgreementText(double measured, double uncertainty, double predicted, double predictionError,
                          const std::string& higher, const std::string& lower, bool magnitude) {
    if (magnitude && !(uncertainty < std::fabs(measured)))
        return "Not measured well enough to say: the uncertainty exceeds the value itself.";
    const double combined = std::hypot(uncertainty, predictionError), d = measured - predicted;
    if (std::fabs(d) <= 2 * combined) return "Measurement and prediction agree.";
    const char* side = d > 0 ? "above" : "below";
    if (std::fabs(d) <= 3 * combined)
        return Formatted("Marginal: %.1f combined standard errors ", std::fabs(d) / combined) + side +
               " the prediction, too few to read a cause into; measure again.";
    const std::string meaning = d > 0 ? higher : lower;
    if (!(combined > 0)) return meaning;
    return meaning + Formatted(" (%.1f combined standard errors ", std::fabs(d) / combined) + side + ")";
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
