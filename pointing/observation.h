// An observation with a dish on an az/el rotator: a schedule of legs (a track of a source, or a
// cross scan through it in azimuth and in elevation) followed by a slow control loop on a
// thread of its own, which commands the rotator through rotctld and reads it back a few times a
// second. Each reading goes to a sink with the leg's mark, so that the recording says where the
// dish looked at every moment. Every target is checked against the limits before it is sent; a
// rotator that stops answering or does not come nearer its target is stopped, and the reason
// said. Nothing here waits for the receiver: the measurement runs beside it on its own threads.
#pragma once

#include <atomic>
#include <chrono>
#include <functional>
#include <limits>
#include <mutex>
#include <optional>
#include <string>
#include <thread>

#include "pointing/limits.h"
#include "pointing/pointing_model.h"
#include "pointing/position.h"
#include "pointing/where_to_point.h"

namespace corvane::pointing {

enum class ObservingMode { kTrack, kOnOff, kCrossScan, kMap, kStrip };

// The coordinates a map's rows run in: across the elevation axis (offsets in azimuth and
// elevation from the source as it moves), in right ascension at constant declination (SIN round
// the centre), or in Galactic longitude at constant latitude (CAR), as the FITS map says them.
enum class MapFrame { kAzEl, kEquatorial, kGalactic };

struct ObservationPlan {
    ObservingMode mode = ObservingMode::kTrack;
    SkyTarget target = Calibrator::CasA;
    std::string targetName = "Cas A";
    Site site;
    Refraction refraction = Refraction::None;
    // The dish's pointing model: every position on the sky is commanded through it, and every
    // reading of the rotator's axes is turned back into where the beam looks.
    PointingModel model;
    PointingLimits limits;
    // A cross scan's legs run this far either side of the source, on the sky.
    double scanHalfLength_deg = 10;
    // A map: a raster of rows in azimuth (across the elevation axis, on the sky), mapSize_deg
    // square round the source, the rows mapStep_deg apart in elevation, driven on the fly and in
    // turn each way.
    // In the equatorial and Galactic frames the rows run in longitude at constant latitude round
    // the source's place as the map begins, each row a few legs so that it follows the sky's curve;
    // mapHeight_deg 0 is one row: a strip (in the Galactic frame, along the plane for the line).
    double mapSize_deg = 10, mapStep_deg = 1;
    double mapHeight_deg = -1;  // below 0: as wide as mapSize_deg
    MapFrame mapFrame = MapFrame::kAzEl;
    // On/off: the source and a reference in turn, each tracked for dwell_s once reached; the
    // reference offAzimuth_deg away in azimuth on the sky at the source's elevation, or at
    // offTarget when one is given. A strip: Galactic longitudes from stripFrom_l_deg to
    // stripTo_l_deg, mapStep_deg apart, at the target's latitude, each tracked for dwell_s (for
    // the hydrogen line's spectra, which need the dish still).
    double dwell_s = 30;
    double stripFrom_l_deg = 0, stripTo_l_deg = 0;
    double offAzimuth_deg = 5;
    std::optional<SkyTarget> offTarget;
    double trackFor_s = std::numeric_limits<double>::infinity();
    double readEvery_s = 0.2;
    // A rotator that has come no nearer its target for this long is stuck (wind, ice, a cable).
    double stuckAfter_s = 10;
    double arrived_deg = 0.05;  // within this of a leg's end, on the sky, the leg is done
    bool parkAtEnd = false;
};

// One reading of the rotator: when, where it was sent, where it says it is, where the source was
// then, and what the dish was doing ("slew", "track", "on", "off", "az-scan", "el-scan", "map-row",
// "strip"). With a pointing
// model, commanded and reported are on the sky (where the beam was sent and where it looks); the
// rotator's axes differ from them by the model.
struct PointingReading {
    double utc_s = 0;
    Position commanded, reported, source;
    std::string mark;
    SkySeen beam;  // where the beam looked (reported) in ICRS and Galactic coordinates
};

class Observation {
public:
    using Sink = std::function<void(const PointingReading&)>;
    using Clock = std::function<double()>;  // UTC seconds since 1970

    // Checks the plan and the source's place now against the limits (throws PointingError,
    // naming the limit, before any command is sent) and connects to rotctld.
    Observation(ObservationPlan plan, std::string host, std::uint16_t port, Sink sink, Clock utcNow = {});
    ~Observation();  // stops the rotator and the loop if they still run
    Observation(const Observation&) = delete;
    Observation& operator=(const Observation&) = delete;

    void Start();
    // The rotator is stopped (S) and the loop ends within a reading.
    void RequestStop();
    void Wait();
    bool Ended() const { return ended_; }
    // Why it ended before its schedule was done; empty while it runs and when it ended as planned.
    std::string Message() const;
    // The rotator's range as its controller reports it, read at the start.
    const RotatorLimits& Rotator() const { return plan_.limits.rotator; }
    // Every limit a target is checked against: the rotator's with the user's and the Sun's.
    const PointingLimits& Limits() const { return plan_.limits; }

private:
    struct Leg {
        std::function<Position(double utc)> aim;  // where to point at a moment
        std::string mark;
        bool untilArrived = true;  // false: follows the aim until the plan's time is up
        bool fixedEnd = true;      // the aim taken once, as the leg begins; false: followed as it moves
        double for_s = std::numeric_limits<double>::infinity();  // a followed leg ends after this long
    };
    std::vector<Leg> Legs() const;                              // control thread
    std::vector<Leg> MapLegs() const;                           // control thread
    std::vector<Leg> OnOffLegs() const;                         // control thread
    std::vector<Leg> SkyMapLegs() const;                        // control thread
    std::vector<Leg> StripLegs() const;                         // control thread
    bool TimeUp(double utc) const;                              // any thread
    Position SourceAt(double utc) const;                        // any thread
    void Loop();                                                // control thread
    bool Follow(const Leg& leg, class RotctldClient& rotator);  // control thread; false: stop
    void Fail(const std::string& message);                      // control thread

    ObservationPlan plan_;
    std::string host_;
    std::uint16_t port_;
    Sink sink_;
    Clock now_;
    std::atomic<bool> stop_{false}, ended_{false};
    mutable std::mutex mutex_;
    std::string message_;  // guarded by mutex_
    double startUtc_ = 0;
    SkySeen centre_;  // a map's centre on the sky as it begins
    std::thread loop_;
};

// "track", "on/off", "cross scan", "map", "strip"
std::string ModeName(ObservingMode mode);
// "az/el", "RA/Dec", "l/b"
std::string FrameName(MapFrame frame);

}  // namespace corvane::pointing
