// libFuzzer target: the tool texts a setup file may hold, read as the budget, the planner and a
// Y-factor would read them, and every computation run on what comes out. A text that cannot be
// used is a problem said to the user, never a crash.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "station_texts.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    static const char* const kKeys[] = {"budget.elevation",  "budget.t408",      "budget.spill",      "budget.feedLoss",
                                        "budget.pressure",   "budget.humidity",  "budget.chain",      "budget.yRise",
                                        "budget.ySource",    "planner.latitude", "planner.longitude", "planner.date",
                                        "planner.utcOffset", "planner.snr",      "planner.drift",     "planner.user"};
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
    const BudgetInputs budget = BudgetOf(texts, station, 3, problems);
    const PlannerSettings planner = PlannerOf(texts, problems);
    if (!problems.empty()) return 0;
    ComputeBudget(budget);
    PlanSources(station, planner);
    std::vector<TextProblem> more;
    if (const auto y = YFactorOf(texts, station, planner, more)) MeasureGOverT(y->inputs, y->source == "Sun");
    return 0;
}
