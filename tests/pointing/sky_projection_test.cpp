// A map's plane and the sky: every offset read back as the place it came from, across RA 0 and
// near the pole, and offsets of a degree or two that are the separations on the sky.
#include "pointing/sky_projection.h"

#include <gtest/gtest.h>

#include <cmath>

namespace corvane::pointing {
namespace {

constexpr double kDeg = 3.14159265358979323846 / 180;

double Separation(const SphericalPlace& a, const SphericalPlace& b) {
    const double c = std::sin(a.lat_deg * kDeg) * std::sin(b.lat_deg * kDeg) +
                     std::cos(a.lat_deg * kDeg) * std::cos(b.lat_deg * kDeg) * std::cos((a.lon_deg - b.lon_deg) * kDeg);
    return std::acos(std::fmin(1.0, c)) / kDeg;  // to a few millionths of a degree near 0
}

TEST(SkyProjection, OffsetsReadBackAsThePlacesTheyCameFrom) {
    for (const SphericalPlace centre : {SphericalPlace{0.5, 10}, {359.5, -30}, {83.6, 22}, {180, 85}, {10, -89}})
        for (const PlaneOffset o : {PlaneOffset{3, -2}, {-8, 8}, {0, 0}, {-1.5, 0.25}}) {
            SCOPED_TRACE(testing::Message()
                         << centre.lon_deg << " " << centre.lat_deg << " / " << o.x_deg << " " << o.y_deg);
            const SphericalPlace p = SinPlace(o, centre);
            EXPECT_GE(p.lon_deg, 0);
            EXPECT_LT(p.lon_deg, 360);
            const PlaneOffset back = SinOffset(p, centre);
            EXPECT_NEAR(back.x_deg, o.x_deg, 1e-9);
            EXPECT_NEAR(back.y_deg, o.y_deg, 1e-9);
            // SIN's radius is the sine of the distance from the centre.
            EXPECT_NEAR(std::hypot(o.x_deg, o.y_deg), std::sin(Separation(p, centre) * kDeg) / kDeg, 1e-5);
            if (std::fabs(centre.lat_deg + o.y_deg) < 80) {
                const PlaneOffset car = CarOffset(CarPlace(o, centre), centre);
                EXPECT_NEAR(car.x_deg, o.x_deg, 1e-9);
                EXPECT_NEAR(car.y_deg, o.y_deg, 1e-9);
            }
        }
    // East is toward increasing longitude, north toward increasing latitude.
    EXPECT_GT(SinOffset({1, 0}, {0, 0}).x_deg, 0.99);
    EXPECT_GT(SinOffset({0, 1}, {0, 0}).y_deg, 0.99);
}

}  // namespace
}  // namespace corvane::pointing
