// Flux densities of the calibrators, the Sun and the Moon, and beam dilution, against the
// reference values (reference values V17-V29 of docs/physics.md), each within its stated tolerance.
#include <gtest/gtest.h>

#include <cmath>

#include "planning/physics.h"
#include "planning/sources.h"

namespace corvane {
namespace {

// The hydrogen-line rest frequency in MHz; some rows below use the rounded 1420.406 instead.
constexpr double kHI_MHz = 1420.405751768;

// One expected flux: a calibrator on a named scale at a frequency in MHz, in Jy.
struct FluxRow {
    Calibrator source;
    FluxScale scale;
    double f_MHz, jansky;
};
class CalibratorScale : public ::testing::TestWithParam<FluxRow> {};
TEST_P(CalibratorScale, WithinFiveHundredthsOfAPercent) {
    const FluxRow r = GetParam();
    // The tolerance is relative, so 2077.99 Jy may be off by up to 1.04 Jy and 154.24 Jy by only
    // 0.077 Jy.
    EXPECT_NEAR(CalibratorFlux(r.source, r.scale, r.f_MHz), r.jansky, r.jansky * 5e-4);
}
// The Baars rows are at the scale's own epoch, before any fading; the faded Cas A value is checked
// separately.
INSTANTIATE_TEST_SUITE_P(Rows17to22, CalibratorScale,
                         ::testing::Values(FluxRow{Calibrator::CasA, FluxScale::Baars1977, kHI_MHz, 2077.99},
                                           FluxRow{Calibrator::CasA, FluxScale::Baars1977, 408, 5429.9},
                                           FluxRow{Calibrator::CygA, FluxScale::Baars1977, 1420.406, 1563.31},
                                           FluxRow{Calibrator::CygA, FluxScale::Baars1977, 5000, 362.64},
                                           FluxRow{Calibrator::TauA, FluxScale::Baars1977, 1420.406, 938.49},
                                           FluxRow{Calibrator::VirA, FluxScale::Baars1977, 1420.406, 211.12},
                                           FluxRow{Calibrator::CasA, FluxScale::PerleyButler2017, kHI_MHz, 1748.88},
                                           FluxRow{Calibrator::CygA, FluxScale::PerleyButler2017, kHI_MHz, 1555.74},
                                           FluxRow{Calibrator::TauA, FluxScale::PerleyButler2017, kHI_MHz, 826.31},
                                           FluxRow{Calibrator::VirA, FluxScale::PerleyButler2017, kHI_MHz, 209.79},
                                           FluxRow{Calibrator::CasA, FluxScale::PerleyButler2017, 408, 4466.9},
                                           FluxRow{Calibrator::CygA, FluxScale::PerleyButler2017, 408, 5076.8},
                                           FluxRow{Calibrator::TauA, FluxScale::PerleyButler2017, 408, 1079.0},
                                           FluxRow{Calibrator::VirA, FluxScale::PerleyButler2017, 408, 569.2},
                                           FluxRow{Calibrator::CygA, FluxScale::PerleyButler2017, 10000, 154.24},
                                           FluxRow{Calibrator::TauA, FluxScale::PerleyButler2017, 10000, 416.49}));

TEST(CasA, FadesFromItsEpoch) {  // reference value V18
    const double d = BaarsCasAFadingPercent(kHI_MHz);
    EXPECT_NEAR(d, 0.92428, 0.92428 * 5e-4);
    const double s1980 = CalibratorFlux(Calibrator::CasA, FluxScale::Baars1977, kHI_MHz);
    // The expected values match yearly compounding: 2077.99 × (1 − 0.0092428)^45 ≈ 2077.99 ×
    // 0.6585 ≈ 1368.3 Jy.
    EXPECT_NEAR(Faded(s1980, d, 1980, 2025), 1368.26, 1368.26 * 5e-4);
    // A fractional span of 35.5 years gives a factor of about 0.7192.
    EXPECT_NEAR(Faded(s1980, d, 1980, 2015.5), 1494.44, 1494.44 * 5e-4);
    EXPECT_NEAR(BaarsCasAFadingPercent(408), 1.0868, 0.0005);
    // Outside a fit's range the value is an extrapolation, which the catalogue says.
    EXPECT_FALSE(Info(Calibrator::TauA).perleyButler.Contains(10000));
    // Tau A's fit range excludes 10 GHz, yet its 10 GHz row above still expects a flux, computed
    // outside the fit.
    EXPECT_TRUE(Info(Calibrator::CygA).perleyButler.Contains(10000));
}

TEST(CasA, PointSourceTemperaturesOfTheReferenceDish) {
    EXPECT_NEAR(AntennaTemperature(1368.26, 3.8877), 1.9264, 0.0005);
    // The result is linear in flux, S·Ae/2k: 1e-26 × 3.8877 / (2 × 1.380649e-23) ≈ 1.4079 mK per
    // Jy, so 1368.26 Jy gives 1.9264 K.
    EXPECT_NEAR(AntennaTemperature(1, 3.8877) * 1e3, 1.4079, 0.0005);  // 1 Jy gives 1.4079 mK
}

TEST(Sun, SolarFluxUnitsAndTheQuietSun) {
    // One solar flux unit is 1e4 Jy.
    EXPECT_DOUBLE_EQ(70 * physics::kSolarFluxUnit / physics::kJansky, 700000);  // reference value V23
    EXPECT_EQ(kQuietSunF107, 64);                                               // reference value V24 (NGDC)
    EXPECT_NEAR(ZirinBrightness_K(2800), 27100, 1);                             // reference value V25
    // At 2800 MHz the F10.7 index is taken as the flux itself: 70 SFU is 700000 Jy.
    EXPECT_NEAR(SunFlux_Jy(70, 2800), 700000, 1);                               // at 2.8 GHz the measured value stands
    // The disk-centre brightness gives the lower-bound fluxes.
    EXPECT_NEAR(DiskFlux_Jy(ZirinBrightness_K(2800), 2 * 960.0 / 3600, 2800) / 1e4, 44.4, 0.1);
}

TEST(Dilution, GaussianAndDisk) {  // reference value V26
    // The expected value agrees with 1 + (source/beam)^2 = 1.25.
    EXPECT_NEAR(GaussianDilution(0.5, 1), 1.25, 1e-5);
    // The expected disk values agree with x²/(1 − e^(−x²)), where x² = ln2·(disk/beam)²; a ratio
    // of 1 gives 2 ln 2 = 1.38629.
    EXPECT_NEAR(DiskDilution(0.5, 1), 1.08914, 1e-5);
    EXPECT_NEAR(DiskDilution(1, 1), 1.38629, 1e-5);
    EXPECT_NEAR(DiskDilution(kSunRadioDiameter_deg, 2.5), 1.01619, 1e-5);
    // A zero-size disk must give exactly 1, the point-source case.
    EXPECT_DOUBLE_EQ(DiskDilution(0, 2.5), 1);
}

TEST(Sun, AntennaTemperatureOfTheReferenceDish) {  // reference value V27
    const double k = DiskDilution(kSunRadioDiameter_deg, 2.5);
    // 700000 Jy × 1.4079 mK/Jy ≈ 985.5 K, divided by the dilution 1.01619, gives 969.85 K.
    EXPECT_NEAR(AntennaTemperature(700000, 3.8877, k), 969.85, 969.85 * 1e-3);
}

TEST(Moon, BrightnessAndFlux) {  // reference values V28, V29
    // The frequencies are c / λ in MHz, for wavelengths of 21.106 cm and 2.998 cm.
    EXPECT_NEAR(MoonBrightness_K(299792458.0 / 0.21106 / 1e6), 225.03, 0.01);
    EXPECT_NEAR(MoonBrightness_K(299792458.0 / 0.02998 / 1e6), 210.57, 0.01);
    // The Moon's 31.08 arcmin diameter is passed in degrees.
    EXPECT_NEAR(DiskFlux_Jy(225.03, 31.08 / 60, 1420.4), 895, 895 * 5e-3);
    EXPECT_NEAR(DiskFlux_Jy(MoonBrightness_K(10000), kMoonMeanDiameter_deg, 10000), 41518, 41518 * 5e-3);
}

TEST(UserSource, PowerLaw) {
    const UserSource s{"3C 123", 47, 1400, -0.7, 0, 69.27, 29.67};
    // A power law from 47 Jy at 1400 MHz with index −0.7, so doubling the frequency scales the
    // flux by 2^−0.7.
    EXPECT_NEAR(s.FluxAt(2800), 47 * std::pow(2.0, -0.7), 1e-9);
}

}  // namespace
}  // namespace corvane
