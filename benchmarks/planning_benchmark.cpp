// The planning tools' costs: a full budget recomputation (every sky term, the ITU line sums)
// and the planner's whole table, a day of elevations at 5-minute steps for every source.
#include <benchmark/benchmark.h>

#include "planning/budget.h"
#include "planning/planner.h"
#include "planning/station_texts.h"

namespace {

using namespace corvane;

void BudgetRecomputation(benchmark::State& state) {
    const BudgetInputs in = ReferenceStation();
    for (auto _ : state) benchmark::DoNotOptimize(ComputeBudget(in));
}
BENCHMARK(BudgetRecomputation)->Unit(benchmark::kMicrosecond);

void PlannerTable(benchmark::State& state) {
    const Station station{1420.405751768, 3.8877, 4.75, 0.55, 73.267, 2e6, 10};
    // As the window recomputes: its texts read (the time zone from the system's files), then the table.
    const ToolTexts texts{{"planner.date", "2026-12-12"}, {"planner.timeZone", "America/Denver"}};
    for (auto _ : state) {
        std::vector<TextProblem> problems;
        benchmark::DoNotOptimize(PlanSources(station, PlannerOf(texts, problems)));
    }
}
BENCHMARK(PlannerTable)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
