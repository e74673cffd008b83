#include "pointing/observation.h"

#include <chrono>
#include <cmath>
#include <cstdio>

#include "pointing/rotctld_client.h"
#include "pointing/sky_projection.h"

namespace corvane::pointing {

namespace {

constexpr double kDegree = 3.14159265358979323846 / 180;

double SystemUtc() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// Distance on the sky between two horizon positions, degrees.
double Separation_deg(const Position& a, const Position& b) {
    const double c =
        std::sin(a.el_deg * kDegree) * std::sin(b.el_deg * kDegree) +
        std::cos(a.el_deg * kDegree) * std::cos(b.el_deg * kDegree) * std::cos((a.az_deg - b.az_deg) * kDegree);
    return std::acos(std::max(-1.0, std::min(1.0, c))) / kDegree;
}

std::string PositionText(const Position& p) {
    char text[64];
    std::snprintf(text, sizeof text, "az %.2f°, el %.2f°", p.az_deg, p.el_deg);
    return text;
}

// An azimuth in 0..360.
double Wrapped(double az_deg) {
    const double a = std::fmod(az_deg, 360.0);
    return a < 0 ? a + 360 : a;
}

// Of the turns of an azimuth the rotator's range holds (an overlap past north holds two), the
// one nearest where it is now: the shortest slew.
double NearestTurn(double az_deg, double now_deg, const RotatorLimits& range) {
    double best = az_deg;
    for (const double turn : {az_deg - 360, az_deg, az_deg + 360})
        if (turn >= range.minAz_deg && turn <= range.maxAz_deg &&
            (std::fabs(turn - now_deg) < std::fabs(best - now_deg) || best < range.minAz_deg || best > range.maxAz_deg))
            best = turn;
    return best;
}

}  // namespace

std::string ModeName(ObservingMode mode) {
    switch (mode) {
        case ObservingMode::kTrack: return "track";
        case ObservingMode::kOnOff: return "on/off";
        case ObservingMode::kCrossScan: return "cross scan";
        case ObservingMode::kMap: return "map";
        case ObservingMode::kStrip: return "strip";
    }
    return "";
}

std::string FrameName(MapFrame frame) {
    switch (frame) {
        case MapFrame::kAzEl: return "az/el";
        case MapFrame::kEquatorial: return "RA/Dec";
        case MapFrame::kGalactic: return "l/b";
    }
    return "";
}

Observation::Observation(ObservationPlan plan, std::string host, std::uint16_t port, Sink sink, Clock utcNow)
    : plan_(std::move(plan)), host_(std::move(host)), port_(port), sink_(std::move(sink)), now_(std::move(utcNow)) {
    if (!now_) now_ = SystemUtc;
    if (!(plan_.scanHalfLength_deg > 0 && plan_.scanHalfLength_deg <= 45))
        throw PointingError("a cross scan's half-length must be more than 0 and at most 45 deg");
    if (plan_.mapHeight_deg < 0) plan_.mapHeight_deg = plan_.mapSize_deg;
    const bool strip = plan_.mapHeight_deg == 0 && plan_.mapFrame != MapFrame::kAzEl;
    if (plan_.mode == ObservingMode::kMap &&
        !(plan_.mapSize_deg > 0 && plan_.mapSize_deg <= (strip ? 180 : 60) && plan_.mapHeight_deg <= 60 &&
          (strip || plan_.mapHeight_deg > 0) && plan_.mapStep_deg > 0 &&
          plan_.mapHeight_deg / plan_.mapStep_deg <= 1000))
        throw PointingError(
            "a map is more than 0 and at most 60 deg wide and high, with at most 1000 rows (a strip along "
            "a row of RA/Dec or l/b at most 180 deg long)");
    if (plan_.mode == ObservingMode::kOnOff &&
        !(plan_.dwell_s >= 1 && plan_.dwell_s <= 3600 &&
          (plan_.offTarget || (std::fabs(plan_.offAzimuth_deg) >= 0.1 && std::fabs(plan_.offAzimuth_deg) <= 90))))
        throw PointingError("on/off dwells 1 s to an hour on each, the reference 0.1 to 90 deg from the source");
    if (plan_.mode == ObservingMode::kStrip &&
        !(plan_.dwell_s >= 1 && plan_.dwell_s <= 3600 && plan_.mapStep_deg > 0 &&
          std::fabs(plan_.stripTo_l_deg - plan_.stripFrom_l_deg) <= 360 &&
          std::fabs(plan_.stripTo_l_deg - plan_.stripFrom_l_deg) / plan_.mapStep_deg <= 1000 &&
          std::holds_alternative<Galactic>(plan_.target)))
        throw PointingError(
            "a strip runs along Galactic longitude from a Galactic place, at most 1000 steps, dwelling 1 s to an "
            "hour on each");
    if (!(plan_.readEvery_s >= 0.05 && plan_.readEvery_s <= 10))
        throw PointingError("the rotator is read every 0.05 to 10 s");
    RotctldClient rotator(host_, port_);
    plan_.limits.rotator = rotator.Limits();
    startUtc_ = now_();
    centre_ = SkyAt(SourceAt(startUtc_), plan_.site, startUtc_, plan_.refraction);
    // Every leg's ends are checked now, before the first command: a scan that cannot be made is
    // refused whole, not stopped half-way.
    const Position sun = ApparentAzEl(Body::Sun, plan_.site, startUtc_);
    for (const Leg& leg : Legs()) {
        const Position to = leg.aim(startUtc_);
        if (const auto why = plan_.limits.Check(to, sun))
            throw PointingError(plan_.targetName + ": the " + leg.mark + " to " + PositionText(to) +
                                " is refused: " + *why);
    }
}

Observation::~Observation() {
    RequestStop();
    Wait();
}

Position Observation::SourceAt(double utc) const {
    return ApparentAzEl(plan_.target, plan_.site, utc, plan_.refraction);
}

// A track follows the source; a cross scan slews to one end of each leg, then drives through the
// source to the other and back: in azimuth at the source's elevation (its length on the sky
// divided by cos el), then in elevation. Each leg's ends are fixed when it begins.
std::vector<Observation::Leg> Observation::Legs() const {
    if (plan_.mode == ObservingMode::kTrack) {
        const auto source = [this](double t) { return SourceAt(t); };
        return {{source, "slew", true, false}, {source, "track", false, false}};
    }
    if (plan_.mode == ObservingMode::kMap) return plan_.mapFrame == MapFrame::kAzEl ? MapLegs() : SkyMapLegs();
    if (plan_.mode == ObservingMode::kOnOff) return OnOffLegs();
    if (plan_.mode == ObservingMode::kStrip) return StripLegs();
    const double half = plan_.scanHalfLength_deg;
    const auto azEnd = [this, half](double sign) {
        return [this, half, sign](double t) {
            const Position s = SourceAt(t);
            return Position{Wrapped(s.az_deg + sign * half / std::max(std::cos(s.el_deg * kDegree), 0.05)), s.el_deg};
        };
    };
    const auto elEnd = [this, half](double sign) {
        return [this, half, sign](double t) {
            const Position s = SourceAt(t);
            return Position{s.az_deg, s.el_deg + sign * half};
        };
    };
    // Each leg driven there and back: a lag between the rotator's readings and the power (a
    // receiver's buffers) shifts the peak one way going and the other way coming back, and the
    // fit of both together cancels it.
    return {{azEnd(-1), "slew"}, {azEnd(+1), "az-scan"}, {azEnd(-1), "az-scan"},
            {elEnd(-1), "slew"}, {elEnd(+1), "el-scan"}, {elEnd(-1), "el-scan"}};
}

// The raster's rows, each a slew to its start and a drive to its end, every other row the other
// way; its offsets are from the source where it is as each leg begins.
std::vector<Observation::Leg> Observation::MapLegs() const {
    std::vector<Leg> legs;
    const double half = plan_.mapSize_deg / 2;
    const int rows = static_cast<int>(std::floor(plan_.mapHeight_deg / plan_.mapStep_deg + 1e-9)) + 1;
    for (int k = 0; k < rows; ++k) {
        const double y = -plan_.mapHeight_deg / 2 + k * plan_.mapStep_deg;
        const double side = k % 2 == 0 ? -1 : 1;
        const auto end = [this, half, y](double sign) {
            return [this, half, y, sign](double t) {
                const Position s = SourceAt(t);
                const double el = s.el_deg + y;
                return Position{Wrapped(s.az_deg + sign * half / std::max(std::cos(el * kDegree), 0.05)), el};
            };
        };
        legs.push_back({end(side), "slew"});
        legs.push_back({end(-side), "map-row"});
    }
    return legs;
}

// A map's rows in right ascension or Galactic longitude at constant latitude round the centre,
// every other row the other way, each cut into legs of at most two degrees so that the dish
// follows the row's curve across the horizon's coordinates; every leg's end is the sky's place
// of date as the leg begins.
std::vector<Observation::Leg> Observation::SkyMapLegs() const {
    constexpr double kLongestLeg_deg = 2;
    const bool equatorial = plan_.mapFrame == MapFrame::kEquatorial;
    const SphericalPlace centre = equatorial ? SphericalPlace{centre_.icrs.ra_deg, centre_.icrs.dec_deg}
                                             : SphericalPlace{centre_.galactic.l_deg, centre_.galactic.b_deg};
    const auto at = [this, equatorial, centre](double x, double y) {
        return [this, equatorial, centre, x, y](double t) {
            if (equatorial) {
                const SphericalPlace p = SinPlace({x, y}, centre);
                return ApparentAzEl(Icrs{p.lon_deg, p.lat_deg}, plan_.site, t, plan_.refraction);
            }
            const SphericalPlace p = CarPlace({x, y}, centre);
            return ApparentAzEl(Galactic{p.lon_deg, p.lat_deg}, plan_.site, t, plan_.refraction);
        };
    };
    std::vector<Leg> legs;
    const double half = plan_.mapSize_deg / 2;
    const int rows = static_cast<int>(std::floor(plan_.mapHeight_deg / plan_.mapStep_deg + 1e-9)) + 1;
    const int pieces = std::max(1, static_cast<int>(std::ceil(plan_.mapSize_deg / kLongestLeg_deg)));
    for (int k = 0; k < rows; ++k) {
        const double y = -plan_.mapHeight_deg / 2 + k * plan_.mapStep_deg;
        const double side = k % 2 == 0 ? -1 : 1;
        legs.push_back({at(side * half, y), "slew"});
        for (int i = 1; i <= pieces; ++i)
            legs.push_back({at(side * half - side * plan_.mapSize_deg * i / pieces, y), "map-row"});
    }
    return legs;
}

// A strip: each longitude reached, then tracked for the dwell.
std::vector<Observation::Leg> Observation::StripLegs() const {
    std::vector<Leg> legs;
    const double b = std::get<Galactic>(plan_.target).b_deg;
    const double span = plan_.stripTo_l_deg - plan_.stripFrom_l_deg;
    const int steps = static_cast<int>(std::floor(std::fabs(span) / plan_.mapStep_deg + 1e-9));
    for (int k = 0; k <= steps; ++k) {
        const double l = plan_.stripFrom_l_deg + std::copysign(k * plan_.mapStep_deg, span);
        const auto at = [this, l, b](double t) {
            return ApparentAzEl(Galactic{std::fmod(std::fmod(l, 360.0) + 360, 360.0), b}, plan_.site, t,
                                plan_.refraction);
        };
        legs.push_back({at, "slew", true, false});
        legs.push_back({at, "strip", false, false, plan_.dwell_s});
    }
    return legs;
}

// One cycle of on/off: reach the source and track it for the dwell, then the reference. The
// loop repeats the cycle until the plan's time is up.
std::vector<Observation::Leg> Observation::OnOffLegs() const {
    const auto on = [this](double t) { return SourceAt(t); };
    const auto off = [this](double t) {
        if (plan_.offTarget) return ApparentAzEl(*plan_.offTarget, plan_.site, t, plan_.refraction);
        const Position s = SourceAt(t);
        return Position{Wrapped(s.az_deg + plan_.offAzimuth_deg / std::max(std::cos(s.el_deg * kDegree), 0.05)),
                        s.el_deg};
    };
    return {{on, "slew", true, false},
            {on, "on", false, false, plan_.dwell_s},
            {off, "slew", true, false},
            {off, "off", false, false, plan_.dwell_s}};
}

bool Observation::TimeUp(double utc) const { return utc - startUtc_ >= plan_.trackFor_s; }

void Observation::Start() {
    loop_ = std::thread([this] { Loop(); });
}

void Observation::RequestStop() { stop_ = true; }

void Observation::Wait() {
    if (loop_.joinable()) loop_.join();
}

std::string Observation::Message() const {
    std::lock_guard lock(mutex_);
    return message_;
}

void Observation::Fail(const std::string& message) {
    std::lock_guard lock(mutex_);
    if (message_.empty()) message_ = message;
}

void Observation::Loop() {
    try {
        RotctldClient rotator(host_, port_);
        bool done = true;
        const bool repeats = plan_.mode == ObservingMode::kOnOff;
        do {
            for (const Leg& leg : Legs()) {
                done = Follow(leg, rotator);
                if (!done || (repeats && TimeUp(now_()))) break;
            }
        } while (repeats && done && !stop_ && !TimeUp(now_()));
        try {
            if (!done || stop_) rotator.Stop();
            if (done && plan_.parkAtEnd) rotator.Park();
        } catch (const PointingError& e) {
            Fail(e.Message());
        }
    } catch (const PointingError& e) {
        Fail(e.Message());
    }
    ended_ = true;
}

// Commands the leg's aim and reads the rotator until it has arrived (or, for a track, until the
// plan's time is up), each reading to the sink. A target outside the limits, a rotator silent or
// stuck for stuckAfter_s, or a stop request ends the leg and the observation.
bool Observation::Follow(const Leg& leg, RotctldClient& rotator) {
    const double legStart = now_();
    const Position fixedEnd = leg.aim(legStart);
    Position commanded, commandedAxes, last = rotator.GetPosition();  // commanded on the sky, the rest on the axes
    bool sent = false;
    double closest = INFINITY, closestAt = legStart, answeredAt = legStart;
    while (!stop_) {
        const double t = now_();
        if (!leg.untilArrived && (TimeUp(t) || t - legStart >= leg.for_s)) return true;
        const Position aim = leg.fixedEnd ? fixedEnd : leg.aim(t);
        if (!sent || Separation_deg(aim, commanded) >= 0.01) {  // a track moves on; a leg's end is sent once
            const Position sun = ApparentAzEl(Body::Sun, plan_.site, t);
            if (const auto why = plan_.limits.Check(aim, sun)) {
                Fail(plan_.targetName + ": stopped at the limits, " + *why);
                return false;
            }
            commanded = aim;
            const Position axes = CorrectedCommand(plan_.model, aim);
            commandedAxes = {NearestTurn(axes.az_deg, last.az_deg, plan_.limits.rotator), axes.el_deg};
            rotator.SetPosition(commandedAxes);
            sent = true;
        }
        Position reported;
        double readAt = t;  // the middle of the question and its answer: when the position held
        try {
            const double asked = now_();
            reported = rotator.GetPosition();
            readAt = (asked + now_()) / 2;
            answeredAt = t;
        } catch (const PointingError& e) {
            if (t - answeredAt > plan_.stuckAfter_s) {
                Fail("the rotator stopped answering: " + e.Message());
                return false;
            }
            std::this_thread::sleep_for(std::chrono::duration<double>(plan_.readEvery_s));
            continue;
        }
        last = reported;
        const Position beam = BeamFromAxes(plan_.model, reported);
        sink_({readAt, commanded, beam, SourceAt(readAt), leg.mark, SkyAt(beam, plan_.site, readAt, plan_.refraction)});
        if (leg.untilArrived && Separation_deg(beam, aim) <= plan_.arrived_deg) return true;
        // Progress is counted along the rotator's own axes: a slew the long way round an
        // overlap goes away from its target on the sky before it comes nearer.
        const double distance = std::max(std::fabs(commandedAxes.az_deg - reported.az_deg),
                                         std::fabs(commandedAxes.el_deg - reported.el_deg));
        if (distance < closest - 0.05) {
            closest = distance;
            closestAt = t;
        } else if (leg.untilArrived && t - closestAt > plan_.stuckAfter_s) {
            Fail("the rotator has come no nearer " + PositionText(aim) + " for " +
                 std::to_string(int(plan_.stuckAfter_s)) + " s (at " + PositionText(reported) +
                 "): stuck, wind or a cable; it is stopped");
            return false;
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(plan_.readEvery_s));
    }
    return false;
}

}  // namespace corvane::pointing
