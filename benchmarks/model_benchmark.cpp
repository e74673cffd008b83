// The cost of one full calculation cycle and of converting the window's initial field texts.
#include <benchmark/benchmark.h>

#include "model/calculation_cycle.h"
#include "model/setup.h"
#include "model/text_to_float.h"

namespace {

using namespace corvane;

// Counts what a window would write, so that nothing is optimised away.
class CountingSink : public CalculationSink {
public:
    // Grows with every caption and with each character of every field, so the results cannot be
    // dropped.
    std::size_t written = 0;
    void ShowCaptions(const CaptionPair&) override { ++written; }
    void ShowField(ResultField, const std::string& text) override { written += text.size(); }
    void AntennaFiguresShown() override {}
    void ShowNotice(const std::string&) override {}
    // Reading one cell keeps the sweep grid in use.
    void ShowSweep(const SweepGrid& grid) override { benchmark::DoNotOptimize(grid.DeltaJy[0][0]); }
};

Setup WorkedExample() {
    Setup setup = Setup::Initial();
    // Both combo boxes are set to their first items, so the cycle runs with a chosen antenna and
    // source.
    setup.Text(InputField::AntennaCombo) = std::string(kAntennaItems[0]);
    setup.Text(InputField::SourceCombo) = std::string(kSourceItems[0]);
    return setup;
}

void FullCalculation(benchmark::State& state) {
    const Setup setup = WorkedExample();
    // The reader is built once outside the loop, so each iteration times only the calculation
    // cycle.
    const InputReader reader = SetupReader(setup);
    CountingSink sink;
    for (auto _ : state) benchmark::DoNotOptimize(RunCalculationCycle(reader, sink));
}
BENCHMARK(FullCalculation);

void ConvertInitialTexts(benchmark::State& state) {
    const Setup setup = Setup::Initial();
    // A fixed '.' separator keeps the result independent of the system locale.
    for (auto _ : state)
        for (const InputFieldInfo& info : InputFields())
            if (info.field != InputField::AntennaCombo && info.field != InputField::SourceCombo)
                benchmark::DoNotOptimize(TextToDouble(setup.Text(info.field), '.'));
}
BENCHMARK(ConvertInitialTexts);

}  // namespace

BENCHMARK_MAIN();
