// The simulator's sky as the dish's pointing sees it, through Hamlib's dummy rotator: the Sun's
// response peaks where the rotator points at the Sun less the dish's own pointing error, at the
// beam the dish gives, and the sky follows the rotator as it moves.
#include "sim/pointed_sky.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cmath>
#include <thread>

#include "dummy_rotator.h"
#include "pointing/where_to_point.h"

namespace corvane::pointing {
namespace {

double UtcNow() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

// The reported position round the Sun where the sky is brightest: on a grid of 0.1 deg, then of
// 0.01 deg round the best of it.
Position Brightest(const measure::PointedSky& sky, Position sun, double utc) {
    Position best = sun;
    for (const double step : {0.1, 0.01}) {
        const Position centre = best;
        double most = -1;
        for (int i = -10; i <= 10; ++i)
            for (int j = -10; j <= 10; ++j) {
                const Position reported{centre.az_deg + i * step, centre.el_deg + j * step};
                const double t = sky.AntennaTemperature_K(sky.BeamFor(reported), utc);
                if (t > most) most = t, best = reported;
            }
    }
    return best;
}

TEST_F(DummyRotator, TheSunPeaksWhereTheDishsOwnErrorPutsIt) {
    measure::PointedSkySettings settings;
    settings.rotatorPort = port_;
    settings.site = {52.0, 5.0, 50.0};
    settings.azError_deg = 0.3;
    settings.elError_deg = -0.2;
    measure::PointedSky sky(settings);
    EXPECT_NEAR(sky.Hpbw_deg(), 4.837, 0.001);  // 1.2 lambda/D for 3 m at 21 cm
    const double utc = 1781000000;              // 2026-06-09, the Sun up at noon
    const Position sun = ApparentAzEl(Body::Sun, settings.site, utc);
    ASSERT_GT(sun.el_deg, 20);
    const Position peak = Brightest(sky, sun, utc);
    EXPECT_NEAR(peak.az_deg, sun.az_deg - 0.3, 0.011);
    EXPECT_NEAR(peak.el_deg, sun.el_deg + 0.2, 0.011);
    // Half the peak's rise one half-width off (the Sun's disk widens the beam by under 1 %).
    const double top = sky.AntennaTemperature_K(sky.BeamFor(peak), utc);
    const double half = sky.AntennaTemperature_K(sky.BeamFor({peak.az_deg, peak.el_deg + sky.Hpbw_deg() / 2}), utc);
    EXPECT_NEAR(half / top, 0.5, 0.01);
}

TEST_F(DummyRotator, TheSkyFollowsTheRotator) {
    measure::PointedSkySettings settings;
    settings.rotatorPort = port_;
    settings.site = {52.0, 5.0, 50.0};
    measure::PointedSky sky(settings);
    const Position away{20, 20};  // a few seconds' move from the dummy's 0, 0
    client_->SetPosition(away);
    WaitFor([&](Position p) { return At(p, away); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const double there = sky.Rise();
    const double expected = sky.AntennaTemperature_K(sky.BeamFor(away), UtcNow()) / settings.tsys_K;
    EXPECT_NEAR(there, expected, 1e-3);
    EXPECT_TRUE(sky.Problem().empty()) << sky.Problem();
}

}  // namespace
}  // namespace corvane::pointing
