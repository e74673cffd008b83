// Measured beside predicted for a drift scan.
#include "scan_analysis.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "physics.h"

namespace corvane::measure {
namespace {

// Degrees of hour angle per UTC hour: 15 scaled by the ratio of the mean solar day to the sidereal
// day.
constexpr double kSiderealRate_degPerHour = 15.0 * 1.00273781191135448;

// The civil date, at the site's offset, of a UTC instant.
LocalDay DayOf(double utc_s, double offset_h) {
    // Shifting the instant by the offset before flooring to whole days gives the local date; for
    // example, 23:30 UTC at offset +2 h lands on the next day.
    const auto days = std::chrono::floor<std::chrono::days>(
        std::chrono::sys_seconds{std::chrono::seconds{std::llround(utc_s + offset_h * 3600)}});
    const std::chrono::year_month_day date{days};
    return {int(date.year()), int(unsigned(date.month())), int(unsigned(date.day())), offset_h};
}

double UtcOfLocalHour(const LocalDay& day, double hour) {
    const auto days = std::chrono::sys_days{std::chrono::year(day.year) / std::chrono::month(unsigned(day.month)) /
                                            std::chrono::day(unsigned(day.day))};
    // The date's midnight counted as if it were UTC, plus the local hour less the offset: hour 21
    // at offset +1 h gives 20:00 UTC of that date, and hours outside 0 to 24 spill into the
    // neighbouring days.
    return double(days.time_since_epoch().count()) * 86400 + (hour - day.utcOffset_h) * 3600;
}

std::string Relative(double measured, double predicted, double uncertainty, const char* more, const char* less,
                     double tolerance) {
    const double d = measured - predicted;
    // The two agree within the larger of a tolerance relative to the prediction and twice the
    // measured uncertainty; with a prediction of 0, as for the transit, only the uncertainty
    // counts.
    if (std::fabs(d) <= std::max(tolerance * std::fabs(predicted), 2 * uncertainty))
        return "Measurement and prediction agree.";
    return d > 0 ? more : less;
}

}  // namespace

ScanAnalysis AnalyseDriftScan(const PowerRecording& recording, const Station& station, PlannerSettings settings,
                              const std::string& source) {
    ScanAnalysis a;
    std::vector<double> t, p;
    for (const PowerReading& r : recording.readings) {
        t.push_back(r.elapsed_s);
        p.push_back(r.power);
    }
    // The fit's centre is on the readings' elapsed scale, so adding the recording's start UTC
    // places the peak in time.
    a.fit = FitDriftScan(t, p);
    a.centreUtc_s = recording.startUtc_s + a.fit.centre_s;
    // The catalogue is planned for the local day on which the fitted peak fell, keeping the site's
    // offset from the settings.
    settings.day = DayOf(a.centreUtc_s, settings.day.utcOffset_h);
    const std::vector<SourceRow> rows = PlanSources(station, settings);
    const SourceRow* row = nullptr;
    // Rows with no transit, or that are never up, cannot match. A given name picks the last row of
    // that name; otherwise the row whose transit lies nearest the fitted centre wins, and on a tie
    // the earlier row stays.
    for (const SourceRow& r : rows) {
        if (!r.track.transit_h || r.track.neverUp) continue;
        if (!source.empty()
                ? r.name == source
                : !row || std::fabs(UtcOfLocalHour(settings.day, *r.track.transit_h) - a.centreUtc_s) <
                              std::fabs(UtcOfLocalHour(settings.day, *row->track.transit_h) - a.centreUtc_s))
            row = &r;
    }
    if (!row)
        throw MeasureError(source.empty() ? "No source of the catalogue transits on the scan's day."
                                          : "\"" + source + "\" is no source of the catalogue that transits that day.");
    a.source = row->name;
    a.transitUtc_s = UtcOfLocalHour(settings.day, *row->track.transit_h);
    // The sky's rate across a meridian beam at this source: degrees on the sky a second.
    const double rate_degPerSecond = (kSiderealRate_degPerHour - row->track.raRate_degPerHour) *
                                     std::cos(row->track.transitDec_deg * physics::kDegree) / 3600;

    // Beam width in time becomes degrees at the sky's rate: at declination 0 with no motion of its
    // own, the rate is about 0.00418 deg/s, so a 600 s width is about 2.5 deg.
    const double hpbw = a.fit.fwhm_s * rate_degPerSecond, hpbwError = a.fit.fwhmError_s * rate_degPerSecond;
    a.rows.push_back(
        {"hpbw", "Beam width at half power", "deg", station.hpbw_deg, hpbw, hpbwError,
         Relative(hpbw, station.hpbw_deg, hpbwError,
                  "A broader beam than designed: the feed under-illuminates the dish or is out of focus.",
                  "A narrower beam than designed: the feed over-illuminates the dish (more spillover).", 0.05)});
    // Positive when the peak came after the predicted transit.
    const double late_s = a.centreUtc_s - a.transitUtc_s;
    a.rows.push_back(
        {"transit", "Transit, seconds after the predicted one", "s", 0.0, late_s, a.fit.centreError_s,
         Relative(late_s, 0, a.fit.centreError_s,
                  "Late: the beam points west of the meridian; turn the dish east (or the clock is slow).",
                  "Early: the beam points east of the meridian; turn the dish west (or the clock is fast).", 0)});
    // This row gives no verdict, only a description of what the offset means.
    a.rows.push_back({"pointing", "Pointing offset in right ascension (west positive)", "deg", 0.0,
                      late_s * rate_degPerSecond, a.fit.centreError_s * rate_degPerSecond,
                      "The offset the transit time implies on the sky."});
    // The baseline is taken at the fitted centre because the fit's baseline slopes; the ratio is
    // the peak over it, so a peak of 0.3 on a baseline of 1.5 reads 0.2.
    const double baseline = a.fit.baseline + a.fit.slope * a.fit.centre_s;
    const double ratio = a.fit.peak / baseline, ratioError = a.fit.peakError / baseline;
    const double predictedRatio = row->antenna_K / station.tsys_K;
    a.rows.push_back(
        {"rise", "Rise on the source, T_A / Tsys", "", predictedRatio, ratio, ratioError,
         Relative(ratio, predictedRatio, ratioError,
                  "More than predicted: the budget is pessimistic, or the source is brighter (a flaring Sun).",
                  "Less than predicted: lower aperture efficiency (feed focus, illumination), a noisier "
                  "receiver than budgeted, or the source off the beam's centre in declination.",
                  0.1)});
    // The assumed efficiency scales by measured over predicted rise: assumed 0.5 with a rise of
    // 0.15 against a predicted 0.2 gives 0.375, shown as 37.5 %.
    const double efficiency = station.efficiency * ratio / predictedRatio;
    a.rows.push_back(
        {"efficiency", "Aperture efficiency (with Tsys as predicted)", "%", station.efficiency * 100, efficiency * 100,
         station.efficiency * ratioError / predictedRatio * 100,
         Relative(efficiency, station.efficiency, station.efficiency * ratioError / predictedRatio,
                  "Better than assumed.", "Worse than assumed: look at the feed's focus and illumination.", 0.1)});
    a.notes.push_back("Scan of " + a.source + "; the power is uncalibrated, so the rise is read against the baseline.");
    // The catalogue's own notes on the source follow, each prefixed by its name.
    for (const std::string& n : row->notes) a.notes.push_back(a.source + ": " + n);
    return a;
}

}  // namespace corvane::measure
