// A recording analysed as the setup says.
#include "recording_analysis.h"

#include <cstdio>

#include "budget.h"

namespace corvane::measure {

// The text is first copied with each en dash turned into '-', so both separators are handled
// alike. The dash is then looked for only after the first non-blank character, so a leading minus
// cannot become the separator: "-5-10" splits at its second dash and then fails the from >= 0
// rule.
std::optional<TimeInterval> IntervalOf(const std::string& text) {
    static const std::string kEnDash = "\u2013";
    std::string t;
    // The en dash spans several bytes, so a match advances by its whole length and any other byte
    // advances by one.
    for (std::size_t at = 0; at < text.size();) {
        const bool dash = text.compare(at, kEnDash.size(), kEnDash) == 0;
        t += dash ? '-' : text[at];
        at += dash ? kEnDash.size() : 1;
    }
    const std::size_t dash = t.find('-', t.find_first_not_of(" \t") + 1);
    if (dash == std::string::npos) return std::nullopt;
    const auto from = DecimalNumber(t.substr(0, dash)), to = DecimalNumber(t.substr(dash + 1));
    // The negated comparisons also turn NaN away. The end must be strictly after the start, and
    // neither may exceed 1e9 s: "10-60" gives {10, 60}, while "60-10" and "10-10" give none.
    if (!from || !to || !(*from >= 0) || !(*to > *from) || *to > 1e9) return std::nullopt;
    return TimeInterval{*from, *to};
}

AnalysisPlan AnalysisOf(const ToolTexts& texts, std::vector<TextProblem>& problems) {
    ToolTextReader r(texts, problems);
    AnalysisPlan plan;
    // Spaces and tabs are stripped at both ends, so an all-blank text counts as not given.
    const auto trimmed = [&](const std::string& key) {
        const std::string t = r.Text(key);
        const auto first = t.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : t.substr(first, t.find_last_not_of(" \t") - first + 1);
    };
    plan.recording = trimmed("radiometer.analyse");
    plan.source = trimmed("radiometer.scanSource");
    const std::string cold = trimmed("radiometer.cold"), hot = trimmed("radiometer.hot");
    // Either both loads are given or neither is. With neither, cold and hot stay none and nothing
    // is calibrated.
    if (cold.empty() != hot.empty()) {
        r.Problem(cold.empty() ? "radiometer.cold" : "radiometer.hot",
                  "a calibration needs both intervals (or neither, for none)");
    } else if (!cold.empty()) {
        // Each entry pairs a key and its text with a pointer to the plan's field, so one parse and
        // one message serve both loads.
        for (const auto& [key, text, interval] :
             {std::tuple{"radiometer.cold", cold, &plan.cold}, std::tuple{"radiometer.hot", hot, &plan.hot}}) {
            *interval = IntervalOf(text);
            if (!*interval) r.Problem(key, "\"" + text + "\" is not an interval: seconds from the start, as 10-60");
        }
        // An empty text leaves tCold_K as none, which makes AnalyseRecording take the budget's
        // antenna temperature.
        if (!trimmed("radiometer.tCold").empty())
            plan.tCold_K = r.Within("radiometer.tCold", 0, 1e6, 10, "a temperature from 0 to 10^6 K");
        plan.tHot_K = r.Within("radiometer.tHot", 0, 1e7, 290, "a temperature from 0 to 10^7 K");
    }
    return plan;
}

std::optional<RecordingAnalysis> AnalyseRecording(const PowerRecording& recording, const ToolTexts& texts,
                                                  const CalculationFigures& figures,
                                                  std::vector<TextProblem>& problems) {
    // The count is taken before reading, so problems the caller already had do not stop this
    // analysis. Only the ones added here do.
    const std::size_t before = problems.size();
    const AnalysisPlan plan = AnalysisOf(texts, problems);
    const Station station = StationOf(figures);
    const PlannerSettings planner = PlannerOf(texts, problems);
    std::optional<BudgetInputs> budget;  // only for the cold sky's temperature
    // The budget is read only when it is needed: when calibrating without a given cold
    // temperature.
    if (plan.cold && !plan.tCold_K) budget = BudgetOf(texts, station, figures.antenna.Dia, problems);
    // All the texts are read before anything is analysed, so one call reports every problem at
    // once.
    if (problems.size() != before) return std::nullopt;
    RecordingAnalysis a;
    if (plan.cold) {
        const double tCold = plan.tCold_K ? *plan.tCold_K : ComputeBudget(*budget).antenna_K;
        a.calibration = CalibrateRecording(recording, *plan.cold, *plan.hot, tCold, plan.tHot_K);
    }
    // The loads are no part of the scan: their levels would bend its baseline.
    PowerRecording scan = recording;
    // Only the copy loses the readings inside either load's interval. The calibration above saw
    // the whole recording.
    if (plan.cold)
        for (const TimeInterval load : {*plan.cold, *plan.hot})
            std::erase_if(scan.readings, [load](const PowerReading& r) { return load.Holds(r.elapsed_s); });
    a.fitted = scan.readings;
    a.scan = AnalyseDriftScan(scan, station, planner, plan.source, a.calibration ? &*a.calibration : nullptr);
    // When the cold temperature came from the budget, a note gives the value used, to one decimal.
    if (a.calibration && !plan.tCold_K) {
        char note[160];
        std::snprintf(note, sizeof note,
                      "The cold load is the sky as the budget has it at the antenna (%.1f K at its elevation).",
                      a.calibration->tCold_K);
        a.scan.notes.push_back(note);
    }
    return a;
}

}  // namespace corvane::measure
