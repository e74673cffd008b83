// The hydrogen line (rows 36-40).
#include <gtest/gtest.h>

#include "hydrogen_line.h"

namespace corvane::hi {
namespace {

TEST(HydrogenLine, RestFrequencyAndVelocities) {
    EXPECT_DOUBLE_EQ(kRestFrequency_Hz, 1420405751.768);            // row 36
    EXPECT_NEAR(FrequencyForRadioVelocity_Hz(100), 1419931955, 1);  // row 37
    EXPECT_NEAR(kRestFrequency_Hz - FrequencyForRadioVelocity_Hz(100), 473796, 1);
    EXPECT_NEAR(RadioVelocity_kms(1420e6), 85.638, 0.001);  // row 38
    EXPECT_NEAR(OpticalVelocity_kms(1420e6), 85.663, 0.001);
    EXPECT_NEAR(RelativisticVelocity_kms(1420e6), 85.651, 0.001);
    EXPECT_NEAR(RadioVelocity_kms(FrequencyForRadioVelocity_Hz(-42.5)), -42.5, 1e-9);
}

TEST(HydrogenLine, ChannelsAndColumnDensity) {
    EXPECT_NEAR(VelocityResolution_kms(1e3), 0.211061, 1e-6);  // row 39
    EXPECT_NEAR(VelocityResolution_kms(1e4), 2.11061, 1e-5);
    EXPECT_NEAR(ChannelWidth_Hz(1), 4737.96, 0.01);
    const double integral = GaussianLineIntegral_Kkms(50, 20);
    EXPECT_NEAR(integral, 1064.47, 0.01);
    EXPECT_NEAR(ColumnDensity_cm2(integral), 1.9405e21, 1.9405e21 * 1e-4);  // row 40
}

}  // namespace
}  // namespace corvane::hi
