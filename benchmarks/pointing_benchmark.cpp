// Where to point, per row of a track: the apparent azimuth and elevation of date of a fixed source
// (ERFA's full ICRS-to-observed chain) and of the Sun (its place, parallax and aberration), and
// what a fixed dish sees (observed to ICRS and Galactic).
#include <benchmark/benchmark.h>

#include "pointing/where_to_point.h"

namespace {

using namespace corvane;
using namespace corvane::pointing;

const Site kSite{52.0, 5.0, 50.0};

void PlaceOf(benchmark::State& state, SkyTarget target) {
    double utc = 1781000000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(ApparentAzEl(target, kSite, utc));
        utc += 0.05;  // a row at 20 a second
    }
}
BENCHMARK_CAPTURE(PlaceOf, CasA, SkyTarget{Calibrator::CasA})->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(PlaceOf, Sun, SkyTarget{Body::Sun})->Unit(benchmark::kMicrosecond);

void WhatAFixedDishSees(benchmark::State& state) {
    double utc = 1781000000;
    for (auto _ : state) {
        benchmark::DoNotOptimize(SkyAt({180, 45}, kSite, utc));
        utc += 0.05;
    }
}
BENCHMARK(WhatAFixedDishSees)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
