// The hydrogen line (reference values V36-V40 of docs/physics.md).
#include <gtest/gtest.h>

#include "hydrogen_line.h"

namespace corvane::hi {
namespace {

TEST(HydrogenLine, RestFrequencyAndVelocities) {
    EXPECT_DOUBLE_EQ(kRestFrequency_Hz, 1420405751.768);            // reference value V36
    EXPECT_NEAR(FrequencyForRadioVelocity_Hz(100), 1419931955, 1);  // reference value V37
    EXPECT_NEAR(kRestFrequency_Hz - FrequencyForRadioVelocity_Hz(100), 473796, 1);
    EXPECT_NEAR(RadioVelocity_kms(1420e6), 85.638, 0.001);  // reference value V38
    EXPECT_NEAR(OpticalVelocity_kms(1420e6), 85.663, 0.001);
    EXPECT_NEAR(RelativisticVelocity_kms(1420e6), 85.651, 0.001);
    EXPECT_NEAR(RadioVelocity_kms(FrequencyForRadioVelocity_Hz(-42.5)), -42.5, 1e-9);
}

TEST(HydrogenLine, ChannelsAndColumnDensity) {
    EXPECT_NEAR(VelocityResolution_kms(1e3), 0.211061, 1e-6);  // reference value V39
    EXPECT_NEAR(VelocityResolution_kms(1e4), 2.11061, 1e-5);
    EXPECT_NEAR(ChannelWidth_Hz(1), 4737.96, 0.01);
    const double integral = GaussianLineIntegral_Kkms(50, 20);
    EXPECT_NEAR(integral, 1064.47, 0.01);
    EXPECT_NEAR(ColumnDensity_cm2(integral), 1.9405e21, 1.9405e21 * 1e-4);  // reference value V40
}

}  // namespace
}  // namespace corvane::hi
