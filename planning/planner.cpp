// One row of the planner for every source.
#include "planning/planner.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "planning/physics.h"
#include "planning/sky.h"

namespace corvane {

namespace {

// The format must take only doubles, at most two. The text is cut at 199 characters.
std::string Format(const char* format, double a, double b = 0) {
    char text[200];
    std::snprintf(text, sizeof text, format, a, b);
    return text;
}

// Works from the row's flux, size and track, so callers set those first. The disk flag picks the
// disk or Gaussian dilution model. The SNR uses the station's integration time, with the source's
// own temperature added to Tsys. When the track never rises, the solved time is replaced by an
// answer with no value.
void Fill(SourceRow& row, const Station& st, const PlannerSettings& s) {
    row.dilution = row.disk ? DiskDilution(row.size_deg, st.hpbw_deg) : GaussianDilution(row.size_deg, st.hpbw_deg);
    row.antenna_K = AntennaTemperature(row.flux_Jy, st.effectiveArea_m2, row.dilution);
    row.snr = row.antenna_K / SourceRadiometer(st, s, row.antenna_K).Sigma(st.integration_s);
    row.timeToSnr = Solve(SolveFor::Time, st, s, row);
    if (row.track.neverUp) row.timeToSnr = {std::nullopt, "never rises at this site"};
    row.driftScan_s = DriftScanSeconds(st.hpbw_deg, row.track);
}

SourceRow Calibrated(Calibrator c, const Station& st, const PlannerSettings& s) {
    const CalibratorInfo& info = Info(c);
    SourceRow row;
    row.name = std::string(info.name);
    row.dec_deg = info.dec_deg;
    // A Gaussian of a third of the largest angular size (as the MeerKAT catalogue takes it).
    row.size_deg = info.largestSize_deg / 3;
    // The flux on the chosen scale is taken before the range check and before any fading, which
    // both refer to it.
    row.flux_Jy = CalibratorFlux(c, s.scale, st.frequency_MHz);
    const FitRange& range = s.scale == FluxScale::Baars1977 ? info.baars : info.perleyButler;
    if (!range.Contains(st.frequency_MHz))
        row.notes.push_back(
            Format("outside the fit's range of %g to %g MHz: an extrapolation", range.low_MHz, range.high_MHz));
    // Only Cas A fades. On Baars' scale it fades from 1980.0 at his frequency-dependent rate; on
    // the 2017 scale it fades at the settings' rate from kPerleyButlerCasAEpoch. Both run to the
    // decimal year of the planned day.
    if (c == Calibrator::CasA) {
        const double year = DecimalYear(s.day);
        if (s.scale == FluxScale::Baars1977) {
            const double rate = BaarsCasAFadingPercent(st.frequency_MHz);
            row.flux_Jy = Faded(row.flux_Jy, rate, 1980, year);
            row.notes.push_back(Format("faded from 1980.0 at Baars' %.3f %%/yr", rate));
        } else {
            row.flux_Jy = Faded(row.flux_Jy, s.casARate_percent, kPerleyButlerCasAEpoch, year);
            row.notes.push_back(Format("faded at %.2f %%/yr from %.1f, an assumed epoch of the 2017 scale",
                                       s.casARate_percent, kPerleyButlerCasAEpoch));
        }
    }
    // The track comes last because Fill needs it for the rise check and the drift-scan time.
    row.track = FixedTrack(s.site, s.day, info.ra_deg, info.dec_deg);
    Fill(row, st, s);
    return row;
}

}  // namespace

// A negative antenna temperature is clamped to 0, so it never lowers the system temperature. The
// last argument, 1, is the extra factor.
Radiometer SourceRadiometer(const Station& st, const PlannerSettings& s, double antenna_K) {
    return {st.tsys_K + std::max(antenna_K, 0.0), st.bandwidth_Hz, s.switching, s.polarisations, s.gainDrift, 1};
}

Solved Solve(SolveFor what, const Station& st, const PlannerSettings& s, const SourceRow& row) {
    switch (what) {
        // Time and bandwidth both solve with the source's own noise counted in Tsys.
        case SolveFor::Time: return TimeFor(SourceRadiometer(st, s, row.antenna_K), row.antenna_K, s.snr);
        case SolveFor::Bandwidth:
            return BandwidthFor(SourceRadiometer(st, s, row.antenna_K), row.antenna_K, s.snr, st.integration_s);
        case SolveFor::Diameter:
            // The source's noise grows with the dish: solved with Tsys off the source.
            return DiameterFor(SourceRadiometer(st, s, 0), s.snr, st.integration_s, row.flux_Jy, st.efficiency,
                               row.dilution);
    }
    // Reached only for a value outside the enumeration: it returns no value and an empty reason.
    return {};
}

double DecimalYear(const LocalDay& day) {
    // Days before each month in a common year. The leap day is added from March on.
    static constexpr int kDaysBefore[] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    const bool leap = (day.year % 4 == 0 && day.year % 100 != 0) || day.year % 400 == 0;
    const int yearDays = leap ? 366 : 365;
    // The month is clamped to 1 to 12 so it cannot index outside the table; the day is not
    // checked. For example, 1 March 2024 is day 59 + 1 + 1 = 61.
    const int dayOfYear = kDaysBefore[std::clamp(day.month, 1, 12) - 1] + day.day + (leap && day.month > 2 ? 1 : 0);
    // Subtracting 0.5 puts the instant at the day's noon, so 1 March 2024 gives 2024 + 60.5/366,
    // about 2024.165.
    return day.year + (dayOfYear - 0.5) / yearDays;
}

std::vector<SourceRow> PlanSources(const Station& st, const PlannerSettings& s) {
    CheckSiteAndDay(s.site, s.day);
    std::vector<SourceRow> rows;
    // The fixed order of the four calibrators, ahead of the Sun, the Moon and the user's sources.
    for (Calibrator c : {Calibrator::CasA, Calibrator::CygA, Calibrator::TauA, Calibrator::VirA})
        rows.push_back(Calibrated(c, st, s));

    SourceRow sun;
    sun.name = "Sun";
    sun.disk = true;
    sun.size_deg = kSunRadioDiameter_deg;
    sun.flux_Jy = SunFlux_Jy(s.sunF107_SFU, st.frequency_MHz);
    sun.notes.push_back(
        Format("%.0f SFU at 2.8 GHz, scaled by the quiet Sun's spectrum (Zirin et al. 1991): "
               "enter the day's observed flux",
               s.sunF107_SFU));
    if (st.frequency_MHz < 1400 || st.frequency_MHz > 18000)
        sun.notes.push_back("the quiet-Sun spectrum is tabulated from 1.4 to 18 GHz: an extrapolation");
    // The row shows the declination at noon, while the track covers the whole day.
    sun.dec_deg = BodyAtNoon(s.site, s.day, Body::Sun).dec_deg;
    sun.track = BodyTrack(s.site, s.day, Body::Sun);
    Fill(sun, st, s);
    rows.push_back(sun);

    SourceRow moon;
    moon.name = "Moon";
    moon.disk = true;
    const BodyPlace place = BodyAtNoon(s.site, s.day, Body::Moon);
    moon.dec_deg = place.dec_deg;
    // The angular diameter is twice the arcsine of 1737.4 km over the noon distance, converted to
    // degrees.
    moon.size_deg = 2 * std::asin(1737.4 / place.distance_km) / physics::kDegree;
    // The Moon hides the sky behind it: what the beam sees rise is its brightness less that sky.
    const double tb = MoonBrightness_K(st.frequency_MHz);
    // The hidden sky is the CMB in Rayleigh-Jeans units plus the Galaxy scaled from the settings'
    // 408 MHz temperature. It uses the settings' spectral index, or the default for the frequency
    // when none is given.
    const double behind =
        CmbRayleighJeans(st.frequency_MHz * 1e6) +
        GalacticBackground(s.skyT408_K, s.skyBeta.value_or(DefaultSpectralIndex(st.frequency_MHz)), st.frequency_MHz);
    // Only the disk's excess over the sky it hides makes a rise. The excess is clamped at 0, so a
    // Moon no brighter than that sky gives zero flux, not a negative one. For example, 200 K
    // against 5 K counts as 195 K.
    moon.flux_Jy = DiskFlux_Jy(std::max(tb - behind, 0.0), moon.size_deg, st.frequency_MHz);
    if (tb <= behind)
        moon.notes.push_back(
            Format("the sky it hides (%.1f K) is as bright as its disk (%.1f K) or brighter: "
                   "it makes no rise at this frequency",
                   behind, tb));
    moon.notes.push_back(
        Format("disk of %.1f K (RATAN-600 model) less %.2f K of sky it hides (CMB and Galaxy, as in the budget)", tb,
               behind) +
        Format(", %.2f arcmin for the day; its phase term is left out", moon.size_deg * 60));
    moon.track = BodyTrack(s.site, s.day, Body::Moon);
    Fill(moon, st, s);
    rows.push_back(moon);

    // User sources come in the order given, each with the flux from its own spectral model at the
    // station's frequency. Since disk is left false, each one is diluted as a Gaussian.
    for (const UserSource& u : s.userSources) {
        SourceRow row;
        row.name = u.name;
        row.flux_Jy = u.FluxAt(st.frequency_MHz);
        row.size_deg = u.size_deg;
        row.dec_deg = u.dec_deg;
        row.notes.push_back(Format("%g Jy at %g MHz", u.flux_Jy, u.referenceFrequency_MHz) +
                            Format(", spectral index %g", u.spectralIndex));
        row.track = FixedTrack(s.site, s.day, u.ra_deg, u.dec_deg);
        Fill(row, st, s);
        rows.push_back(row);
    }
    return rows;
}

}  // namespace corvane
