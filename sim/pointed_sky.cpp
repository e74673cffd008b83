/*
 * Computes the test sky's antenna temperature in a Gaussian beam aimed where a rotctld rotator
 * reports, and keeps a short history of it for the streaming thread. The constructor derives the
 * beam width and effective area, reads the rotator once so a wrong address fails at once, seeds
 * history_ and latestBeam_, then starts the follower thread. Follow polls the rotator, shifts the
 * reading by the pointing errors in BeamFor, sums the sources and Galactic ridge in
 * AntennaTemperature_K, and appends the rise under mutex_. RiseAt interpolates that history by
 * steady-clock time; LatestBeam serves the newest beam with its UTC moment.
 */
#include "sim/pointed_sky.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>

#include "planning/sources.h"
#include "pointing/rotctld_client.h"
#include "pointing/where_to_point.h"

namespace corvane::measure {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
constexpr double kLightSpeed = 299792458.0;
// A uniform disk's second moment equals a Gaussian's of FWHM sqrt(8 ln 2)/4 of its diameter.
constexpr double kDiskToGaussian = 0.5887;

double SteadyNow() {
    using namespace std::chrono;
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

double UtcNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Great-circle distance between two horizon positions, degrees.
double Separation_deg(const pointing::Position& a, const pointing::Position& b) {
    const double c =
        std::sin(a.el_deg * kDegree) * std::sin(b.el_deg * kDegree) +
        std::cos(a.el_deg * kDegree) * std::cos(b.el_deg * kDegree) * std::cos((a.az_deg - b.az_deg) * kDegree);
    return std::acos(std::clamp(c, -1.0, 1.0)) / kDegree;
}

struct SkySource {
    pointing::SkyTarget target;
    double flux_Jy;
    double diskDiameter_deg;  // 0: a point
};

}  // namespace

PointedSky::PointedSky(PointedSkySettings settings) : settings_(std::move(settings)) {
    const double wavelength_m = kLightSpeed / (settings_.frequency_MHz * 1e6);
    // E.g. at 1420.4 MHz lambda is about 0.211 m, so a 3 m dish gives 1.2 × 0.211 / 3 rad, about
    // 4.84 deg.
    hpbw_deg_ = settings_.hpbw_deg > 0 ? settings_.hpbw_deg : 1.2 * wavelength_m / settings_.dish_m / kDegree;
    // Efficiency times the geometric area: 0.5 × pi × 3² / 4 is about 3.53 m² for the defaults.
    effectiveArea_m2_ = settings_.apertureEfficiency * 3.14159265358979323846 * settings_.dish_m * settings_.dish_m / 4;
    // Connect now, so that a wrong address is said at the start.
    pointing::RotctldClient probe(settings_.rotatorHost, settings_.rotatorPort);
    latestBeam_ = {BeamFor(probe.GetPosition()), UtcNow()};
    const double rise = AntennaTemperature_K(latestBeam_.beam, latestBeam_.utc_s) / settings_.tsys_K;
    history_.emplace_back(SteadyNow(), rise);
    // Started last, once history_ holds an entry, so Rise and RiseAt always find one.
    follower_ = std::thread([this] { Follow(); });
}

PointedSky::~PointedSky() {
    stop_ = true;
    if (follower_.joinable()) follower_.join();
}

pointing::Position PointedSky::BeamFor(const pointing::Position& reported) const {
    const double el = reported.el_deg + settings_.elError_deg;
    // Collimation shifts azimuth by 1/cos(el): 0.1 deg at el 60 becomes 0.2 deg. The floor caps
    // this at 1000 times near the zenith.
    const double cosEl = std::max(std::cos(el * kDegree), 1e-3);
    return {reported.az_deg + settings_.azError_deg + settings_.collimation_deg / cosEl, el};
}

double PointedSky::AntennaTemperature_K(const pointing::Position& beam, double utc_s) const {
    const double f = settings_.frequency_MHz;
    std::vector<SkySource> sources = {
        {Body::Sun, SunFlux_Jy(kQuietSunF107, f), kSunRadioDiameter_deg},
        {Body::Moon, DiskFlux_Jy(MoonBrightness_K(f), kMoonMeanDiameter_deg, f), kMoonMeanDiameter_deg},
        {Calibrator::CasA, CalibratorFlux(Calibrator::CasA, FluxScale::PerleyButler2017, f), 0},
        {Calibrator::CygA, CalibratorFlux(Calibrator::CygA, FluxScale::PerleyButler2017, f), 0},
        {Calibrator::TauA, CalibratorFlux(Calibrator::TauA, FluxScale::PerleyButler2017, f), 0},
        {Calibrator::VirA, CalibratorFlux(Calibrator::VirA, FluxScale::PerleyButler2017, f), 0},
    };
    for (const PointedSkySettings::TestSource& s : settings_.testSources)
        sources.push_back({pointing::Icrs{s.ra_deg, s.dec_deg}, s.flux_Jy, 0});
    double t = 0;
    for (const SkySource& s : sources) {
        const pointing::Position at = pointing::ApparentAzEl(s.target, settings_.site, utc_s);
        // A disk's equivalent Gaussian adds to the beam in quadrature, so the Sun and Moon give a
        // broader, lower response than a point.
        const double size = kDiskToGaussian * s.diskDiameter_deg;
        const double width2 = hpbw_deg_ * hpbw_deg_ + size * size;
        const double d = Separation_deg(beam, at);
        // Beyond five widths the Gaussian factor is exp(-100 ln 2), about 2^-100, so the source is
        // skipped.
        if (d > 5 * std::sqrt(width2)) continue;
        const double peak = ::corvane::AntennaTemperature(
            s.flux_Jy, effectiveArea_m2_, s.diskDiameter_deg > 0 ? DiskDilution(s.diskDiameter_deg, hpbw_deg_) : 1);
        // At d equal to half of sqrt(width2) the factor is 0.5.
        t += peak * std::exp(-4 * std::log(2.0) * d * d / width2);
    }
    // The Galactic ridge: a few kelvin along the plane, most toward the centre.
    if (beam.el_deg > -5) {
        const pointing::SkySeen seen = pointing::SkyAt(beam, settings_.site, utc_s);
        const double b = seen.galactic.b_deg, l = seen.galactic.l_deg * kDegree;
        // 8 K at l = 0, b = 0, falling to 8/e K at |b| = 5 deg and to zero toward l = 180.
        t += 8 * std::exp(-(b / 5) * (b / 5)) * (1 + std::cos(l)) / 2;
    }
    return t;
}

double PointedSky::RiseAt(double steady_s) const {
    std::lock_guard lock(mutex_);
    // The first entry at or after steady_s, given history_ is in time order as Follow appends it.
    const auto after = std::lower_bound(history_.begin(), history_.end(), steady_s,
                                        [](const std::pair<double, double>& h, double t) { return h.first < t; });
    // Outside the history, the nearest end's rise is held rather than extrapolated.
    if (after == history_.end()) return history_.back().second;
    if (after == history_.begin()) return after->second;
    const auto& [t0, r0] = *(after - 1);
    const auto& [t1, r1] = *after;
    // t0 < steady_s ≤ t1 here, so t1 > t0; e.g. (0, 0.1) and (0.01, 0.3) give 0.2 at 0.005.
    return r0 + (r1 - r0) * (steady_s - t0) / (t1 - t0);
}

double PointedSky::Rise() const {
    std::lock_guard lock(mutex_);
    return history_.back().second;
}

PointedSky::BeamReading PointedSky::LatestBeam() const {
    std::lock_guard lock(mutex_);
    return latestBeam_;
}

std::string PointedSky::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

void PointedSky::Follow() {
    std::optional<pointing::RotctldClient> rotator;
    while (!stop_) {
        try {
            // Reconnects after a failure cleared the client.
            if (!rotator) rotator.emplace(settings_.rotatorHost, settings_.rotatorPort);
            const pointing::Position reported = rotator->GetPosition();
            const double at = SteadyNow(), utc = UtcNow();
            const pointing::Position beam = BeamFor(reported);
            const double rise = AntennaTemperature_K(beam, utc) / settings_.tsys_K;
            std::lock_guard lock(mutex_);
            problem_.clear();
            latestBeam_ = {beam, utc};
            history_.emplace_back(at, rise);
            while (history_.size() > 2 && history_.front().first < at - 10) history_.pop_front();
        } catch (const Exception& e) {
            rotator.reset();  // the sky stays as it was last seen until the rotator answers again
            std::lock_guard lock(mutex_);
            problem_ = e.Message();
        }
        // Also paces reconnect attempts after a failure.
        std::this_thread::sleep_for(std::chrono::duration<double>(settings_.pollEvery_s));
    }
}

}  // namespace corvane::measure
