// A recording analysed as the setup says.
#include "analysis/recording_analysis.h"

#include <cmath>
#include <cstdio>

#include "analysis/recording_format.h"
#include "analysis/switched_difference.h"
#include "analysis/utc_time.h"
#include "model/number_format.h"
#include "planning/budget.h"
#include "planning/hydrogen_line.h"
#include "planning/lsr_frame.h"

namespace corvane::analysis {

// Reads one interval of seconds from the start, as "10-60" or "10–60". En dashes are first turned
// into plain '-', so both spellings split the same way. Gives nothing unless the start is at least
// 0, the end is above the start and the end is at most 1e9. Written as negations, the tests also
// fail for a NaN, since every comparison with NaN is false.
std::optional<TimeInterval> IntervalOf(const std::string& text) {
    static const std::string kEnDash = "\u2013";
    std::string t;
    for (std::size_t at = 0; at < text.size();) {
        const bool dash = text.compare(at, kEnDash.size(), kEnDash) == 0;
        t += dash ? '-' : text[at];
        at += dash ? kEnDash.size() : 1;
    }
    // The search begins one past the first non-blank character, so a leading minus belongs to the
    // first number and not to the split. "-5-10" splits at the second '-' and is then refused
    // because its start is below 0. For all-blank text, npos + 1 wraps round to 0.
    const std::size_t dash = t.find('-', t.find_first_not_of(" \t") + 1);
    if (dash == std::string::npos) return std::nullopt;
    const auto from = DecimalNumber(t.substr(0, dash)), to = DecimalNumber(t.substr(dash + 1));
    // The end must be strictly after the start, so a zero-length interval such as "30-30" is
    // refused.
    if (!from || !to || !(*from >= 0) || !(*to > *from) || *to > 1e9) return std::nullopt;
    return TimeInterval{*from, *to};
}

// Reads intervals split by ';', as "0-60; 300-360", into one LoadIntervals. Blank items, such as a
// trailing ';', are skipped. One bad item, or one that overlaps an earlier item as Overlaps
// judges, refuses the whole text. Text with no interval at all gives nothing.
std::optional<LoadIntervals> IntervalsOf(const std::string& text) {
    LoadIntervals load;
    // The loop runs while at <= size, so the item after the last ';' is still read. Setting at to
    // end + 1 when end equals the size is what ends the loop.
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(';', at), text.size());
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        if (item.find_first_not_of(" \t") == std::string::npos) continue;
        const std::optional<TimeInterval> interval = IntervalOf(item);
        if (!interval) return std::nullopt;
        // Each new interval is checked only against the parts kept so far, so every pair is
        // compared once.
        const LoadIntervals one{{*interval}};
        if (one.Overlaps(load)) return std::nullopt;
        load.parts.push_back(*interval);
    }
    if (load.parts.empty()) return std::nullopt;
    return load;
}

// Reads velocity ranges in km/s as "low..high" split by ';', as "-300..-150; 150..300". Each range
// needs high above low and both within ±1e5. Unlike load intervals, the ranges are not checked for
// overlap with one another.
std::optional<std::vector<VelocityRange>> VelocityRangesOf(const std::string& text) {
    std::vector<VelocityRange> ranges;
    for (std::size_t at = 0; at <= text.size();) {
        const std::size_t end = std::min(text.find(';', at), text.size());
        const std::string item = text.substr(at, end - at);
        at = end + 1;
        if (item.find_first_not_of(" \t") == std::string::npos) continue;
        const std::size_t dots = item.find("..");
        if (dots == std::string::npos) return std::nullopt;
        const auto low = DecimalNumber(item.substr(0, dots)), high = DecimalNumber(item.substr(dots + 2));
        if (!low || !high || !(*high > *low) || std::fabs(*low) > 1e5 || std::fabs(*high) > 1e5) return std::nullopt;
        ranges.push_back({*low, *high});
    }
    if (ranges.empty()) return std::nullopt;
    return ranges;
}

// Reads "RA Dec" in degrees, split by blanks or tabs, as "83.63 22.01". RA must be in [0, 360) and
// Dec in [-90, 90], or nothing is given.
std::optional<std::pair<double, double>> DirectionOf(const std::string& text) {
    const auto first = text.find_first_not_of(" \t");
    if (first == std::string::npos) return std::nullopt;
    const std::string t = text.substr(first);
    const std::size_t space = t.find_first_of(" \t");
    if (space == std::string::npos) return std::nullopt;
    const std::size_t second = t.find_first_not_of(" \t", space);
    if (second == std::string::npos) return std::nullopt;
    const auto ra = DecimalNumber(t.substr(0, space));
    const auto dec = DecimalNumber(t.substr(second));
    if (ra && dec && *ra >= 0 && *ra < 360 && *dec >= -90 && *dec <= 90) return std::pair{*ra, *dec};
    return std::nullopt;
}

// Turns the setup's texts into an AnalysisPlan. Every problem goes into problems, and reading
// carries on past each one. Callers therefore tell success apart by whether the count of problems
// grew.
AnalysisPlan AnalysisOf(const ToolTexts& texts, std::vector<TextProblem>& problems) {
    ToolTextReader r(texts, problems);
    AnalysisPlan plan;
    // Trims blanks and tabs from both ends. A text that is only blanks becomes empty, so an entry
    // of spaces counts as not given.
    const auto trimmed = [&](const std::string& key) {
        const std::string t = r.Text(key);
        const auto first = t.find_first_not_of(" \t");
        return first == std::string::npos ? std::string() : t.substr(first, t.find_last_not_of(" \t") - first + 1);
    };
    plan.recording = trimmed("radiometer.analyse");
    plan.source = trimmed("radiometer.scanSource");
    const std::string cold = trimmed("radiometer.cold"), hot = trimmed("radiometer.hot");
    // Cold and hot are needed together. One without the other is a problem; neither means no
    // calibration, with plan.cold and plan.hot left empty.
    if (cold.empty() != hot.empty()) {
        r.Problem(cold.empty() ? "radiometer.cold" : "radiometer.hot",
                  "a calibration needs both intervals (or neither, for none)");
    } else if (!cold.empty()) {
        // Cold and hot are read in the same way, each writing its plan field through the pointer
        // in its tuple.
        for (const auto& [key, text, interval] :
             {std::tuple{"radiometer.cold", cold, &plan.cold}, std::tuple{"radiometer.hot", hot, &plan.hot}}) {
            *interval = IntervalsOf(text);
            if (!*interval)
                r.Problem(key, "\"" + text +
                                   "\" is not an interval, or several apart: seconds from the start, as 10-60 or "
                                   "0-60; 300-360");
        }
        // tCold is read only when given. Otherwise plan.tCold_K stays empty and ColdLoad_K takes
        // the budget's sky temperature instead.
        if (!trimmed("radiometer.tCold").empty())
            plan.tCold_K = r.Within("radiometer.tCold", 0, 1e6, 10, "a temperature from 0 to 10^6 K");
        plan.tHot_K = r.Within("radiometer.tHot", 0, 1e7, 290, "a temperature from 0 to 10^7 K");
    }
    // A line is asked for only when line-free velocities are given. Only then are the baseline
    // order and the pointing read, so the pointing is needed just for a line.
    if (const std::string free = trimmed("radiometer.lineFree"); !free.empty()) {
        if (const auto ranges = VelocityRangesOf(free))
            plan.lineFree = *ranges;
        else
            r.Problem("radiometer.lineFree", "\"" + free + "\" is not velocity ranges: -300..-150; 150..300");
        plan.lineOrder = int(r.Within("radiometer.lineOrder", 0, 5, 1, "a baseline order from 0 to 5"));
        const std::string pointing = trimmed("radiometer.pointing");
        if (const auto direction = DirectionOf(pointing)) {
            plan.pointingRa_deg = direction->first;
            plan.pointingDec_deg = direction->second;
        } else {
            r.Problem("radiometer.pointing",
                      "\"" + pointing + "\" is not a direction: RA and Dec in degrees (J2000), as 83.63 22.01");
        }
    }
    // A kept calibration exists whenever kelvinPerPower is given. Its origin is optional.
    if (const std::string k = trimmed("radiometer.kelvinPerPower"); !k.empty()) {
        KeptCalibration kept;
        kept.kelvinPerPower = r.Within("radiometer.kelvinPerPower", 1e-12, 1e12, 1, "a positive number");
        if (const std::string origin = trimmed("radiometer.calibrationOf"); !origin.empty()) {
            kept.origin = OriginOf(origin);
            if (!kept.origin)
                r.Problem("radiometer.calibrationOf",
                          "\"" + origin + "\" does not say where the calibration was made: run=...; made=<UTC>; ...");
        }
        const std::string carry = trimmed("radiometer.carryCalibration");
        if (carry != "yes" && carry != "no" && !carry.empty())
            r.Problem("radiometer.carryCalibration", "\"" + carry + "\" is neither yes nor no");
        // Only the exact text "yes" carries the calibration. An empty or wrong entry leaves
        // carried false, and a wrong entry also adds a problem.
        kept.carried = carry == "yes";
        plan.kept = kept;
    }
    return plan;
}

// Reads the averaged sky spectra beside a power recording, but only when the setup asks for a
// line. Returns nothing, without touching any file, when no line-free velocities are set.
std::optional<AveragedSpectrum> SpectraFor(const std::string& powerPath, const ToolTexts& texts) {
    std::vector<TextProblem> ignored;  // said by AnalyseRecording
    const AnalysisPlan plan = AnalysisOf(texts, ignored);
    if (plan.lineFree.empty()) return std::nullopt;
    const std::string path = SpectraPathOf(powerPath);
    if (path.empty())
        throw AnalysisError("The line is read from the spectra beside a power recording (\"...-power.csv\"); \"" +
                            powerPath + "\" is not one.");
    // The loads' spectra are not the sky's.
    return ReadSpectraRecording(path, [cold = plan.cold, hot = plan.hot](double elapsed_s) {
        // A spectrum is kept unless its elapsed time falls inside a cold or hot load interval. The
        // optionals are captured by value, so the filter does not refer to plan after this
        // function returns.
        return !(cold && cold->Holds(elapsed_s)) && !(hot && hot->Holds(elapsed_s));
    });
}

namespace {

// Takes the eight characters from index 11 of the formatted UTC, asked for with no decimals. These
// are the hh:mm:ss of an ISO-style date and time.
std::string Clock(double utc_s) { return FormatUtc(utc_s, 0).substr(11, 8); }

// The line's figures as rows of the table: measured only, there is no prediction of a line.
void LineRows(RecordingAnalysis& a, const AnalysisPlan& plan, const hi::LsrCorrection& lsr,
              const AveragedSpectrum& spectra) {
    const LineAnalysis& l = *a.line;
    const std::string& unit = a.lineUnit;
    const char* measuredOnly = "Measured only: the line is not predicted.";
    // Each row carries no predicted value (std::nullopt), then the measured value and its error.
    a.rows.push_back({"line_peak", "Line peak", unit, std::nullopt, l.peak, l.baselineRms, measuredOnly});
    a.rows.push_back({"line_centre", "Line centre, v_LSRK (radio)", "km/s", std::nullopt, l.centre_kms,
                      l.centreError_kms, measuredOnly});
    a.rows.push_back(
        {"line_fwhm", "Line width (FWHM)", "km/s", std::nullopt, l.fwhm_kms, l.fwhmError_kms, measuredOnly});
    a.rows.push_back({"line_integral", "Integrated intensity", unit + " km/s", std::nullopt, l.integral,
                      l.integralError, measuredOnly});
    // A column density comes only when AnalyseLine gave one. Its error is scaled by the integral's
    // relative error, since the column density is proportional to the integral. An integral of 100
    // ± 5 gives a 5 % error on N_H.
    if (l.columnDensity_cm2)
        a.rows.push_back({"column_density", "Column density N_H (optically thin)", "cm^-2", std::nullopt,
                          *l.columnDensity_cm2, *l.columnDensity_cm2 * l.integralError / l.integral, measuredOnly});
    // snprintf cuts the note to fit the 400 bytes rather than overrunning the buffer.
    char note[400];
    std::snprintf(note, sizeof note,
                  "Line: %zu spectra from %s to %s UTC averaged; toward RA %.3f, Dec %.3f deg the LSRK correction is "
                  "%+.3f km/s (%+.3f barycentric, %+.3f solar motion); a baseline of order %d over the line-free "
                  "velocities; %s.",
                  spectra.spectra, Clock(spectra.firstUtc_s).c_str(), Clock(spectra.lastUtc_s).c_str(),
                  plan.pointingRa_deg, plan.pointingDec_deg, lsr.total_kms, lsr.barycentric_kms, lsr.solarMotion_kms,
                  plan.lineOrder,
                  a.lineInKelvin         ? "in kelvin on the calibration's scale (the system temperature's)"
                  : a.lineUnit == "Tsys" ? "uncalibrated, as a fraction of the system temperature, so no column density"
                                         : "uncalibrated, in ADC units, so no column density");
    a.notes.push_back(note);
    if (spectra.otherCentreSpectra > 0)
        a.notes.push_back("Line: " + std::to_string(spectra.otherCentreSpectra) +
                          " spectra measured at another centre than the first were left out.");
}

// A switched run's line: (signal - reference) / reference, folded when it can be, in kelvin of
// the system temperature the reference's total power reads (every channel's mean power is the
// total power's share of it), or else as a fraction of the system temperature.
std::vector<double> SwitchedLine(RecordingAnalysis& a, const AveragedSpectrum& s, std::optional<double> kelvin,
                                 double lsr_kms, std::vector<double>& frequency_Hz) {
    // The reference's offset from the signal, taken from the first channel of each band.
    const double offset = s.referenceFrequency_Hz.front() - s.frequency_Hz.front();
    SwitchedSpectrum d = SwitchedSpectrumOf(s.frequency_Hz, s.power, s.referencePower, offset);
    frequency_Hz = d.frequency_Hz;
    double tsys = 1;
    // With a scale in kelvin, Tsys is kelvin per power times the reference's mean channel power.
    // For example, 0.5 K per unit times a mean of 200 gives 100 K, so a ratio of 0.01 becomes 1 K.
    // Without a scale the ratio stays a fraction of Tsys (tsys = 1).
    if (kelvin) {
        double power = 0;
        for (double p : s.referencePower) power += p;
        tsys = *kelvin * power / static_cast<double>(s.referencePower.size());
    }
    for (double& r : d.ratio) r *= tsys;
    // The velocity the frequency offset spans. A line in the reference band shows as a negative
    // image this far from the line.
    const double shift_kms =
        hi::RadioVelocity_kms(s.frequency_Hz.front()) - hi::RadioVelocity_kms(s.frequency_Hz.front() + offset);
    const std::string scale = kelvin ? FormatFloat(" times Tsys %.2f K", tsys) : std::string();
    char note[600];
    // The folded range is printed from the last folded channel to the first. Since radio velocity
    // falls as frequency rises, this gives the lower velocity first when frequency rises along the
    // channels.
    if (d.folded)
        std::snprintf(
            note, sizeof note,
            "Frequency-switched, the reference %+.6f MHz away (%d channels, %.1f km/s): (signal - reference) / "
            "reference%s, averaging %zu spectra of the signal and %zu of the reference; folded from %.1f to "
            "%.1f km/s, where both bands reach. Keep the line-free velocities off the line's negative images "
            "%.1f km/s to either side.",
            offset / 1e6, d.shift, std::abs(shift_kms), scale.c_str(), s.spectra, s.referenceSpectra,
            hi::RadioVelocity_kms(d.frequency_Hz[d.foldedEnd - 1]) + lsr_kms,
            hi::RadioVelocity_kms(d.frequency_Hz[d.foldedFirst]) + lsr_kms, std::abs(shift_kms));
    else
        std::snprintf(
            note, sizeof note,
            "Frequency-switched, the reference %+.6f MHz away (%.1f km/s): (signal - reference) / reference%s, "
            "not folded (the offset is not a whole number of channels within the band), averaging %zu "
            "spectra of the signal and %zu of the reference. A line in the reference's band shows "
            "negative %.1f km/s away.",
            offset / 1e6, std::abs(shift_kms), scale.c_str(), s.spectra, s.referenceSpectra, std::abs(shift_kms));
    a.notes.push_back(note);
    // The ratio is already scaled by Tsys, so the caller must not multiply it by kelvin again.
    return d.ratio;
}

// The spectrum in kelvin by this recording's own calibration, or by the one kept in the setup
// when that is this run's or carried over.
void AnalyseLineOf(RecordingAnalysis& a, const AnalysisPlan& plan, const Site& site, const PowerRecording& recording,
                   const AveragedSpectrum& s) {
    // The LSRK correction is taken once, at the midpoint between the first and last averaged
    // spectra, and applies to every channel.
    const double middle = (s.firstUtc_s + s.lastUtc_s) / 2;
    const hi::LsrCorrection lsr =
        hi::LsrkCorrection(plan.pointingRa_deg, plan.pointingDec_deg, site, 2440587.5, middle / 86400);
    std::optional<double> kelvin;
    // The recording's own calibration comes first. A kept one is used only when there is none, and
    // KelvinFor may still decline it and leave notes.
    if (a.calibration)
        kelvin = a.calibration->KelvinPerPower();
    else if (plan.kept)
        kelvin = KelvinFor(*plan.kept, recording, &s, a.notes);
    a.lineInKelvin = kelvin.has_value();
    // The unit is kelvin when calibrated. Otherwise it is "Tsys" for a switched run, whose ratio
    // is a fraction of the system temperature, and ADC units otherwise.
    a.lineUnit = a.lineInKelvin ? "K" : s.Switched() ? "Tsys" : "LSB^2";
    std::vector<double> frequency_Hz = s.frequency_Hz;
    std::vector<double> spectrum = s.power;
    if (s.Switched()) {
        // SwitchedLine replaces frequency_Hz with its own axis, which may be folded. The
        // velocities below follow that axis, not the recording's channels.
        spectrum = SwitchedLine(a, s, kelvin, lsr.total_kms, frequency_Hz);
    } else if (a.lineInKelvin) {
        for (double& p : spectrum) p *= *kelvin;
    }
    a.lineVelocity_kms.clear();
    // Each channel's radio velocity is shifted by the same LSRK correction.
    for (double f : frequency_Hz) a.lineVelocity_kms.push_back(hi::RadioVelocity_kms(f) + lsr.total_kms);
    a.line = AnalyseLine(a.lineVelocity_kms, spectrum, plan.lineFree, plan.lineOrder, a.lineInKelvin);
    LineRows(a, plan, lsr, s);
}

}  // namespace

namespace {

// The cold load's temperature: as given, or else the sky at the antenna as the budget has it at
// its elevation. None when the budget's texts cannot be used (each problem added).
std::optional<double> ColdLoad_K(const AnalysisPlan& plan, const ToolTexts& texts, const CalculationFigures& figures,
                                 std::vector<TextProblem>& problems) {
    // A given cold temperature wins. The budget is worked out only when none is given.
    if (plan.tCold_K) return plan.tCold_K;
    const std::size_t before = problems.size();
    const BudgetInputs budget = BudgetOf(texts, StationOf(figures), figures.antenna.Dia, problems);
    // Any new problem from BudgetOf means the budget cannot be trusted for a temperature, so there
    // is no cold load.
    if (problems.size() != before) return std::nullopt;
    return ComputeBudget(budget).antenna_K;
}

// The calibration's own figures, measured only: Y, the receiver and the system on the cold
// load. Without a scan they are the recording's result.
void CalibrationRows(RecordingAnalysis& a, const AnalysisPlan& plan) {
    // Needs a calibration and both load intervals in the plan. The only caller sets all three
    // together.
    const HotColdCalibration& c = *a.calibration;
    char kelvin[2][32];
    std::snprintf(kelvin[0], sizeof kelvin[0], "%.1f K", c.tHot_K);
    std::snprintf(kelvin[1], sizeof kelvin[1], "%.1f K", c.tCold_K);
    const std::string from = "Measured only: from the hot load (" + IntervalsText(*plan.hot) + " s, " + kelvin[0] +
                             ") and the cold load (" + IntervalsText(*plan.cold) + " s, " + kelvin[1] + ").";
    a.rows.push_back({"y", "Y-factor, hot over cold", "", std::nullopt, c.y, c.yError, from});
    a.rows.push_back(
        {"receiver", "Receiver temperature T_rx", "K", std::nullopt, c.receiver_K, c.receiverError_K, from});
    a.rows.push_back(
        {"tsys_cold", "System temperature on the cold load", "K", std::nullopt, c.tsys_K, c.receiverError_K, from});
    // Each calibration warning becomes a note, prefixed so that it reads apart from the scan's
    // notes.
    for (const std::string& w : c.warnings) a.notes.push_back("Calibration: " + w);
}

}  // namespace

namespace {

// A run's spectra are read only beside its own power recording: both carry the run's identifier
// (recordings made before it was written carry none, and are taken as they are).
void RequireSameRun(const PowerRecording& recording, const AveragedSpectrum& spectra) {
    // The check passes when the power header has no run, when the spectra carry none, or when both
    // name the same run.
    const auto power = recording.header.find(std::string(format::kRun));
    if (power == recording.header.end() || spectra.run.empty() || power->second == spectra.run) return;
    throw AnalysisError("The spectra are of another run (" + spectra.run + ") than the power recording (" +
                        power->second +
                        "): a line is read only from the spectra recorded beside its power recording, by the same "
                        "run. Analyse each run's \"...-power.csv\" with its own \"...-spectra.csv\".");
}

}  // namespace

// The calibration alone, without scan or line. Gives nothing when the texts have any problem, when
// no loads are set, or when the cold temperature cannot be found.
std::optional<HotColdCalibration> CalibrationOf(const PowerRecording& recording, const ToolTexts& texts,
                                                const CalculationFigures& figures, std::vector<TextProblem>& problems) {
    // The problem count is compared before and after, so problems the caller already holds do not
    // block the calibration.
    const std::size_t before = problems.size();
    const AnalysisPlan plan = AnalysisOf(texts, problems);
    if (problems.size() != before || !plan.cold) return std::nullopt;
    const std::optional<double> tCold = ColdLoad_K(plan, texts, figures, problems);
    if (!tCold) return std::nullopt;
    return CalibrateRecording(recording, *plan.cold, *plan.hot, *tCold, plan.tHot_K);
}

// Reads every text first, the plan, the planner and the cold temperature, so that all problems are
// gathered. Gives nothing if any new problem was found. Throws AnalysisError when the recording
// yields neither a scan, a calibration nor a line.
std::optional<RecordingAnalysis> AnalyseRecording(const PowerRecording& recording, const AveragedSpectrum* spectra,
                                                  const ToolTexts& texts, const CalculationFigures& figures,
                                                  std::vector<TextProblem>& problems) {
    const std::size_t before = problems.size();
    const AnalysisPlan plan = AnalysisOf(texts, problems);
    const Station station = StationOf(figures);
    const PlannerSettings planner = PlannerOf(texts, problems);
    // The budget is consulted only when there is a calibration to need it.
    const std::optional<double> tCold = plan.cold ? ColdLoad_K(plan, texts, figures, problems) : std::nullopt;
    if (problems.size() != before) return std::nullopt;
    const bool lineWanted = !plan.lineFree.empty();
    // Spectra are checked against the power recording's run before any analysis starts, so a
    // mismatch fails early.
    if (lineWanted && !spectra) throw AnalysisError("The line is asked for, but there are no spectra to read it from.");
    if (spectra) RequireSameRun(recording, *spectra);
    RecordingAnalysis a;
    std::vector<TimeInterval> loads;
    // Calibrating comes before the scan. The scan gets the calibration to scale by and the load
    // intervals to leave out of the sky.
    if (plan.cold) {
        a.calibration = CalibrateRecording(recording, *plan.cold, *plan.hot, *tCold, plan.tHot_K);
        for (const LoadIntervals* load : {&*plan.cold, &*plan.hot})
            loads.insert(loads.end(), load->parts.begin(), load->parts.end());
        CalibrationRows(a, plan);
    }
    try {
        a.scan = AnalyseDriftScan(recording, loads, station, planner, plan.source,
                                  a.calibration ? &*a.calibration : nullptr);
        a.fitted = a.scan->fitted;
        a.rows.insert(a.rows.end(), a.scan->rows.begin(), a.scan->rows.end());
        a.notes.insert(a.notes.end(), a.scan->notes.begin(), a.scan->notes.end());
    } catch (const AnalysisError& e) {
        // A failed scan is kept as a note, not an error, when a calibration or a line can still be
        // given. The note goes first among the notes.
        a.noScan = "No drift scan in this recording: " + e.Message();
        // With nothing else to give, the recording gives no answer.
        if (!a.calibration && !lineWanted) throw AnalysisError(a.noScan);
        a.notes.insert(a.notes.begin(), a.noScan);
    }
    // A note tells where the cold load came from only when it was the budget's sky, not a given
    // temperature.
    if (a.calibration && !plan.tCold_K) {
        char note[160];
        std::snprintf(note, sizeof note,
                      "The cold load is the sky as the budget has it at the antenna (%.1f K at its elevation).",
                      a.calibration->tCold_K);
        a.notes.push_back(note);
    }
    // The line is analysed last, so its rows and notes follow the calibration's and the scan's.
    if (lineWanted) AnalyseLineOf(a, plan, planner.site, recording, *spectra);
    return a;
}

}  // namespace corvane::analysis
