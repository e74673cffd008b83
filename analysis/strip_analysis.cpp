/*
 * Turns a strip scan into a position-velocity diagram. DwellsOf groups consecutive "strip"
 * pointing rows into dwells with a mean sky position. AnalyseStrip reads the spectra recording
 * twice: first to collect every spectrum's middle, then once per dwell to average the spectra
 * lying wholly inside it. Each average is moved to LSRK velocities, its polynomial baseline is
 * divided out, and it is resampled onto the first position's velocity axis. SiteOf supplies the
 * site that the LSRK correction needs, and TerminalVelocityOf fits a position's edge, giving
 * nothing when the fit raises AnalysisError.
 */
#include "analysis/strip_analysis.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <set>

#include "analysis/channel_averages.h"
#include "planning/hydrogen_line.h"
#include "planning/lsr_frame.h"

namespace corvane::analysis {

namespace {

// first and last are the UTC seconds of the dwell's first and last readings; l, b, ra and dec are
// running means in degrees.
struct Dwell {
    double first = 0, last = 0;
    double l = 0, b = 0, ra = 0, dec = 0;
    int readings = 0;
};

// The pointing recording's dwells on the strip: runs of "strip" readings, each with the mean
// place the beam looked at (longitudes averaged about the first, the short way round).
std::vector<Dwell> DwellsOf(const PointingRecording& pointing) {
    std::vector<Dwell> dwells;
    bool in = false;
    for (const PointingRow& r : pointing.rows) {
        if (r.mark != "strip") {
            in = false;
            continue;
        }
        if (!std::isfinite(r.ra_deg) || !std::isfinite(r.l_deg))
            throw AnalysisError("the pointing recording does not give where the beam looked in RA/Dec and l/b");
        if (!in) dwells.push_back({r.utc_s, r.utc_s, r.l_deg, r.b_deg, r.ra_deg, r.dec_deg, 1}), in = true;
        Dwell& d = dwells.back();
        const double n = ++d.readings;
        d.last = r.utc_s;
        // std::remainder maps each difference into [-180, 180], so readings either side of 0
        // average near 0 and not near 180: for a mean of 359 and a reading of 1, the step is +2,
        // not -358.
        d.l += std::remainder(r.l_deg - d.l, 360.0) / n;
        d.ra += std::remainder(r.ra_deg - d.ra, 360.0) / n;
        d.b += (r.b_deg - d.b) / n;
        d.dec += (r.dec_deg - d.dec) / n;
    }
    // A running mean can step just below 0 or past 360; adding 360 before fmod brings it back into
    // [0, 360), e.g. -0.5 becomes 359.5.
    for (Dwell& d : dwells) d.l = std::fmod(d.l + 360, 360.0), d.ra = std::fmod(d.ra + 360, 360.0);
    return dwells;
}

// The "site" header must hold exactly latitude, longitude and height; the trailing %c reads any
// extra text, which makes sscanf return 4, so it is rejected.
Site SiteOf(const PointingRecording& pointing) {
    Site site;
    const auto it = pointing.header.find("site");
    char more = 0;
    if (it == pointing.header.end() || std::sscanf(it->second.c_str(), "%lf %lf %lf %c", &site.latitude_deg,
                                                   &site.longitude_deg, &site.height_m, &more) != 3)
        throw AnalysisError("the pointing recording does not say its site: the LSRK frame needs it");
    return site;
}

// Linear interpolation over ascending x; outside x's range it gives NaN, so a position's channels
// beyond its own velocity span stay empty, and TerminalVelocityOf leaves them out.
double Interpolated(const std::vector<double>& x, const std::vector<double>& y, double at) {
    if (x.empty() || at < x.front() || at > x.back()) return NAN;
    const auto after = std::lower_bound(x.begin(), x.end(), at);
    if (after == x.begin()) return y.front();
    const std::size_t k = std::size_t(after - x.begin());
    const double w = (at - x[k - 1]) / (x[k] - x[k - 1]);
    return y[k - 1] + w * (y[k] - y[k - 1]);
}

}  // namespace

StripResult AnalyseStrip(const PowerRecording& power, const PointingRecording& pointing, const std::string& spectraPath,
                         const std::vector<VelocityRange>& lineFree, int order) {
    RequireRunOf(power, pointing);
    const Site site = SiteOf(pointing);
    const std::vector<Dwell> dwells = DwellsOf(pointing);
    StripResult result;
    if (const auto it = pointing.header.find("target"); it != pointing.header.end()) result.target = it->second;
    // The spectra's middles first: a spectrum belongs to a dwell when all of it, half the spacing of
    // the spectra either side of its middle, lies within the dwell.
    std::vector<double> middles;  // elapsed seconds, as the recording gives them
    ReadSpectraRecording(spectraPath, [&](double elapsed) {
        middles.push_back(elapsed);
        return true;
    });
    std::vector<double> spacing;
    for (std::size_t k = 1; k < middles.size(); ++k) spacing.push_back(middles[k] - middles[k - 1]);
    if (spacing.empty()) throw AnalysisError("the strip's spectra recording holds fewer than two spectra");
    // The median spacing is not thrown off by a gap. With a spacing of 10 s, half is 5: for a
    // dwell from 100 to 160 UTC, a middle at 104 is rejected and one at 105 to 155 is accepted,
    // within 1e-6 s.
    std::nth_element(spacing.begin(), spacing.begin() + std::ptrdiff_t(spacing.size() / 2), spacing.end());
    const double half = spacing[spacing.size() / 2] / 2;
    for (const Dwell& d : dwells) {
        std::set<double> whole;
        for (const double elapsed : middles) {
            // Elapsed seconds count from the power recording's start, which is valid because
            // RequireRunOf has tied both recordings to one run.
            const double m = power.startUtc_s + elapsed;
            if (m - half >= d.first - 1e-6 && m + half <= d.last + 1e-6) whole.insert(elapsed);
        }
        if (whole.empty()) continue;
        const AveragedSpectrum s =
            ReadSpectraRecording(spectraPath, [&](double elapsed) { return whole.count(elapsed) > 0; });
        StripPosition p;
        p.l_deg = d.l, p.b_deg = d.b, p.ra_deg = d.ra, p.dec_deg = d.dec;
        p.firstUtc_s = d.first, p.lastUtc_s = d.last, p.spectra = s.spectra;
        const double middle = (s.firstUtc_s + s.lastUtc_s) / 2;
        // 2440587.5 is the Julian date of the Unix epoch, and middle / 86400 the days since it:
        // the correction is taken at the averaged spectra's mid-time, toward the dwell's mean
        // RA/Dec.
        p.lsrk_kms = hi::LsrkCorrection(d.ra, d.dec, site, 2440587.5, middle / 86400).total_kms;
        std::vector<double> v, level;
        for (std::size_t k = s.frequency_Hz.size(); k-- > 0;) {  // falling frequency: rising velocity
            v.push_back(hi::RadioVelocity_kms(s.frequency_Hz[k]) + p.lsrk_kms);
            level.push_back(s.power[k]);
        }
        std::vector<VelocityRange> free = lineFree;
        // For a band from -200 to 200 km/s, the default line-free ranges are -200 to -133.3 and
        // 133.3 to 200.
        if (free.empty()) {  // the band's outer sixths, where a Galactic line seldom reaches
            const double span = v.back() - v.front();
            free = {{v.front(), v.front() + span / 6}, {v.back() - span / 6, v.back()}};
        }
        double rms = 0;
        const std::vector<double> baseline = BaselineOf(v, level, free, order, &rms);
        double mean = 0;
        for (const double b : baseline) mean += b / double(baseline.size());
        // Dividing the residual rms by the mean baseline level puts the noise in the profile's own
        // units.
        p.noise = rms / mean;
        std::vector<double> profile;
        for (std::size_t k = 0; k < v.size(); ++k) profile.push_back(level[k] / baseline[k] - 1);
        if (result.velocity_kms.empty()) result.velocity_kms = v;  // the first position's channels for all
        for (const double at : result.velocity_kms) p.profile.push_back(Interpolated(v, profile, at));
        result.positions.push_back(std::move(p));
    }
    if (result.positions.empty())
        throw AnalysisError("no dwell of the strip holds a whole spectrum: dwell longer than the spectrum interval");
    if (result.positions.size() > 1)
        result.step_deg = std::fabs(std::remainder(result.positions[1].l_deg - result.positions[0].l_deg, 360.0));
    return result;
}

std::optional<TerminalVelocity> TerminalVelocityOf(const StripResult& strip, const StripPosition& position) {
    std::vector<double> v, profile;
    for (std::size_t k = 0; k < position.profile.size(); ++k)
        if (std::isfinite(position.profile[k]))
            v.push_back(strip.velocity_kms[k]), profile.push_back(position.profile[k]);
    try {
        return FindTerminalVelocity(v, profile);
    } catch (const AnalysisError&) {
        return std::nullopt;
    }
}

}  // namespace corvane::analysis
