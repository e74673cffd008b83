/*
 * Works out the test Galaxy's hydrogen-line spectrum toward where the beam looks and keeps it
 * current on a background thread. GalacticSpectrumToward turns a Galactic place into ICRS and
 * splits the UTC moment into a whole Julian day and a day fraction for the LSRK correction. It
 * then wraps the brightness profile with that correction and Tsys. GalacticLine builds the first
 * spectrum on the constructing thread, then a designer thread polls LookNow and replaces latest_
 * when the beam has moved or a design is due. Latest and Problem copy out under mutex_.
 */
#include "sim/galactic_line.h"

#include <algorithm>
#include <chrono>
#include <cmath>

#include "planning/hydrogen_line.h"
#include "planning/lsr_frame.h"
#include "sim/pointed_sky.h"

namespace corvane::measure {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;
// Julian date at 1970-01-01 00:00 UTC, so adding whole days since the Unix epoch gives the day's
// JD.
constexpr double kUnixEpochJd = 2440587.5;

double UtcNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Great-circle distance between two Galactic places, degrees.
double Separation_deg(const pointing::Galactic& a, const pointing::Galactic& b) {
    const double c =
        std::sin(a.b_deg * kDegree) * std::sin(b.b_deg * kDegree) +
        std::cos(a.b_deg * kDegree) * std::cos(b.b_deg * kDegree) * std::cos((a.l_deg - b.l_deg) * kDegree);
    // Rounding can push c just past ±1 for equal or opposite places, where acos would give NaN;
    // the clamp keeps the result at 0 or 180.
    return std::acos(std::clamp(c, -1.0, 1.0)) / kDegree;
}

}  // namespace

GalacticSpectrum::GalacticSpectrum(HiProfile profile, double lsrkCorrection_kms, double tsys_K)
    : profile_(std::move(profile)), lsrk_kms_(lsrkCorrection_kms), tsys_K_(tsys_K) {}

double GalacticSpectrum::Rise(double skyFrequency_Hz) const {
    // E.g. a profile of 50 K at the resulting LSRK velocity with Tsys 100 K gives a rise of 0.5.
    return profile_.At(hi::RadioVelocity_kms(skyFrequency_Hz) + lsrk_kms_) / tsys_K_;
}

std::shared_ptr<const GalacticSpectrum> GalacticSpectrumToward(const GalacticLineSettings& settings,
                                                               const pointing::Galactic& place, double utc_s) {
    const pointing::Icrs toward = pointing::IcrsOf(place);
    // E.g. utc_s = 3.5 days gives days 3, JD 2440590.5 and day fraction 0.5.
    const double days = std::floor(utc_s / 86400);
    const hi::LsrCorrection c = hi::LsrkCorrection(toward.ra_deg, toward.dec_deg, settings.site, kUnixEpochJd + days,
                                                   (utc_s - days * 86400) / 86400);
    return std::make_shared<const GalacticSpectrum>(BrightnessProfile(settings.galaxy, place.l_deg, place.b_deg),
                                                    c.total_kms, settings.tsys_K);
}

GalacticLine::GalacticLine(GalacticLineSettings settings, const PointedSky& pointed)
    : settings_(std::move(settings)), pointed_(&pointed) {
    Start();
}

GalacticLine::GalacticLine(GalacticLineSettings settings, pointing::Galactic fixed)
    : settings_(std::move(settings)), fixed_(fixed) {
    Start();
}

GalacticLine::~GalacticLine() {
    stop_ = true;
    if (designer_.joinable()) designer_.join();
}

// The constructing thread: the first spectrum, then the designer.
void GalacticLine::Start() {
    // Built here, before the thread exists, so Latest already has a spectrum when the constructor
    // returns, and a failure throws out of the constructor rather than landing in problem_.
    const Look look = LookNow();
    latest_ = GalacticSpectrumToward(settings_, look.place, look.utc_s);
    designer_ = std::thread([this] { Design(); });
}

std::shared_ptr<const LineSpectrum> GalacticLine::Latest() const {
    std::lock_guard lock(mutex_);
    return latest_;
}

std::string GalacticLine::Problem() const {
    std::lock_guard lock(mutex_);
    return problem_;
}

// The designer thread (and the constructing one, for the first look).
GalacticLine::Look GalacticLine::LookNow() const {
    if (fixed_) return {*fixed_, {}, UtcNow()};
    const PointedSky::BeamReading reading = pointed_->LatestBeam();
    // Converted at the reading's own UTC moment, so place and time stay consistent.
    return {pointing::SkyAt(reading.beam, settings_.site, reading.utc_s).galactic, reading.beam, reading.utc_s};
}

void GalacticLine::Design() {
    using Clock = std::chrono::steady_clock;
    // Empty means never designed here, so the first look counts as moved.
    std::optional<pointing::Galactic> designedFor;
    auto designedAt = Clock::now();
    while (!stop_) {
        // Sleep first: Start has already made the spectrum for now.
        std::this_thread::sleep_for(std::chrono::duration<double>(settings_.lookEvery_s));
        try {
            const Look look = LookNow();
            // With the default hpbw 4.9 deg, a move over 0.49 deg triggers a new design.
            const bool moved = !designedFor || Separation_deg(*designedFor, look.place) > settings_.hpbw_deg / 10;
            const bool due = Clock::now() - designedAt >= std::chrono::duration<double>(settings_.designEvery_s);
            if (!moved && !due) continue;
            // Worked out before locking, so Latest waits only for the pointer swap.
            std::shared_ptr<const LineSpectrum> spectrum = GalacticSpectrumToward(settings_, look.place, look.utc_s);
            // Updated only on success, so a failed look is retried on the next pass.
            designedFor = look.place;
            designedAt = Clock::now();
            std::lock_guard lock(mutex_);
            latest_ = std::move(spectrum);
            problem_.clear();
        } catch (const Exception& e) {
            std::lock_guard lock(mutex_);
            // latest_ keeps the last good spectrum.
            problem_ = e.Message();
        }
    }
}

}  // namespace corvane::measure
