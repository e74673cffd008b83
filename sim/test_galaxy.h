// The hydrogen line of a test Galaxy for the simulator: a flat rotation curve (V0 = 220 km/s at
// R0 = 8.5 kpc, the IAU 1985 values; Kerr & Lynden-Bell 1986, MNRAS 221, 1023) and a simple disc
// of neutral hydrogen, seen from the Sun. A test sky, not a model of the Milky Way: the disc's
// density, extent, thickness and velocity dispersion below are choices that make a profile with
// the right kinematics (the tangent point's velocity), not measured values. No Qt, no threads.
#pragma once

#include <vector>

namespace corvane::measure {

struct TestGalaxy {
    double v0_kms = 220;  // the flat rotation curve's speed
    double r0_kpc = 8.5;  // the Sun's distance from the centre
    // Test-sky choices: a uniform disc of hydrogen out to discRadius, its density falling as a
    // Gaussian of scaleHeight (sigma) away from the plane, and a Gaussian velocity dispersion
    // (sigma) of the gas about the rotation.
    double discRadius_kpc = 15;
    double density_cm3 = 0.5;  // in the plane
    double scaleHeight_kpc = 0.12;
    double dispersion_kms = 4;
};

// The velocity relative to the LSR (radio and optical agree at these speeds to the precision the
// test sky has) of gas at distance d (kpc) in direction (l, b), deg, for the flat rotation curve:
// R^2 = R0^2 + (d cos b)^2 - 2 R0 d cos b cos l and v = V0 sin l cos b (R0/R - 1).
double LsrVelocity_kms(const TestGalaxy& g, double l_deg, double b_deg, double d_kpc);

// The galactocentric radius (kpc) of the gas at distance d in direction (l, b).
double GalactocentricRadius_kpc(const TestGalaxy& g, double l_deg, double b_deg, double d_kpc);

// The terminal velocity at b = 0, the farthest from zero the rotation goes on the side of zero
// the inner Galaxy's gas moves to: within 90 deg of the centre the tangent point's, V0 (1 - sin l)
// for 0 < l < 90 and -V0 (1 + sin l) for 270 < l < 360 (the gas beyond the solar circle goes to
// the other side); away from it (90 < l < 270, no tangent point) the disc's edge's,
// V0 sin l (R0/Rdisc - 1): negative for l < 180, positive beyond.
double ExtremeVelocity_kms(const TestGalaxy& g, double l_deg);

// The brightness temperature profile of the line in one direction, optically thin (a test-sky
// choice: T_B = N_HI(v) / 1.823e18 cm^-2 per K km/s, no self-absorption): evenly spaced in
// v_LSR from first_kms by step_kms.
struct HiProfile {
    double first_kms = 0, step_kms = 0;
    std::vector<double> tb_K;
    // Linear between the samples, 0 outside them.
    double At(double v_kms) const;
};

// The profile toward (l, b) covering every velocity the disc gives there, sampled at a tenth of
// the dispersion or finer.
HiProfile BrightnessProfile(const TestGalaxy& g, double l_deg, double b_deg);

}  // namespace corvane::measure
