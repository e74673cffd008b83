// Maps of a simulated point source observed on the fly: rows of samples through a beam of known
// width at a known offset, with seeded noise, gridded through the Gaussian kernel and fitted.
// The fitted map beam is the dish's beam widened by the kernel (two Gaussians convolved:
// widths adding in quadrature, Mangum, Emerson & Greisen 2007, section 3.3), the offsets come
// back, and a map without a source is refused.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "analysis/map_fit.h"
#include "analysis/map_grid.h"

namespace corvane::analysis {
namespace {

constexpr double kBeam_deg = 2.5;

// Rows along x every rowStep in y over +-half, a sample every sampleStep along each: the beam's
// power pattern around (x0, y0) with peak `peak` on a baseline of 3, white noise `noise`.
MapSamples OnTheFly(double x0, double y0, double peak, double noise, double half, double rowStep, double sampleStep,
                    unsigned seed) {
    std::mt19937 random(seed);
    std::normal_distribution<double> gauss(0, noise);
    MapSamples s;
    for (double y = -half; y <= half + 1e-9; y += rowStep)
        for (double x = -half; x <= half + 1e-9; x += sampleStep) {
            const double r2 = ((x - x0) * (x - x0) + (y - y0) * (y - y0)) / (kBeam_deg * kBeam_deg);
            s.x_deg.push_back(x);
            s.y_deg.push_back(y);
            s.value.push_back(3 + peak * std::pow(2.0, -4 * r2) + gauss(random));
        }
    return s;
}

MapGridSpec Grid(double half, double step) {
    const int n = int(std::lround(2 * half / step)) + 1;
    return {n, n, -half, -half, step};
}

TEST(MapGrid, ConstantSkyGivesThatConstantWhereSampled) {
    MapSamples s = OnTheFly(0, 0, 0, 0, 5, 0.5, 0.1, 1);
    // Samples only over the left half of a map that reaches 5 deg further right.
    MapSamples left;
    for (std::size_t i = 0; i < s.value.size(); ++i)
        if (s.x_deg[i] <= 0) {
            left.x_deg.push_back(s.x_deg[i]);
            left.y_deg.push_back(s.y_deg[i]);
            left.value.push_back(s.value[i]);
        }
    const GriddedMap m = GridSamples(left, Grid(5, 0.5), {kBeam_deg});
    EXPECT_NEAR(m.kernelFwhm_deg, kBeam_deg / 3, 1e-12);
    EXPECT_NEAR(m.At(0, 0), 3, 1e-12);
    EXPECT_NEAR(m.At(10, 10), 3, 1e-12);
    EXPECT_GT(m.weight[10 * 21 + 5], 0);
    EXPECT_TRUE(std::isnan(m.At(20, 10))) << "a cell 5 deg from any sample";
    EXPECT_EQ(m.weight[10 * 21 + 20], 0);
}

TEST(MapGrid, RefusesGridsWithoutCellsOrBeam) {
    const MapSamples s = OnTheFly(0, 0, 1, 0.01, 2, 0.5, 0.5, 1);
    EXPECT_THROW(GridSamples(s, {0, 10, 0, 0, 0.5}, {kBeam_deg}), AnalysisError);
    EXPECT_THROW(GridSamples(s, {10, 10, 0, 0, 0}, {kBeam_deg}), AnalysisError);
    EXPECT_THROW(GridSamples(s, {10, 10, 0, 0, 0.5}, {0}), AnalysisError);
    EXPECT_THROW(GridSamples(s, {10, 10, 0, 0, 1e-6}, {kBeam_deg}), AnalysisError);
    MapSamples bad = s;
    bad.value[3] = NAN;
    EXPECT_THROW(GridSamples(bad, {10, 10, 0, 0, 0.5}, {kBeam_deg}), AnalysisError);
    bad.value.pop_back();
    EXPECT_THROW(GridSamples(bad, {10, 10, 0, 0, 0.5}, {kBeam_deg}), AnalysisError);
}

// A 1420 MHz (21.1 cm) line on a 3 m dish: lambda / 2D = 0.0352 rad = 2.02 deg.
TEST(MapGrid, NyquistSpacingAndTheUndersampledWarning) {
    const double nyquist = NyquistSpacing_deg(0.2111, 3.0);
    EXPECT_NEAR(nyquist, 2.016, 0.001);
    EXPECT_TRUE(UndersampledWarning(1.0, nyquist).empty());
    EXPECT_TRUE(UndersampledWarning(nyquist, nyquist).empty());
    const std::string w = UndersampledWarning(2.5, nyquist);
    EXPECT_NE(w.find("Undersampled"), std::string::npos) << w;
    EXPECT_NE(w.find("2.02"), std::string::npos) << w;
    EXPECT_THROW(NyquistSpacing_deg(0.21, 0), AnalysisError);
}

TEST(MapFit, GriddedPointSourceGivesOffsetsAndTheMapBeam) {
    struct Case {
        double x0, y0;
    };
    for (const Case c : {Case{0.3, -0.2}, Case{-1.1, 0.7}}) {
        SCOPED_TRACE(testing::Message() << "source at " << c.x0 << ", " << c.y0);
        const GriddedMap m = GridSamples(OnTheFly(c.x0, c.y0, 1, 0.05, 10, 0.5, 0.1, 21), Grid(10, 0.5), {kBeam_deg});
        const MapSourceFit f = FitMapSource(m, m.mapBeam_deg);
        EXPECT_NEAR(f.x0_deg.value, c.x0, 3 * f.x0_deg.error);
        EXPECT_NEAR(f.y0_deg.value, c.y0, 3 * f.y0_deg.error);
        EXPECT_NEAR(f.x0_deg.value, c.x0, kBeam_deg / 50);
        EXPECT_NEAR(f.y0_deg.value, c.y0, kBeam_deg / 50);
        const double widened = std::hypot(kBeam_deg, kBeam_deg / 3);
        EXPECT_NEAR(f.fwhmX_deg.value / widened, 1, 0.02);
        EXPECT_NEAR(f.fwhmY_deg.value / widened, 1, 0.02);
        // The kernel spreads the peak over the wider map beam, keeping its volume: A w^2 = 1 beam^2.
        EXPECT_NEAR(f.peak.value * widened * widened / (kBeam_deg * kBeam_deg), 1, 0.03);
        EXPECT_NEAR(f.baseline.value, 3, 0.01);
        EXPECT_EQ(f.cells, 41 * 41);
        EXPECT_NEAR(f.residuals[20 * 41 + 20], 0, 0.1);
    }
}

TEST(MapFit, RefusesMapsWithoutAWholeSource) {
    struct Case {
        const char* name;
        MapSamples samples;
        const char* reason;
    };
    const Case cases[] = {
        {"noise only", OnTheFly(0, 0, 0, 0.05, 10, 0.5, 0.1, 4), "no source"},
        {"a source at the map's corner", OnTheFly(9.5, 9.5, 1, 0.05, 10, 0.5, 0.1, 4), "edge"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const GriddedMap m = GridSamples(c.samples, Grid(10, 0.5), {kBeam_deg});
        try {
            const MapSourceFit f = FitMapSource(m, m.mapBeam_deg);
            ADD_FAILURE() << "fitted a source at " << f.x0_deg.value << ", " << f.y0_deg.value;
        } catch (const FitError& e) {
            EXPECT_NE(std::string(e.what()).find(c.reason), std::string::npos) << e.what();
        }
    }
    const MapSamples few = OnTheFly(0, 0, 1, 0.05, 1, 0.5, 0.5, 4);
    EXPECT_THROW(FitMapSource(GridSamples(few, Grid(1, 0.5), {kBeam_deg})), FitError);
}

}  // namespace
}  // namespace corvane::analysis
