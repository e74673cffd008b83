// The terminal velocity read off a hydrogen profile: the blurred edge of velocity crowding fitted,
// not the half-peak point, which lies 0.7 sigma beyond it.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "analysis/terminal_velocity.h"
#include "sim/test_galaxy.h"

namespace corvane::analysis {
namespace {

// E(x): the singular edge 1/sqrt(-x) for x < 0 blurred by a unit Gaussian; far below the edge
// the blur no longer matters, and its peak and half point lie where the header says.
TEST(TerminalVelocity, BlurredEdgeShape) {
    EXPECT_NEAR(BlurredEdge(-25), 1 / std::sqrt(25.0), 0.002);
    EXPECT_NEAR(BlurredEdge(6), 0, 1e-6);
    double peak = 0, at = 0;
    for (double x = -3; x < 1; x += 0.001)
        if (BlurredEdge(x) > peak) peak = BlurredEdge(x), at = x;
    EXPECT_NEAR(at, -0.76, 0.01);
    EXPECT_NEAR(BlurredEdge(0.70) / peak, 0.5, 0.01);
}

struct EdgeCase {
    double vt_kms, sigma_kms, amplitude, noise, step_kms;
};

TEST(TerminalVelocity, FitsTheEdgeNotTheHalfPoint) {
    const EdgeCase cases[] = {{110, 4, 0.3, 0.003, 0.211}, {50, 2, 1.0, 0.02, 0.5}, {-20, 6, 0.1, 0.0005, 1.0}};
    std::mt19937 random(7);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.vt_kms);
        std::normal_distribution<double> noise(0, c.noise);
        std::vector<double> v, p;
        // Falling velocities, as a spectrum rising in frequency gives them.
        for (double x = c.vt_kms + 60; x > c.vt_kms - 60; x -= c.step_kms) {
            v.push_back(x);
            p.push_back(c.amplitude * BlurredEdge((x - c.vt_kms) / c.sigma_kms) + noise(random));
        }
        const TerminalVelocity t = FindTerminalVelocity(v, p);
        EXPECT_NEAR(t.velocity_kms, c.vt_kms, std::max(c.step_kms, 0.05 * c.sigma_kms));
        EXPECT_NEAR(t.dispersion_kms, c.sigma_kms, 0.1 * c.sigma_kms);
        EXPECT_NEAR(t.halfPeak_kms, c.vt_kms + 0.70 * c.sigma_kms, c.step_kms + 0.1 * c.sigma_kms);
    }
}

// The simulator's test Galaxy at l = 30 deg: the whole line of sight's gas, not only the
// tangent point's, and its edge at V0 (1 - sin 30 deg) = 110 km/s.
TEST(TerminalVelocity, OfTheTestGalaxy) {
    const measure::TestGalaxy g;
    for (const auto& [l, expected] : {std::pair{30.0, 110.0}, {60.0, 29.4744}}) {
        SCOPED_TRACE(l);
        const measure::HiProfile profile = measure::BrightnessProfile(g, l, 0);
        std::vector<double> v, p;
        for (double x = -100; x < 200; x += 0.2) {
            v.push_back(x);
            p.push_back(profile.At(x) / 100 + 1e-4 * std::sin(x * 37.0));  // a little scatter to count
        }
        const TerminalVelocity t = FindTerminalVelocity(v, p);
        EXPECT_NEAR(t.velocity_kms, expected, 0.15);
        EXPECT_NEAR(t.dispersion_kms, g.dispersion_kms, 0.5);
    }
}

TEST(TerminalVelocity, NoEdgeIsAnError) {
    std::vector<double> v, flat, rising;
    for (int i = 0; i < 100; ++i) {
        v.push_back(i);
        flat.push_back(1e-3 * std::sin(i * 1.7));
        rising.push_back(i);  // emission running off the profile's end
    }
    EXPECT_THROW(FindTerminalVelocity(v, flat), FitError);
    EXPECT_THROW(FindTerminalVelocity(v, rising), FitError);
    EXPECT_THROW(FindTerminalVelocity({1, 2, 3}, {0, 1, 0}), FitError);
}

}  // namespace
}  // namespace corvane::analysis
