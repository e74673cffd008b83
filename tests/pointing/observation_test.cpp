// An observation's control loop through the real protocol: Hamlib's dummy rotator tracking
// Cas A and scanning across it, a plan the limits refuse before any command, and a rotator that
// does not move (a fake rotctld that takes every command and stays where it is).
#include "pointing/observation.h"

#include <gtest/gtest.h>

#include <cmath>
#include <mutex>
#include <vector>

#include "dummy_rotator.h"
#include "fake_server.h"

namespace corvane::pointing {
namespace {

using namespace std::chrono_literals;

constexpr Site kSite{52.0, 5.0, 50.0};

struct Readings {
    std::mutex mutex;
    std::vector<PointingReading> all;
    Observation::Sink Sink() {
        return [this](const PointingReading& r) {
            std::lock_guard lock(mutex);
            all.push_back(r);
        };
    }
};

constexpr double kUtc = 1781000000;  // 2026-06-09 10:13 UTC

// The place on the sky at a position of the dummy near where it starts (0, 0), so that a test
// slews there in a second or two at the dummy's 6 deg/s.
Icrs Near(Position p) { return SkyAt(p, kSite, kUtc).icrs; }

// The dummy reports two decimals and moves 6 deg/s on each axis: each reading of a track is
// within its step of the command, a command moving on as the source does (0.01 deg at a time).
TEST_F(DummyRotator, TracksASourceWithEveryReadingOnTheCommand) {
    ObservationPlan plan;
    plan.target = Near({8, 12});
    plan.targetName = "a test source";
    plan.site = kSite;
    plan.limits.user.minEl_deg = 0;
    plan.trackFor_s = 40;  // of the clock below, which runs 0.6 s a reading: a few seconds here
    plan.readEvery_s = 0.1;
    plan.arrived_deg = 0.006;  // the slew ends on the source, as the dummy does
    Readings readings;
    double t = kUtc;
    Observation observation(plan, "127.0.0.1", port_, readings.Sink(), [&t] { return t += 0.2; });
    observation.Start();
    observation.Wait();
    EXPECT_EQ(observation.Message(), "");
    std::size_t tracked = 0;
    for (const PointingReading& r : readings.all) {
        if (r.mark != "track") continue;
        ++tracked;
        EXPECT_NEAR(std::remainder(r.reported.az_deg - r.commanded.az_deg, 360.0), 0, 0.02);
        EXPECT_NEAR(r.reported.el_deg - r.commanded.el_deg, 0, 0.02);
        EXPECT_NEAR(std::remainder(r.commanded.az_deg - r.source.az_deg, 360.0), 0, 0.02);
    }
    EXPECT_GT(tracked, 30u);
}

// A cross scan drives through the source in azimuth at its elevation, then in elevation, each
// leg from one end to the other and back, and says which leg each reading belongs to.
TEST_F(DummyRotator, ACrossScanDrivesThroughTheSourceInBothAxes) {
    ObservationPlan plan;
    plan.mode = ObservingMode::kCrossScan;
    plan.target = Near({6, 8});
    plan.site = kSite;
    plan.limits.user.minEl_deg = 0;
    plan.scanHalfLength_deg = 3;
    plan.readEvery_s = 0.1;
    plan.arrived_deg = 0.006;  // each leg begins where the last ended, as the dummy does
    const double utc = kUtc;
    const Position source = ApparentAzEl(plan.target, kSite, utc);
    Readings readings;
    Observation observation(plan, "127.0.0.1", port_, readings.Sink(), [utc] { return utc; });
    observation.Start();
    observation.Wait();
    ASSERT_EQ(observation.Message(), "");
    double azLow = 1e9, azHigh = -1e9, elLow = 1e9, elHigh = -1e9;
    for (const PointingReading& r : readings.all) {
        const double x = CrossElevation_deg(r.reported.az_deg - source.az_deg, source.el_deg);
        if (r.mark == "az-scan") {
            azLow = std::min(azLow, x), azHigh = std::max(azHigh, x);
            EXPECT_NEAR(r.reported.el_deg, source.el_deg, 0.006);
        }
        if (r.mark == "el-scan") {
            elLow = std::min(elLow, r.reported.el_deg - source.el_deg),
            elHigh = std::max(elHigh, r.reported.el_deg - source.el_deg);
            EXPECT_NEAR(std::remainder(r.reported.az_deg - source.az_deg, 360.0), 0, 0.006);
        }
    }
    EXPECT_LT(azLow, -2) << "the azimuth leg starts on the far side";
    EXPECT_NEAR(azHigh, 3, 0.06);
    EXPECT_LT(elLow, -2);
    EXPECT_NEAR(elHigh, 3, 0.06);
}

// On/off: the source and a reference 2 deg beside it in azimuth, in turn, each tracked for its
// dwell; the readings say which.
TEST_F(DummyRotator, OnOffAlternatesBetweenTheSourceAndTheReference) {
    ObservationPlan plan;
    plan.mode = ObservingMode::kOnOff;
    plan.target = Near({8, 12});
    plan.site = kSite;
    plan.limits.user.minEl_deg = 0;
    plan.dwell_s = 3;
    plan.offAzimuth_deg = 2;
    plan.trackFor_s = 60;  // of the clock below: the first slew takes about 12 of them
    plan.readEvery_s = 0.1;
    Readings readings;
    double t = kUtc;
    Observation observation(plan, "127.0.0.1", port_, readings.Sink(), [&t] { return t += 0.2; });
    observation.Start();
    observation.Wait();
    EXPECT_EQ(observation.Message(), "");
    std::string marks;
    for (const PointingReading& r : readings.all) {
        if (r.mark != "on" && r.mark != "off") continue;
        if (marks.empty() || marks.back() != r.mark[1]) marks += r.mark[1];  // 'n' or 'f'
        const double across = CrossElevation_deg(r.reported.az_deg - r.source.az_deg, r.source.el_deg);
        EXPECT_NEAR(across, r.mark == "on" ? 0 : 2, 0.03) << r.mark;
        EXPECT_NEAR(r.reported.el_deg, r.source.el_deg, 0.02) << r.mark;
    }
    EXPECT_EQ(marks.substr(0, 4), "nfnf") << "on and off in turn";
}

// With a pointing model the rotator's axes take the correction and the readings stay on the sky:
// the dummy ends at the corrected command, the readings where the source is.
TEST_F(DummyRotator, APointingModelMovesTheAxesNotTheSky) {
    ObservationPlan plan;
    plan.target = Near({8, 12});
    plan.site = kSite;
    plan.limits.user.minEl_deg = 0;
    plan.model.IA = 0.5;
    plan.model.IE = -0.3;
    plan.trackFor_s = 10;
    plan.readEvery_s = 0.1;
    plan.arrived_deg = 0.006;
    Readings readings;
    double t = kUtc;
    Observation observation(plan, "127.0.0.1", port_, readings.Sink(), [&t] { return t += 0.2; });
    observation.Start();
    observation.Wait();
    ASSERT_EQ(observation.Message(), "");
    ASSERT_FALSE(readings.all.empty());
    const PointingReading& last = readings.all.back();
    EXPECT_NEAR(std::remainder(last.reported.az_deg - last.source.az_deg, 360.0), 0, 0.02);
    EXPECT_NEAR(last.reported.el_deg - last.source.el_deg, 0, 0.02);
    const Position axes = client_->GetPosition(), expected = CorrectedCommand(plan.model, last.commanded);
    EXPECT_NEAR(axes.az_deg, expected.az_deg, 0.02);
    EXPECT_NEAR(axes.el_deg, expected.el_deg, 0.02);
    EXPECT_GT(axes.az_deg - last.source.az_deg, 0.45) << "the azimuth axis took the model's IA / cos el";
}

// Refused whole, naming the limit, before any command: an elevation leg that dips below the
// lowest elevation, and a source in the Sun's keep-out.
TEST_F(DummyRotator, APlanOutsideTheLimitsIsRefusedBeforeAnyCommand) {
    const double utc = kUtc;  // the Sun at about 50 deg
    struct Case {
        ObservingMode mode;
        SkyTarget target;
        double minEl;
        const char* why;
    } const cases[] = {
        {ObservingMode::kCrossScan, Icrs{0, 0}, 80, "below the lowest elevation"},
        {ObservingMode::kTrack, Body::Sun, 0, "of the Sun"},
    };
    for (const Case& c : cases) {
        ObservationPlan plan;
        plan.mode = c.mode;
        plan.target = c.target;
        plan.site = kSite;
        plan.limits.user.minEl_deg = c.minEl;
        Readings readings;
        try {
            Observation observation(plan, "127.0.0.1", port_, readings.Sink(), [utc] { return utc; });
            ADD_FAILURE() << "not refused: " << c.why;
        } catch (const PointingError& e) {
            EXPECT_NE(e.Message().find(c.why), std::string::npos) << e.Message();
        }
        EXPECT_TRUE(At(client_->GetPosition(), {0, 0})) << "the rotator was moved";
    }
}

// A rotator that takes every command and stays where it is: stopped (S) after the time given,
// with the reason.
TEST(Observation, AStuckRotatorIsStoppedAndSaysWhy) {
    std::mutex mutex;
    bool stopped = false;
    testing::FakeRotctld stuck([&](int, const std::string& line) -> testing::FakeAnswer {
        if (line == "p") return {"10.00\n20.00\n"};
        if (line == "\\dump_caps")
            return {
                "Min Azimuth:\t-180.00\nMax Azimuth:\t450.00\nMin Elevation:\t0.00\nMax Elevation:\t90.00\nRPRT 0\n"};
        if (line == "S") {
            std::lock_guard lock(mutex);
            stopped = true;
        }
        return {"RPRT 0\n"};
    });
    ObservationPlan plan;
    plan.site = kSite;
    plan.limits.user.minEl_deg = 0;
    plan.stuckAfter_s = 1;
    plan.readEvery_s = 0.1;
    double t = kUtc;
    Readings readings;
    Observation observation(plan, "127.0.0.1", stuck.Port(), readings.Sink(), [&t] { return t += 0.1; });
    observation.Start();
    observation.Wait();
    EXPECT_NE(observation.Message().find("no nearer"), std::string::npos) << observation.Message();
    std::lock_guard lock(mutex);
    EXPECT_TRUE(stopped);
}

// A rotator that takes the plan and then stops answering (every question after the first few
// readings hung up on): the observation ends with the reason, not a hang. And Stop stops it (S).
TEST(Observation, ASilentRotatorEndsItAndStopSendsS) {
    std::mutex mutex;
    int readings = 0;
    bool stopped = false;
    const auto answer = [&](bool silentAfterFive) {
        return [&, silentAfterFive](int, const std::string& line) -> testing::FakeAnswer {
            std::lock_guard lock(mutex);
            if (line == "\\dump_caps")
                return {
                    "Min Azimuth:\t-180.00\nMax Azimuth:\t450.00\nMin Elevation:\t0.00\nMax Elevation:\t90.00\n"
                    "RPRT 0\n"};
            if (line == "p") {
                if (silentAfterFive && ++readings > 5) return {"", {}, true};
                return {"10.00\n20.00\n"};
            }
            if (line == "S") stopped = true;
            return {"RPRT 0\n"};
        };
    };
    ObservationPlan plan;
    plan.site = kSite;
    plan.limits.user.minEl_deg = 0;
    plan.stuckAfter_s = 1;
    plan.readEvery_s = 0.05;
    {
        testing::FakeRotctld silent(answer(true));
        double t = kUtc;
        Readings got;
        Observation observation(plan, "127.0.0.1", silent.Port(), got.Sink(), [&t] { return t += 0.05; });
        observation.Start();
        observation.Wait();
        EXPECT_NE(observation.Message().find("stopped answering"), std::string::npos) << observation.Message();
    }
    {
        testing::FakeRotctld answering(answer(false));
        plan.trackFor_s = 1e9;
        Readings got;
        Observation observation(plan, "127.0.0.1", answering.Port(), got.Sink());
        observation.Start();
        std::this_thread::sleep_for(300ms);
        EXPECT_FALSE(observation.Ended());
        observation.RequestStop();
        observation.Wait();
        std::lock_guard lock(mutex);
        EXPECT_TRUE(stopped) << "Stop did not stop the rotator";
    }
}

}  // namespace
}  // namespace corvane::pointing
