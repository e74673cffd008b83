// The map of a pointed observation: 288,000 on-the-fly samples (480 rows of 600) gridded onto
// 200 x 200 cells, and the point-source fit of that map.
#include <benchmark/benchmark.h>

#include <cmath>
#include <random>

#include "analysis/map_fit.h"
#include "analysis/map_grid.h"

namespace {

using namespace corvane::analysis;

// A beam of 1 deg and cells of a quarter beam.
constexpr double kBeam_deg = 1.0, kStep_deg = 0.25;  // 200 cells of a quarter beam: 50 deg square

MapSamples Samples() {
    std::mt19937 random(1);
    std::normal_distribution<double> gauss(0, 0.05);
    MapSamples s;
    for (int row = 0; row < 480; ++row)
        for (int k = 0; k < 600; ++k) {
            // 600 columns and 480 rows each run from -25 to 25 deg inclusive.
            const double x = -25 + 50.0 * k / 599, y = -25 + 50.0 * row / 479;
            // Squared distance from the source at (0.3, -0.2) in beams squared.
            const double r2 = ((x - 0.3) * (x - 0.3) + (y + 0.2) * (y + 0.2)) / (kBeam_deg * kBeam_deg);
            s.x_deg.push_back(x);
            s.y_deg.push_back(y);
            // A baseline of 3 plus a source of peak 1; at half a beam from its centre r2 is 0.25,
            // so 2^-1 gives half the peak, making the beam's full width at half maximum 1 deg;
            // noise of 0.05 is added.
            s.value.push_back(3 + std::pow(2.0, -4 * r2) + gauss(random));
        }
    return s;
}

// -24.875 is half a step inside -25, and 200 steps of 0.25 deg span the 50 deg the samples cover.
const MapGridSpec kGrid{200, 200, -24.875, -24.875, kStep_deg};

void GridOf288000Samples(benchmark::State& state) {
    const MapSamples samples = Samples();
    for (auto _ : state) benchmark::DoNotOptimize(GridSamples(samples, kGrid, {kBeam_deg}));
    // Counts every sample gridded in each iteration, so the report is in samples per second.
    state.SetItemsProcessed(state.iterations() * std::int64_t(samples.value.size()));
}
BENCHMARK(GridOf288000Samples)->Unit(benchmark::kMillisecond);

void FitOfA200x200Map(benchmark::State& state) {
    // Gridding is done once outside the loop, so only the fit is timed.
    const GriddedMap map = GridSamples(Samples(), kGrid, {kBeam_deg});
    for (auto _ : state) benchmark::DoNotOptimize(FitMapSource(map, map.mapBeam_deg));
}
BENCHMARK(FitOfA200x200Map)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
