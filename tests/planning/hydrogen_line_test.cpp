// The hydrogen line (reference values V36-V40 and V45 of docs/physics.md).
#include <erfa.h>
#include <gtest/gtest.h>

#include "planning/hydrogen_line.h"
#include "planning/lsr_frame.h"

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

// The LSRK correction against an independent computation (astropy 5.2) for three sources, sites
// and moments, each part within 0.02 km/s (reference value V45 of docs/physics.md).
TEST(HydrogenLine, CorrectionToTheLocalStandardOfRest) {
    struct Case {
        double ra, dec;
        Site site;
        int year, month, day;
        double hour, barycentric, solar, total;
    };
    const Case cases[] = {
        {6.45083, 62.72573, {52.000, 5.000, 10}, 2027, 3, 21, 22, -12.0942, 8.1300, -3.9642},
        {350.85000, 58.81500, {40.015, -105.270, 1655}, 2027, 9, 1, 6, 12.7934, 10.1304, 22.9238},
        {281.52164, -2.60914, {-31.000, 116.000, 300}, 2026, 6, 15, 14, 9.0323, 16.5533, 25.5856},
    };
    for (const Case& c : cases) {
        double d1 = 0, d2 = 0;
        eraCal2jd(c.year, c.month, c.day, &d1, &d2);
        const LsrCorrection lsr = LsrkCorrection(c.ra, c.dec, c.site, d1, d2 + c.hour / 24);
        EXPECT_NEAR(lsr.barycentric_kms, c.barycentric, 0.02) << c.ra;
        EXPECT_NEAR(lsr.solarMotion_kms, c.solar, 0.02) << c.ra;
        EXPECT_NEAR(lsr.total_kms, c.total, 0.02) << c.ra;
    }
}

}  // namespace
}  // namespace corvane::hi
