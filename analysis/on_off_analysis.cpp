/*
 * Turns a position-switched run into the source's rise over the reference. Each power row takes
 * the pointing recording's mark only if that mark holds through its whole integration; consecutive
 * rows of one mark form a dwell, which Averaged reduces to a mean and its error. Each on dwell is
 * then differenced against the off dwells directly beside it. The mean of those differences and
 * ratios takes its error from their scatter when there are three or more cycles, otherwise from
 * the rows' scatter carried through each difference. OnOffComparisons sets the measured noise of
 * the ratio beside the radiometer equation's.
 */
#include "analysis/on_off_analysis.h"

#include <cmath>

#include "analysis/recording_format.h"
#include "planning/station_texts.h"

namespace corvane::analysis {

namespace {

// Gives NaN for a missing key, a value that does not parse, and a value that is zero or negative,
// so the caller's single isfinite check covers all three.
double HeaderNumber(const PowerRecording& p, std::string_view key) {
    const auto it = p.header.find(std::string(key));
    if (it == p.header.end()) return NAN;
    const auto x = corvane::DecimalNumber(it->second);
    return x && *x > 0 ? *x : NAN;
}

// The mark of where the dish looked through a whole row (its middle tau/2 either side), or
// empty when the row straddles a change or the pointing is not known.
std::string MarkThrough(const PointingRecording& pointing, double utc_s, double tau_s) {
    // Checks the row's start, middle and end. PointingAt fails before the first pointing row,
    // after the last, or across a gap longer than kMostBetweenReadings_s, and any failure leaves
    // the row unmarked.
    PointingRow first, middle, last;
    if (!PointingAt(pointing, utc_s - tau_s / 2, kMostBetweenReadings_s, first) ||
        !PointingAt(pointing, utc_s, kMostBetweenReadings_s, middle) ||
        !PointingAt(pointing, utc_s + tau_s / 2, kMostBetweenReadings_s, last))
        return {};
    // An interpolated row takes the mark of the nearer reading, so a change of mark inside the row
    // makes the ends disagree and the row is left out of every dwell.
    return first.mark == middle.mark && middle.mark == last.mark ? middle.mark : std::string();
}

// The error is the standard error of the mean: sample variance over n, square-rooted. For powers
// 10 and 12 the mean is 11, the squares sum to 2, and 2 / 1 / 2 gives an error of 1. A single row
// gets a NaN error. The close lambda never passes an empty row list.
OnOffDwell Averaged(const std::vector<PowerReading>& rows, bool on, double tau_s) {
    OnOffDwell d;
    d.on = on;
    d.rows = int(rows.size());
    double sum = 0, squares = 0, utc = 0;
    for (const PowerReading& r : rows) sum += r.power, utc += r.utc_s;
    d.power = sum / double(rows.size());
    d.utc_s = utc / double(rows.size());
    for (const PowerReading& r : rows) squares += (r.power - d.power) * (r.power - d.power);
    d.error = rows.size() > 1 ? std::sqrt(squares / double(rows.size() - 1) / double(rows.size())) : NAN;
    d.time_s = double(rows.size()) * tau_s;
    return d;
}

// Called only with three or more values, so n - 1 is never zero. For 1, 2, 3 the mean is 2, the
// squares sum to 2, and sqrt(2 / 2 / 3) is about 0.577.
Measured MeanOf(const std::vector<double>& values) {
    double sum = 0, squares = 0;
    for (const double v : values) sum += v;
    const double mean = sum / double(values.size());
    for (const double v : values) squares += (v - mean) * (v - mean);
    return {mean, std::sqrt(squares / double(values.size() - 1) / double(values.size()))};
}

}  // namespace

OnOffResult AnalyseOnOff(const PowerRecording& power, const PointingRecording& pointing) {
    RequireRunOf(power, pointing);
    // The integration time is both the span MarkThrough checks around each row and each row's
    // share of a dwell's time.
    const double tau = HeaderNumber(power, format::kTau), rate = HeaderNumber(power, format::kSampleRate);
    if (!std::isfinite(tau) || !std::isfinite(rate))
        throw AnalysisError(
            "the power recording does not say its integration time and sample rate: an on/off run "
            "needs both for the noise to expect");
    OnOffResult result;
    if (const auto it = pointing.header.find("target"); it != pointing.header.end()) result.target = it->second;
    // The dwells: runs of rows wholly on the source or wholly on the reference.
    std::vector<PowerReading> rows;
    std::string current;
    // Closes the dwell being gathered. The rows it holds all carry the mark in current, so current
    // decides whether the dwell is on or off.
    const auto close = [&] {
        if (!rows.empty()) result.dwells.push_back(Averaged(rows, current == "on", tau));
        rows.clear();
    };
    for (const PowerReading& r : power.readings) {
        const std::string mark = MarkThrough(pointing, r.utc_s, tau);
        // Any change of mark ends a dwell, even to an empty mark or a word other than on or off.
        // The rows under such marks are not kept, so they also split two dwells of the same mark.
        if (mark != current) close(), current = mark;
        if (mark == "on" || mark == "off") rows.push_back(r);
    }
    close();
    // Each on dwell less the mean of the off dwells next to it: a drift slower than a cycle cancels.
    double powerVariance = 0, ratioVariance = 0;  // of the differences' sum, from the rows' scatter
    for (std::size_t i = 0; i < result.dwells.size(); ++i) {
        const OnOffDwell& d = result.dwells[i];
        if (!d.on) continue;
        std::vector<const OnOffDwell*> beside;
        // Only the dwells directly before and after count. An on dwell at either end of the run
        // has one neighbour, and an on dwell between two other on dwells is skipped.
        if (i > 0 && !result.dwells[i - 1].on) beside.push_back(&result.dwells[i - 1]);
        if (i + 1 < result.dwells.size() && !result.dwells[i + 1].on) beside.push_back(&result.dwells[i + 1]);
        if (beside.empty()) continue;
        double off = 0, offVariance = 0;
        for (const OnOffDwell* b : beside) off += b->power, offVariance += b->error * b->error;
        // The mean of independent off levels has a variance equal to the sum of their variances
        // over the count squared. For two off dwells with errors 0.2 each, that is (0.04 + 0.04) /
        // 4 = 0.02.
        off /= double(beside.size());
        offVariance /= double(beside.size() * beside.size());
        result.differences.push_back(d.power - off);
        // The ratio is scaled by the off level. An off mean of zero gives an infinite ratio, and
        // the same off mean also scales the ratio's variance below.
        result.ratios.push_back((d.power - off) / off);
        powerVariance += d.error * d.error + offVariance;
        ratioVariance += (d.error * d.error + offVariance) / (off * off);
    }
    if (result.differences.empty())
        throw AnalysisError(
            "no dwell on the source has a dwell on the reference beside it: the on/off run was cut "
            "short, or the recordings are of different times");
    // Every dwell's time is counted here, including on dwells left unpaired above.
    for (const OnOffDwell& d : result.dwells) (d.on ? result.onTime_s : result.offTime_s) += d.time_s;
    const std::size_t n = result.ratios.size();
    result.errorFromDifferences = n >= 3;
    if (result.errorFromDifferences) {
        result.difference = MeanOf(result.differences);
        result.ratio = MeanOf(result.ratios);
    } else {
        double sum = 0, ratioSum = 0;
        for (std::size_t i = 0; i < n; ++i) sum += result.differences[i], ratioSum += result.ratios[i];
        // The mean of n independent differences has error sqrt(sum of variances) / n. For two
        // differences with variances 0.01 and 0.03 this is sqrt(0.04) / 2 = 0.1.
        result.difference = {sum / double(n), std::sqrt(powerVariance) / double(n)};
        result.ratio = {ratioSum / double(n), std::sqrt(ratioVariance) / double(n)};
    }
    // on/off - 1 scatters by on/off times the two levels' relative scatters, 1 / sqrt(B t) each.
    result.idealRatioError =
        (1 + result.ratio.value) * std::sqrt(1 / (rate * result.onTime_s) + 1 / (rate * result.offTime_s));
    return result;
}

std::vector<Comparison> OnOffComparisons(const OnOffResult& r) {
    const std::string from = r.errorFromDifferences
                                 ? "Its error is the scatter of the " + std::to_string(r.ratios.size()) + " cycles."
                                 : "Its error is from the rows' scatter within the dwells: fewer than three cycles.";
    // The noise compared is the ratio's error as already derived: from the cycles' scatter or from
    // the rows' scatter, whichever was used.
    const double measuredNoise = r.ratio.error;
    return {Comparison{"on_off", "Source over reference, (on - off) / off", "", std::nullopt, r.ratio.value,
                       r.ratio.error, "The source's antenna temperature over the system's. " + from},
            Comparison{"on_off_power", "On - off, in the recording's unit", "", std::nullopt, r.difference.value,
                       r.difference.error, ""},
            Comparison{"on_off_noise", "Noise of (on - off) / off", "", r.idealRatioError, measuredNoise, std::nullopt,
                       measuredNoise > 3 * r.idealRatioError
                           ? "Well above the radiometer equation's for this time on and off: gain drifts faster "
                             "than a cycle, interference, or a reference with emission of its own."
                           : "Near the radiometer equation's for this time on and off (twice total power's)."}};
}

}  // namespace corvane::analysis
