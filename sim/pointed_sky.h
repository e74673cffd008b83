// A sky that answers the dish's pointing: the antenna temperature seen through a Gaussian beam
// aimed where a rotator (read from the same rotctld the observing program commands) points, plus
// a pointing error of the dish's own that tests can recover. The Sun, the Moon and the
// catalogue's calibrators at their apparent places of date, and a smooth Galactic background.
// A test sky, not a model of the real one: the sources' fluxes are the planning library's, the
// background is a ridge along the Galactic plane.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "planning/visibility.h"
#include "pointing/position.h"

namespace corvane::measure {

struct PointedSkySettings {
    std::string rotatorHost = "127.0.0.1";
    std::uint16_t rotatorPort = 4533;
    Site site;
    double frequency_MHz = 1420.405751768;
    double dish_m = 3.0;
    double apertureEfficiency = 0.5;
    double hpbw_deg = 0;  // 0: 1.2 lambda/D, a tapered dish's
    double tsys_K = 100;  // the receiver and the cold sky: the level a rise is relative to
    // The dish's own pointing error: its beam looks at the reported azimuth plus azError and the
    // reported elevation plus elError, and collimation degrees across the elevation axis besides.
    double azError_deg = 0, elError_deg = 0, collimation_deg = 0;
    double pollEvery_s = 0.01;  // often enough that a slewing beam is where the samples say
    // Point sources of the test's own, at fixed places (ICRS): a pointing run can spread them over
    // the sky whatever the hour.
    struct TestSource {
        double ra_deg = 0, dec_deg = 0, flux_Jy = 0;
    };
    std::vector<TestSource> testSources;
};

class PointedSky {
public:
    // Connects to rotctld at once (throws PointingError when it cannot) and follows it.
    explicit PointedSky(PointedSkySettings settings);
    ~PointedSky();
    PointedSky(const PointedSky&) = delete;
    PointedSky& operator=(const PointedSky&) = delete;

    // The sky's antenna temperature in the beam over the system's, what the power rises by
    // (1 = doubles), at a moment of the steady clock: between the follower's readings of the
    // rotator, linear; the newest beyond them. Read by the streaming thread.
    double RiseAt(double steady_s) const;
    double Rise() const;  // the newest

    double Hpbw_deg() const { return hpbw_deg_; }
    // The beam's true direction for a position the rotator reports.
    pointing::Position BeamFor(const pointing::Position& reported) const;
    // The antenna temperature (K) of the test sky in a beam pointed at az/el at a UTC moment.
    double AntennaTemperature_K(const pointing::Position& beam, double utc_s) const;
    // Why the rotator could not be read, or empty.
    std::string Problem() const;
    // Where the beam truly looked at the newest reading of the rotator, and when (UTC, s since
    // 1970). Read by the test Galaxy's designer thread.
    struct BeamReading {
        pointing::Position beam;
        double utc_s = 0;
    };
    BeamReading LatestBeam() const;
    const Site& SiteOf() const { return settings_.site; }
    double Tsys_K() const { return settings_.tsys_K; }

private:
    void Follow();  // the follower thread: reads the rotator and computes the rise

    PointedSkySettings settings_;
    double hpbw_deg_ = 0;
    double effectiveArea_m2_ = 0;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::string problem_;                            // guarded by mutex_
    std::deque<std::pair<double, double>> history_;  // steady time and rise, the last seconds; by mutex_
    BeamReading latestBeam_;                         // guarded by mutex_
    std::thread follower_;
};

}  // namespace corvane::measure
