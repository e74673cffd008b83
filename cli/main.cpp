// corvane-calc: runs a setup file's calculation as the window does and prints what it shows.
//
// Exit status: 0 when the calculation ran to its end, 1 when it ended in an error (the error
// box's text on standard error), 2 on bad usage or a setup file that cannot be read, 3 when the
// output could not be written.
#include <fcntl.h>
#include <unistd.h>
#include <CLI/CLI.hpp>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <map>
#include <optional>

#include "analysis/map_analysis.h"
#include "analysis/pointed_run.h"
#include "analysis/pointing_model.h"
#include "analysis/recording_analysis.h"
#include "analysis/strip_analysis.h"
#include "calc_output.h"
#include "files/fits_output.h"
#include "files/result_tables.h"
#include "files/setup_file.h"
#include "model/numeric_environment.h"
#include "planning/station_budget.h"
#include "planning/station_texts.h"
#include "pointing_model_run.h"
#include "revision.h"
#include "tool_output.h"

namespace {

using namespace corvane;

constexpr int kCalculationFailed = 1;
constexpr int kBadUsage = 2;
constexpr int kOutputFailed = 3;

std::string FieldNames() {
    std::string names;
    for (const InputFieldInfo& info : InputFields())
        names += "  " + std::string(info.name) + "  (" + std::string(info.label) + ")\n";
    return names;
}

// "FIELD=TEXT": the field by its name in setup files, or by the label beside it in the window.
void ApplySet(Setup& setup, const std::string& assignment) {
    const std::size_t eq = assignment.find('=');
    if (eq == std::string::npos) throw CLI::ValidationError("--set", "expects FIELD=TEXT, got \"" + assignment + "\"");
    const std::string key = assignment.substr(0, eq);
    if (key.rfind("budget.", 0) == 0 || key.rfind("planner.", 0) == 0 || key.rfind("radiometer.", 0) == 0 ||
        key.rfind("pointing.", 0) == 0) {  // a tool window's input
        setup.tools[key] = assignment.substr(eq + 1);
        return;
    }
    for (const InputFieldInfo& info : InputFields()) {
        if (key == info.name || key == info.label) {
            setup.Text(info.field) = assignment.substr(eq + 1);
            return;
        }
    }
    throw CLI::ValidationError("--set", "no field is named \"" + key + "\"; the fields are:\n" + FieldNames());
}

// The main window's calculation, which the tools start from; its failure is said as the error
// box says it, and nothing is returned.
std::optional<CalculationFigures> StationCalculation(const Setup& setup) {
    SilentSink quiet([](const std::string& text) { std::cerr << text << "\n"; });
    try {
        return RunCalculationCycle(SetupReader(setup), quiet);
    } catch (const Exception& e) {
        std::cerr << ErrorBoxText(e.Message()) << "\n";
        return std::nullopt;
    }
}

// A recording's calibration and drift scan beside the setup's prediction. A recording or a
// setup text that does not read is bad usage (2); a recording that gives no answer (no scan and
// nothing else asked for, impossible loads), like a calculation that fails, ends with 1. A
// calibration or a line without a scan is an answer.
// A map as FITS: its offsets from the source across the elevation axis and in elevation, in the
// recording's unit, with the observation's time, frequency and beam.
// What every FITS product says of the recording: the telescope, the object, the time and the
// frequency.
Observation ObservationOf(const std::string& target, const analysis::PowerRecording& recording) {
    Observation o;
    o.telescope = "Corvane";
    o.object = target.substr(0, 68);
    if (std::isfinite(recording.startUtc_s)) o.startUtc_s = recording.startUtc_s;
    if (const auto c = recording.header.find("centre_Hz"); c != recording.header.end())
        if (const auto f = DecimalNumber(c->second)) o.frequency_Hz = *f;
    return o;
}

// A map as FITS: in az/el its offsets from the source across the elevation axis and in elevation;
// in RA/Dec (SIN) or l/b (CAR) round its centre, columns toward lower longitude as the sky is
// seen; in the recording's unit, with the observation's time, frequency and beam.
void WriteMap(const std::string& path, const analysis::MapResult& m, const analysis::PowerRecording& recording,
              double hpbw_deg) {
    SkyMap map;
    map.nx = static_cast<std::size_t>(m.map.grid.nx);
    map.ny = static_cast<std::size_t>(m.map.grid.ny);
    map.values = m.map.value;
    map.projection = m.frame == "RA/Dec" ? MapProjection::Equatorial
                     : m.frame == "l/b"  ? MapProjection::Galactic
                                         : MapProjection::AzElOffset;
    map.centreColumn = -m.map.grid.x0_deg / m.map.grid.step_deg;
    map.centreRow = -m.map.grid.y0_deg / m.map.grid.step_deg;
    if (map.projection != MapProjection::AzElOffset) {
        for (std::size_t row = 0; row < map.ny; ++row)
            std::reverse(map.values.begin() + std::ptrdiff_t(row * map.nx),
                         map.values.begin() + std::ptrdiff_t((row + 1) * map.nx));
        map.centreColumn = double(map.nx - 1) - map.centreColumn;
        map.centreLon_deg = m.centreLon_deg;
        map.centreLat_deg = m.centreLat_deg;
    }
    map.pixelSize_deg = m.map.grid.step_deg;
    map.unit = "ADC counts (LSB^2)";
    map.observation = ObservationOf(m.target, recording);
    map.observation.beam = BeamShape{hpbw_deg, hpbw_deg, 0};
    WriteMapFits(path, map);
    std::cerr << "corvane-calc: the map is written to " << path << "\n";
}

// A strip as a position-velocity diagram: Galactic longitude across (toward lower l), v_LSRK up.
void WriteStrip(const std::string& path, const analysis::StripResult& s, const analysis::PowerRecording& recording) {
    PositionVelocityStrip pv;
    pv.nLongitudes = s.positions.size();
    const std::size_t channels = s.velocity_kms.size();
    // Columns toward lower longitude: the positions in that order.
    std::vector<const analysis::StripPosition*> order;
    for (const auto& p : s.positions) order.push_back(&p);
    std::sort(order.begin(), order.end(), [&](const auto* a, const auto* b) {
        return std::remainder(a->l_deg - s.positions.front().l_deg, 360.0) >
               std::remainder(b->l_deg - s.positions.front().l_deg, 360.0);
    });
    pv.values.assign(channels * pv.nLongitudes, NAN);
    for (std::size_t column = 0; column < order.size(); ++column)
        for (std::size_t k = 0; k < channels; ++k) pv.values[k * pv.nLongitudes + column] = order[column]->profile[k];
    pv.referenceLon_deg = order.front()->l_deg;
    pv.referenceColumn = 0;
    pv.lonStep_deg = s.step_deg > 0 ? s.step_deg : 1;
    pv.latitude_deg = order.front()->b_deg;
    pv.axis.quantity = SpectralQuantity::RadioVelocity;
    pv.axis.frame = StandardOfRest::Lsrk;
    pv.axis.referenceChannel = 0;
    pv.axis.referenceValue = s.velocity_kms.front() * 1000;
    pv.axis.step = channels > 1 ? (s.velocity_kms.back() - s.velocity_kms.front()) / double(channels - 1) * 1000 : 1;
    pv.unit = "Tsys";  // the line over the baseline, in units of the system's level
    pv.observation = ObservationOf(s.target, recording);
    WritePositionVelocityFits(path, pv);
    std::cerr << "corvane-calc: the position-velocity diagram is written to " << path << "\n";
}

// The power rows as a FITS table, with where the dish looked (the rotator's readings between
// them) for a run with a rotator.
void WriteRows(const std::string& path, const analysis::PowerRecording& recording,
               const analysis::PointingRecording* pointing) {
    PowerRowsTable table;
    table.powerUnit = "ADC counts (LSB^2)";
    table.hasCommanded = pointing != nullptr;
    for (const analysis::PowerReading& r : recording.readings) {
        PowerRow row{r.utc_s, NAN, NAN, NAN, NAN, r.power, NAN, NAN};
        analysis::PointingRow at;
        if (pointing && analysis::PointingAt(*pointing, r.utc_s, analysis::kMostBetweenReadings_s, at))
            row = {r.utc_s,    at.az_deg, at.el_deg,          at.ra_deg,
                   at.dec_deg, r.power,   at.commandedAz_deg, at.commandedEl_deg};
        table.rows.push_back(row);
    }
    std::string target;
    if (pointing)
        if (const auto it = pointing->header.find("target"); it != pointing->header.end()) target = it->second;
    table.observation = ObservationOf(target, recording);
    WritePowerRowsFits(path, table);
    std::cerr << "corvane-calc: the power rows are written to " << path << "\n";
}

// "night.fits" -> "night-spectrum.fits": the line's spectrum beside the rows.
std::string SpectrumPathBeside(const std::string& path) {
    const std::string stem =
        path.size() > 5 && path.compare(path.size() - 5, 5, ".fits") == 0 ? path.substr(0, path.size() - 5) : path;
    return stem + "-spectrum.fits";
}

// The line's spectrum less its baseline as FITS, on its v_LSRK axis (evenly spaced: radio
// velocity is linear in frequency), in kelvin once calibrated.
void WriteLine(const std::string& path, const analysis::RecordingAnalysis& a, const analysis::PowerRecording& recording,
               const ToolTexts& texts) {
    const std::vector<double>& v = a.lineVelocity_kms;
    if (v.size() < 2) return;
    Spectrum s;
    s.values = a.line->line;
    s.axis.quantity = SpectralQuantity::RadioVelocity;
    s.axis.frame = StandardOfRest::Lsrk;
    s.axis.referenceChannel = 0;
    s.axis.referenceValue = v.front() * 1000;
    s.axis.step = (v.back() - v.front()) / double(v.size() - 1) * 1000;
    s.unit = a.lineUnit;
    s.observation = ObservationOf(ToolText(texts, "radiometer.pointing"), recording);
    WriteSpectrumFits(path, s);
    std::cerr << "corvane-calc: the line's spectrum is written to " << path << "\n";
}

// A strip's positions: where, how many spectra, the LSRK correction, the line's peak and its
// terminal velocity (the edge of the tangent point's emission, fitted); with --fits the
// position-velocity diagram.
int PrintStrip(const analysis::PowerRecording& power, const analysis::PointingRecording& pointing,
               const std::string& path, const ToolTexts& texts, OutputFormat format, const std::string& fitsPath) {
    const auto lineFree = analysis::VelocityRangesOf(ToolText(texts, "radiometer.lineFree"));
    if (!lineFree) {
        std::cerr << "corvane-calc: radiometer.lineFree is not velocity ranges as -300..-150; 150..300\n";
        return kBadUsage;
    }
    const auto order = DecimalNumber(ToolText(texts, "radiometer.lineOrder"));
    if (!order || *order < 0 || *order > 5 || *order != std::floor(*order)) {
        std::cerr << "corvane-calc: radiometer.lineOrder is not a baseline order from 0 to 5\n";
        return kBadUsage;
    }
    const analysis::StripResult strip =
        analysis::AnalyseStrip(power, pointing, analysis::SpectraPathOf(path), *lineFree, int(*order));
    std::vector<TextRow> rows;
    for (const analysis::StripPosition& p : strip.positions) {
        double peak = -INFINITY;
        for (const double x : p.profile)
            if (std::isfinite(x)) peak = std::max(peak, x);
        const auto found = analysis::TerminalVelocityOf(strip, p);
        char l[32], text[200], terminal[32] = "none";
        std::snprintf(l, sizeof l, "l%.2f", p.l_deg);
        std::snprintf(text, sizeof text, "b %.2f, %zu spectra, LSRK %+.2f km/s, peak %.4f Tsys (noise %.4f)", p.b_deg,
                      p.spectra, p.lsrk_kms, peak, p.noise);
        if (found) std::snprintf(terminal, sizeof terminal, "%.2f", found->velocity_kms);
        rows.push_back({l, "l = " + std::string(l + 1) + " deg", text, ""});
        rows.push_back({std::string(l) + "_terminal", "l = " + std::string(l + 1) + " deg, terminal velocity", terminal,
                        found ? "km/s" : ""});
    }
    std::cout << FormatRows(rows, format);
    if (!fitsPath.empty()) WriteStrip(fitsPath, strip, power);
    return 0;
}

int RunAnalysis(Setup setup, OutputFormat format, const std::string& recordingPath, const std::string& source,
                const std::string& fitsPath) {
    const std::optional<CalculationFigures> f = StationCalculation(setup);
    if (!f) return kCalculationFailed;
    if (!source.empty()) setup.tools["radiometer.scanSource"] = source;
    analysis::PowerRecording recording;
    try {
        recording = analysis::ReadPowerRecording(recordingPath);
    } catch (const Exception& e) {
        std::cerr << "corvane-calc: " << e.Message() << "\n";
        return kBadUsage;
    }
    try {
        // A run with a rotator: its pointing recording says what the dish did.
        if (const auto pointing = analysis::PointingFor(recordingPath, recording)) {
            const auto mode = pointing->header.find("mode");
            if (mode != pointing->header.end() && mode->second == "strip")
                return PrintStrip(recording, *pointing, recordingPath, setup.tools, format, fitsPath);
            const double hpbw = StationOf(*f).hpbw_deg;
            const analysis::PointedRunAnalysis run = analysis::AnalysePointedRun(recording, *pointing, hpbw);
            std::cout << FormatComparisons(run.rows, format);
            if (run.map && !fitsPath.empty()) WriteMap(fitsPath, *run.map, recording, hpbw);
            if (!run.map && !fitsPath.empty()) WriteRows(fitsPath, recording, &*pointing);
            return 0;
        }
        std::vector<TextProblem> problems;
        const auto spectra = analysis::SpectraFor(recordingPath, setup.tools);
        const auto a = analysis::AnalyseRecording(recording, spectra ? &*spectra : nullptr, setup.tools, *f, problems);
        for (const TextProblem& p : problems) std::cerr << "corvane-calc: " << p.key << ": " << p.message << "\n";
        if (!a) return kBadUsage;
        std::cout << FormatComparisons(a->rows, format);
        if (!fitsPath.empty()) {
            WriteRows(fitsPath, recording, nullptr);
            if (a->line) WriteLine(SpectrumPathBeside(fitsPath), *a, recording, setup.tools);
        }
        for (const std::string& n : a->notes) std::cerr << "corvane-calc: note: " << n << "\n";
    } catch (const Exception& e) {
        std::cerr << "corvane-calc: " << e.Message() << "\n";
        return kCalculationFailed;
    }
    return 0;
}

// A tool's figures need the main window's calculation first: its failure ends the run with 1,
// a tool input that is not usable with 2.
int RunTool(const Setup& setup, OutputFormat format, bool budget, const std::string& solve) {
    const std::optional<CalculationFigures> f = StationCalculation(setup);
    if (!f) return kCalculationFailed;
    const Station station = StationOf(*f);
    std::vector<TextProblem> problems;
    const PlannerSettings planner = PlannerOf(setup.tools, problems);
    const StationBudget sb =
        StationBudgetOf(setup.tools, station, f->antenna.Dia, budget ? std::optional(planner) : std::nullopt);
    problems.insert(problems.end(), sb.problems.begin(), sb.problems.end());
    problems.insert(problems.end(), sb.yFactorProblems.begin(), sb.yFactorProblems.end());
    if (!problems.empty()) {
        for (const TextProblem& p : problems) std::cerr << "corvane-calc: " << p.key << ": " << p.message << "\n";
        return kBadUsage;
    }
    if (budget) {
        const Budget& b = *sb.budget;
        std::vector<TextRow> rows = BudgetRows(b);
        if (sb.measuredGOverT) {
            const GOverT& g = *sb.measuredGOverT;
            const std::vector<TextRow> more = GOverTRows(g, sb.yFactor->source, b, b.gain_dBi);
            rows.insert(rows.end(), more.begin(), more.end());
            for (const std::string& w : g.warnings) std::cerr << "corvane-calc: warning: " << w << "\n";
        }
        for (const std::string& w : b.warnings) std::cerr << "corvane-calc: warning: " << w << "\n";
        for (const std::string& a : b.assumptions) std::cerr << "corvane-calc: note: " << a << "\n";
        std::cout << FormatRows(rows, format);
        return 0;
    }
    const std::vector<SourceRow> rows = PlanSources(station, planner);
    if (solve.empty()) {
        std::cout << FormatSources(rows, planner.snr, format);
        // Which clock the times are on: under the table, or beside the data for machine formats.
        if (format == OutputFormat::Text)
            std::cout << TimesNoteText(planner) << "\n";
        else
            std::cerr << "corvane-calc: note: " << TimesNoteText(planner) << "\n";
        return 0;
    }
    // The answer for each source, at the station's bandwidth or integration time.
    std::vector<TextRow> answers;
    for (const SourceRow& row : rows) {
        const SolveFor what = solve == "time"        ? SolveFor::Time
                              : solve == "bandwidth" ? SolveFor::Bandwidth
                                                     : SolveFor::Diameter;
        Solved s = Solve(what, station, planner, row);
        if (what == SolveFor::Bandwidth && s.value) *s.value /= 1e6;
        const std::string unit = what == SolveFor::Time ? "s" : what == SolveFor::Bandwidth ? "MHz" : "m";
        char value[64];
        std::snprintf(value, sizeof value, "%s%.6g", s.atFloor ? "<= " : "", s.value.value_or(0));
        answers.push_back({row.name, row.name, s.value ? value : s.why, s.value ? unit : ""});
    }
    std::cout << FormatRows(answers, format);
    return 0;
}

// Standard input, output and error kept from being taken over: with one of them closed, the
// next file opened (a sweep grid) would receive what was meant for it. Held by /dev/null opened
// for reading, so that writing there still fails and is said.
void GuardStandardStreams() {
    for (int fd = 0; fd <= 2; ++fd)
        if (::fcntl(fd, F_GETFD) < 0 && errno == EBADF) {
            const int held = ::open("/dev/null", O_RDONLY);
            if (held >= 0 && held != fd) ::close(held);  // cannot happen: the lowest free is fd
        }
}

// Output that did not reach its destination (a full disk, a closed pipe) is an error.
int Finish(int status) {
    if (std::fflush(stdout) != 0 || std::ferror(stdout) || !std::cout) {
        std::cerr << "corvane-calc: the output could not be written: " << std::strerror(errno ? errno : EIO) << "\n";
        return kOutputFailed;
    }
    return status;
}

int Run(int argc, char** argv);

}  // namespace

int main(int argc, char** argv) {
    GuardStandardStreams();
    errno = 0;
    return Finish(Run(argc, argv));
}

namespace {

struct Options {
    std::string setupPath, formatName = "text", sweepPath;
    std::vector<std::string> assignments;
    bool budget = false, sources = false;
    std::string yRise, ySource, date, solve, snr, analyse, scanSource, fits;
    std::vector<std::string> pointingModel;
    bool saveModel = false;
};

void AddOptions(CLI::App& app, Options& o) {
    app.set_version_flag("--version", std::string("corvane-calc ") + kVersion);
    app.footer("Fields for --set, by their names in setup files or their labels in the window:\n" + FieldNames() +
               "\nExample:\n  corvane-calc examples/worked-example.corvane --set NoiseFigure=0.7 --format csv");
    app.add_option("SETUP", o.setupPath, "setup file (.corvane) to calculate")->required();
    app.add_option("--set", o.assignments, "replace a field's text before calculating: FIELD=TEXT (repeatable)");
    app.add_option("--format", o.formatName, "output: text (default), json or csv")
        ->check(CLI::IsMember({"text", "json", "csv"}));
    app.add_option("--sweep", o.sweepPath, "also write the sweep grid behind the two charts to this CSV file");
    CLI::Option* budgetMode =
        app.add_flag("--budget", o.budget, "print the station's noise-temperature budget, G/T and SEFD instead");
    app.add_option("--y-factor", o.yRise, "with --budget: the measured on/off rise in dB, for the measured G/T")
        ->needs(budgetMode);
    app.add_option("--y-source", o.ySource, "the source of the rise: Sun (default), Moon, Cas A, Cyg A, Tau A, Vir A")
        ->needs(budgetMode);
    CLI::Option* sourcesMode = app.add_flag("--sources", o.sources, "print the planner's table of sources instead");
    app.add_option("--date", o.date, "the day for --sources, as 2026-12-12 (default: the setup's, or today)");
    CLI::Option* solveMode =
        app.add_option("--solve", o.solve, "the integration time, bandwidth or dish diameter for --snr on each source")
            ->check(CLI::IsMember({"time", "bandwidth", "diameter"}));
    app.add_option("--snr", o.snr, "the wanted signal-to-noise ratio N for --sources and --solve (default 5)");
    CLI::Option* analyseMode =
        app.add_option("--analyse", o.analyse,
                       "a power recording's drift scan beside the setup's prediction (measured against predicted)");
    app.add_option("--source", o.scanSource, "with --analyse: the source scanned (default: the one transiting nearest)")
        ->needs(analyseMode);
    app.add_option("--fits", o.fits,
                   "with --analyse: write the result as FITS: a map's image, a strip's position-velocity diagram, or "
                   "the power rows as a table (with the dish's positions for a run with a rotator) and a line's "
                   "spectrum beside it (FILE-spectrum.fits)")
        ->needs(analyseMode);
    CLI::Option* modelMode = app.add_option(
        "--pointing-model", o.pointingModel,
        "fit the dish's pointing model to cross scans of 6 or more sources (their power recordings) and print the "
        "terms and each scan's offsets before and after");
    app.add_flag("--save-model", o.saveModel,
                 "with --pointing-model: keep the model in the setup file (pointing.model): later observations "
                 "command the rotator through it")
        ->needs(modelMode);
    modelMode->excludes(analyseMode)->excludes(budgetMode)->excludes(sourcesMode)->excludes(solveMode);
    analyseMode->excludes(budgetMode)->excludes(sourcesMode)->excludes(solveMode);
    // One table a run: the modes exclude each other.
    budgetMode->excludes(sourcesMode)->excludes(solveMode);
    sourcesMode->excludes(solveMode);
}

// The setup file with the command line's changes, or nothing when it cannot be read (said on
// standard error).
std::optional<Setup> SetupOf(const Options& o) {
    std::error_code same;
    if (!o.sweepPath.empty() && std::filesystem::equivalent(o.sweepPath, o.setupPath, same)) {
        std::cerr << "corvane-calc: --sweep would write over the setup file \"" << o.setupPath << "\"\n";
        return std::nullopt;
    }
    Setup setup;
    try {
        const SetupFileContents contents = LoadSetupFile(o.setupPath);
        for (const std::string& remark : contents.remarks) std::cerr << "corvane-calc: note: " << remark << "\n";
        setup = contents.setup;
        // Read as it was typed, whatever this terminal's locale: the texts carry the file's separator.
        ConvertDecimalSeparator(setup, contents.decimalSeparator, '.');
        for (const std::string& a : o.assignments) ApplySet(setup, a);
    } catch (const ESetupFile& e) {
        std::cerr << "corvane-calc: " << e.Message() << "\n";
        return std::nullopt;
    } catch (const CLI::ValidationError& e) {
        std::cerr << "corvane-calc: " << e.what() << "\n";
        return std::nullopt;
    }
    if (!o.yRise.empty()) setup.tools["budget.yRise"] = o.yRise;
    if (!o.ySource.empty()) setup.tools["budget.ySource"] = o.ySource;
    if (!o.date.empty()) setup.tools["planner.date"] = o.date;
    if (!o.snr.empty()) setup.tools["planner.snr"] = o.snr;  // checked with the other planner inputs
    return setup;
}

// The main window's calculation, its texts on standard output and the sweep grid where asked.
int RunCalculation(const Setup& setup, OutputFormat format, const std::string& sweepPath) {
    const CalculationTranscript t = RecordCalculation(SetupReader(setup));
    for (const std::string& notice : t.Notices()) std::cerr << notice << "\n";
    std::cout << FormatCalculation(setup, t, format);
    if (!sweepPath.empty() && !t.sweep)
        std::cerr << "corvane-calc: the sweep grid was not written: the calculation ended before it\n";
    if (!sweepPath.empty() && t.sweep) {
        std::ofstream sweep(sweepPath, std::ios::binary);
        sweep << SweepCsv(*t.sweep);
        if (!sweep.flush()) {
            std::cerr << "corvane-calc: the sweep grid could not be written to \"" << sweepPath << "\"\n";
            return kBadUsage;
        }
    }
    if (t.Failed()) {
        std::cerr << ErrorBoxText(t.errorMessage) << "\n";
        return kCalculationFailed;
    }
    return 0;
}

int Run(int argc, char** argv) {
    SetNumericEnvironment();
    CLI::App app{
        "Runs the calculation of a Corvane setup file without a window and prints the texts the\n"
        "window would show. Notices go to standard error; exit status 0 when the calculation\n"
        "runs to its end, 1 when it ends in an error, 2 on bad usage or an unreadable file.",
        "corvane-calc"};
    Options o;
    AddOptions(app, o);
    try {
        app.parse(argc, argv);
    } catch (const CLI::ParseError& e) {
        return app.exit(e) == 0 ? 0 : kBadUsage;
    }
    const std::optional<Setup> setup = SetupOf(o);
    if (!setup) return kBadUsage;
    const OutputFormat format = std::map<std::string, OutputFormat>{
        {"text", OutputFormat::Text},
        {"json", OutputFormat::Json},
        {"csv", OutputFormat::Csv}}.at(o.formatName);
    if (!o.analyse.empty()) return RunAnalysis(*setup, format, o.analyse, o.scanSource, o.fits);
    if (!o.pointingModel.empty()) {
        const std::optional<CalculationFigures> f = StationCalculation(*setup);
        if (!f) return kCalculationFailed;
        return RunPointingModel(o.pointingModel, StationOf(*f).hpbw_deg, format, o.saveModel ? o.setupPath : "");
    }
    if (o.budget || o.sources || !o.solve.empty()) return RunTool(*setup, format, o.budget, o.solve);
    return RunCalculation(*setup, format, o.sweepPath);
}

}  // namespace
