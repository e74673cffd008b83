// The radiometer, its drift and its solutions (reference values V30-V35 of docs/physics.md), and G/T from a Y-factor.
#include <gtest/gtest.h>

#include <cmath>

#include "planning/gt_measurement.h"
#include "planning/radiometer.h"
#include "planning/sources.h"

namespace corvane {
namespace {

Radiometer E1(double drift = 0) { return {73.267, 2e6, Switching::TotalPower, 1, drift, 1}; }

TEST(Radiometer, SigmaOfTheReferenceStation) {  // reference values V30, V31
    EXPECT_NEAR(E1().Sigma(10) * 1e3, 16.383, 0.01);
    Radiometer two = E1();
    two.polarisations = 2;
    EXPECT_NEAR(two.Sigma(10) * 1e3, 11.585, 0.01);
    Radiometer dicke = E1(1e-4);
    dicke.switching = Switching::Dicke;  // switching removes the drift
    EXPECT_NEAR(dicke.Sigma(10) * 1e3, 32.766, 0.01);
    EXPECT_NEAR(E1(1e-4).Sigma(10) * 1e3, 17.947, 0.005);
}

TEST(Radiometer, TimeToFiveSigmaAndWhenItCannotBe) {   // reference value V32
    const double ta = AntennaTemperature(10, 3.8877);  // 14.079 mK
    const Solved t = TimeFor(E1(), ta, 5);
    ASSERT_TRUE(t.value);
    EXPECT_NEAR(*t.value, 338.5, 338.5 * 2e-3);
    Radiometer two = E1();
    two.polarisations = 2;
    EXPECT_NEAR(*TimeFor(two, ta, 5).value, 169.3, 169.3 * 2e-3);
    const Solved drift = TimeFor(E1(1e-4), ta, 5);
    EXPECT_FALSE(drift.value);
    EXPECT_NE(drift.why.find("unreachable: gain drift"), std::string::npos);
    EXPECT_FALSE(BandwidthFor(E1(1e-4), ta, 5, 60).value);
}

TEST(Radiometer, BandwidthAndDiameter) {  // reference value V33
    const double ta = AntennaTemperature(10, 3.8877);
    EXPECT_NEAR(*BandwidthFor(E1(), ta, 5, 60).value / 1e6, 11.28, 11.28 * 2e-3);
    // The source's own noise counts: 33.44 mK with Tsys held, 0.05 % more with it.
    EXPECT_NEAR(*RequiredAntennaTemperature(E1(), 5, 60) * 1e3, 33.44, 33.44 * 2e-3);
    EXPECT_FALSE(RequiredAntennaTemperature(E1(), 5, 1e-12));  // N sigma / Tsys >= 1: no dish is enough
    EXPECT_FALSE(DiameterFor(E1(), 5, 1e-12, 10, 0.55).value);
    EXPECT_NEAR(*DiameterFor(E1(), 5, 60, 10, 0.55).value, 4.624, 4.624 * 2e-3);
}

TEST(YFactor, GOverTOnTheSun) {  // reference value V34
    YFactorInputs in{10, 700000, 2800, 1.01619, 0};
    const GOverT g = MeasureGOverT(in, true);
    EXPECT_NEAR(g.dBK, 15.971, 0.005);
    EXPECT_TRUE(g.warnings.empty());
    in.atmosphere_dB = 0.05;
    EXPECT_NEAR(MeasureGOverT(in, true).dBK, 16.021, 0.005);
    in.rise_dB = 12;
    EXPECT_EQ(MeasureGOverT(in, true).warnings.size(), 1u);  // compression
    // The forward check: the E1 dish at 2.8 GHz with Tsys 100 K.
    EXPECT_NEAR(ExpectedY(36.296 - 20, 700000, 2800, 1.01619), 10.699, 0.01);
}

TEST(YFactor, CasAIsTooWeakForASmallDish) {  // reference value V35
    const double s = 1368.26;                // Baars, 2025.0
    const double k = GaussianDilution(Info(Calibrator::CasA).largestSize_deg / 3, 4.75);
    const double y = ExpectedY(11.752, s, 1420.405751768, k);
    EXPECT_NEAR(y, 1.02629, 1e-4);
    const GOverT g = MeasureGOverT({10 * std::log10(y), s, 1420.405751768, k, 0}, false);
    EXPECT_NEAR(g.dBK, 11.752, 0.01);
    ASSERT_EQ(g.warnings.size(), 1u);  // under 0.5 dB: reading errors dominate
    EXPECT_GT(g.highDBK - g.dBK, 2);   // +0.1 dB of reading moves G/T by far more than that
    EXPECT_NEAR(ImpliedTsys(30.401, 11.752), 73.267, 0.05);
}

}  // namespace
}  // namespace corvane
