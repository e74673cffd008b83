// libFuzzer target: the tool texts a setup file may hold, read as the budget, the planner and a
// Y-factor would read them, and every computation run on what comes out. A text that cannot be
// used is a problem said to the user, never a crash; texts that can be give finite figures only.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "planning/station_budget.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    static const char* const kKeys[] = {
        "budget.elevation",  "budget.t408",      "budget.spill",      "budget.feedLoss", "budget.pressure",
        "budget.humidity",   "budget.chain",     "budget.yRise",      "budget.ySource",  "planner.latitude",
        "planner.longitude", "planner.date",     "planner.utcOffset", "planner.snr",     "planner.drift",
        "planner.user",      "planner.timeZone", "budget.beta",       "budget.feedTemp", "planner.sunFlux"};
    ToolTexts texts;
    std::size_t key = 0;
    std::string text;
    for (char c : std::string_view(reinterpret_cast<const char*>(data), size)) {
        if (c == '\n') {
            if (key < std::size(kKeys)) texts[kKeys[key++]] = text;
            text.clear();
        } else {
            text += c;
        }
    }
    if (key < std::size(kKeys)) texts[kKeys[key]] = text;

    const Station station{1420.405751768, 3.8877, 4.75, 0.55, 73.267, 2e6, 10};
    std::vector<TextProblem> problems;
    const PlannerSettings planner = PlannerOf(texts, problems);
    const StationBudget measured = StationBudgetOf(texts, station, 3, planner);
    if (!problems.empty() || !measured.budget) return 0;
    // Inputs within their ranges give finite figures, everything a window or corvane-calc shows.
    const auto finite = [](double v) {
        if (!std::isfinite(v)) std::abort();
    };
    const Budget& b = *measured.budget;
    for (double v : {b.tsys_K, b.tsysLna_K, b.gOverT_dBK, b.sefd_Jy, b.receiverNoiseFigure_dB, b.systemNoiseFigure_dB,
                     b.antenna_K, b.gain_dBi})
        finite(v);
    for (const SourceRow& row : PlanSources(station, planner)) {
        for (double v : {row.flux_Jy, row.dilution, row.antenna_K, row.snr, row.driftScan_s}) finite(v);
        if (row.timeToSnr.value) finite(*row.timeToSnr.value);
    }
    if (measured.measuredGOverT) {
        const GOverT& g = *measured.measuredGOverT;
        finite(g.dBK);
        finite(g.highDBK);
        if (g.lowDBK) finite(*g.lowDBK);
    }
    return 0;
}
