// The test Galaxy's hydrogen line where the dish points, for the simulated receiver: the
// brightness profile toward the beam's direction (from the rotator through PointedSky, or a fixed
// Galactic place), moved from the LSR to the receiver's frame with the planning library's LSRK
// correction for the site and moment, and given as its spectral density over the system's noise:
// T_B / Tsys. The beam is taken as narrower than the Galaxy's structure (the profile at its
// centre, not diluted or averaged over it): a test-sky choice.
//
// A designer thread keeps the spectrum: it looks at the beam ten times a second and works out a
// new spectrum when the beam has moved a tenth of its width, or a second has passed (the LSRK
// correction changes with the Earth's turn, the sky with it). The streaming thread only copies
// the newest spectrum's pointer, under a lock held for no more than that.
#pragma once

#include <atomic>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "planning/visibility.h"
#include "pointing/where_to_point.h"
#include "sim/signal_generator.h"
#include "sim/test_galaxy.h"

namespace corvane::measure {

class PointedSky;

struct GalacticLineSettings {
    TestGalaxy galaxy;
    Site site;  // for the LSRK correction (and the beam's direction with a rotator)
    double tsys_K = 100;
    double hpbw_deg = 4.9;  // the beam moves a tenth of this before a new design
    double lookEvery_s = 0.1, designEvery_s = 1.0;
};

// The line toward one direction at one moment: T_B(v_LSRK) / Tsys at the sky frequency's
// radio velocity (topocentric) plus the LSRK correction.
class GalacticSpectrum : public LineSpectrum {
public:
    GalacticSpectrum(HiProfile profile, double lsrkCorrection_kms, double tsys_K);
    double Rise(double skyFrequency_Hz) const override;
    const HiProfile& Profile() const { return profile_; }
    double LsrkCorrection_kms() const { return lsrk_kms_; }

private:
    HiProfile profile_;
    double lsrk_kms_, tsys_K_;
};

// The spectrum toward a Galactic place seen from `site` at a UTC moment (s since 1970).
std::shared_ptr<const GalacticSpectrum> GalacticSpectrumToward(const GalacticLineSettings& settings,
                                                               const pointing::Galactic& place, double utc_s);

class GalacticLine {
public:
    // Toward where `pointed` says the beam looks (it must outlive this), or toward `fixed`. The
    // first spectrum is worked out at once: throws PointingError for a site ERFA cannot take.
    GalacticLine(GalacticLineSettings settings, const PointedSky& pointed);
    GalacticLine(GalacticLineSettings settings, pointing::Galactic fixed);
    ~GalacticLine();
    GalacticLine(const GalacticLine&) = delete;
    GalacticLine& operator=(const GalacticLine&) = delete;

    // The newest spectrum. Read by the streaming thread.
    std::shared_ptr<const LineSpectrum> Latest() const;
    // Why the last design failed, or empty (the spectrum before it stays).
    std::string Problem() const;

private:
    void Start();
    void Design();  // the designer thread: follows the beam and works out the spectra

    // Where the beam looks and when; the designer thread's.
    struct Look {
        pointing::Galactic place;
        pointing::Position beam;
        double utc_s = 0;
    };
    Look LookNow() const;

    GalacticLineSettings settings_;
    const PointedSky* pointed_ = nullptr;
    std::optional<pointing::Galactic> fixed_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::shared_ptr<const LineSpectrum> latest_;  // guarded by mutex_
    std::string problem_;                         // guarded by mutex_
    std::thread designer_;
};

}  // namespace corvane::measure
