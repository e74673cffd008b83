/*
 * Writes and reads a run's pointing recording, a CSV file with a title line, header lines and one
 * row per reading of where the dish looked. PointingRecorder writes the header once, then each row
 * as it comes, flushing each. ReadPointingRecording accepts two column layouts and needs rows in
 * time order. That order is what PointingAt's binary search and interpolation rely on, and
 * MarkThrough builds on PointingAt. PointingFor and RequireRunOf match a pointing recording to a
 * power recording by the run named in both headers.
 */
#include "analysis/pointing_recording.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <filesystem>
#include <optional>

#include "analysis/analysis_error.h"
#include "analysis/recording_file.h"
#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "planning/station_texts.h"

namespace corvane::analysis {

namespace {

constexpr std::string_view kTitle = "# Corvane pointing recording";
constexpr std::string_view kColumns =
    "utc,az_deg,el_deg,az_commanded_deg,el_commanded_deg,source_az_deg,source_el_deg,mark,ra_deg,dec_deg,l_deg,b_deg";
// The columns before the beam's RA/Dec and l/b were written: read as they are, without those.
constexpr std::string_view kFirstColumns =
    "utc,az_deg,el_deg,az_commanded_deg,el_commanded_deg,source_az_deg,source_el_deg,mark";

// Four decimals in fixed notation. NaN prints as nan or -nan, the two words the reader skips in
// the beam columns.
std::string Fixed(double value) {
    char text[32];
    std::snprintf(text, sizeof text, "%.4f", value);
    return text;
}

// A mark is one of a few words; anything else would break the row.
std::string PlainMark(const std::string& mark) {
    // Keeps only letters, digits and hyphens, so a mark such as "on,x" is written as "onx": a
    // comma would add a field and the reader would reject the row.
    std::string out;
    for (const char c : mark)
        if (std::isalnum(static_cast<unsigned char>(c)) || c == '-') out += c;
    return out;
}

// A plain split at every comma, with no quoting. An empty line yields one empty field, and a
// trailing comma yields an empty last field.
std::vector<std::string> Fields(std::string_view line) {
    std::vector<std::string> fields;
    std::size_t at = 0;
    while (true) {
        const std::size_t comma = line.find(',', at);
        fields.emplace_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

std::string RunOf(const PowerRecording& power) {
    const auto it = power.header.find(std::string(format::kRun));
    return it == power.header.end() ? std::string() : it->second;
}

}  // namespace

PointingRecorder::PointingRecorder(const std::string& path, const std::string& recorder, const std::string& run,
                                   const std::vector<std::pair<std::string, std::string>>& header)
    : path_(path) {
    // The x flag makes fopen fail if the file already exists, so an earlier recording is never
    // overwritten.
    file_ = std::fopen(path.c_str(), "wx");
    if (!file_) throw AnalysisError("cannot make the pointing recording " + path);
    std::string head = std::string(kTitle) + " (" + format::EscapeHeaderValue(recorder) + ")\n";
    head += format::HeaderLine(format::kRun, run);
    for (const auto& [key, value] : header) head += format::HeaderLine(key, value);
    head += std::string(kColumns) + "\n";
    // The header is flushed at once, so a run stopped early still leaves a readable recording.
    if (std::fputs(head.c_str(), file_) < 0 || std::fflush(file_) != 0)
        throw AnalysisError("cannot write the pointing recording " + path);
}

PointingRecorder::~PointingRecorder() {
    if (file_) std::fclose(file_);
}

void PointingRecorder::Write(const PointingRow& r) {
    const std::string row = FormatUtc(r.utc_s) + "," + Fixed(r.az_deg) + "," + Fixed(r.el_deg) + "," +
                            Fixed(r.commandedAz_deg) + "," + Fixed(r.commandedEl_deg) + "," + Fixed(r.sourceAz_deg) +
                            "," + Fixed(r.sourceEl_deg) + "," + PlainMark(r.mark) + "," + Fixed(r.ra_deg) + "," +
                            Fixed(r.dec_deg) + "," + Fixed(r.l_deg) + "," + Fixed(r.b_deg) + "\n";
    // Each row is flushed before Write returns, so a recording cut short ends at a whole row.
    if (std::fputs(row.c_str(), file_) < 0 || std::fflush(file_) != 0)
        throw AnalysisError("cannot write the pointing recording " + path_ + " (is the disk full?)");
}

PointingRecording ReadPointingRecording(const std::string& path) {
    RecordingFile file(path, "pointing recording");
    PointingRecording recording;
    std::string_view line;
    std::size_t number = 0;
    bool columns = false;
    // Twelve fields for kColumns. Under kFirstColumns it is eight, and the four beam places keep
    // PointingRow's defaults.
    std::size_t fields = 12;
    const auto fail = [&](const std::string& why) {
        throw AnalysisError(path + ", line " + std::to_string(number) + ": " + why);
    };
    while (file.NextLine(line)) {
        ++number;
        if (number == 1) {
            if (line.substr(0, kTitle.size()) != kTitle) fail("is not a Corvane pointing recording");
            continue;
        }
        // Header lines are parsed only before the columns line. After it, a line starting with '#'
        // is treated as a row and fails its field count.
        if (!columns && !line.empty() && line[0] == '#') {
            std::string key, value;
            if (format::ParseHeaderLine(line, key, value)) recording.header[key] = value;
            continue;
        }
        if (!columns) {
            if (line != kColumns && line != kFirstColumns)
                fail("is not a Corvane pointing recording (its columns are not a pointing recording's)");
            if (line == kFirstColumns) fields = 8;
            columns = true;
            continue;
        }
        // Blank lines between rows are skipped rather than counted as one-field rows.
        if (line.empty()) continue;
        const std::vector<std::string> f = Fields(line);
        if (f.size() != fields) fail("a row of " + std::to_string(f.size()) + " fields, not " + std::to_string(fields));
        PointingRow r;
        const std::optional<double> utc = ParseUtc(f[0]);
        if (!utc) fail("\"" + f[0] + "\" is not a UTC time");
        r.utc_s = *utc;
        double* numbers[] = {&r.az_deg,          &r.el_deg,       &r.commandedAz_deg,
                             &r.commandedEl_deg, &r.sourceAz_deg, &r.sourceEl_deg};
        // The six angles follow the utc field in the columns line's order, and each must be
        // finite.
        for (std::size_t k = 0; k < 6; ++k) {
            const auto x = DecimalNumber(f[k + 1]);
            if (!x || !std::isfinite(*x)) fail("\"" + f[k + 1] + "\" is not a number of degrees");
            *numbers[k] = *x;
        }
        r.mark = f[7];
        double* beam[] = {&r.ra_deg, &r.dec_deg, &r.l_deg, &r.b_deg};
        for (std::size_t k = 8; k < fields; ++k) {
            // A nan field leaves that place at its default, as the recorder writes nan when the
            // place is unknown.
            if (f[k] == "nan" || f[k] == "-nan") continue;  // the place could not be computed
            const auto x = DecimalNumber(f[k]);
            // The bound of 360 also rejects NaN and infinities, since any comparison with NaN is
            // false.
            if (!x || !(std::fabs(*x) <= 360)) fail("\"" + f[k] + "\" is not a number of degrees");
            *beam[k - 8] = *x;
        }
        // Equal times are allowed; only a step backwards fails, because PointingAt's lower_bound
        // needs rows sorted by time.
        if (!recording.rows.empty() && r.utc_s < recording.rows.back().utc_s) fail("the rows go back in time");
        recording.rows.push_back(std::move(r));
    }
    // Reached by a file with a title line but no columns line, or with header lines only.
    if (!columns) throw AnalysisError(path + " is not a Corvane pointing recording");
    if (const auto it = recording.header.find(std::string(format::kRun)); it != recording.header.end())
        recording.run = it->second;
    return recording;
}

// Searches the power recording's folder, or the current one for a bare name, for files ending in
// "-pointing.csv". The first one readable and of the same run is returned. Directory order is
// unspecified, so with several matches the choice is not fixed. A folder that cannot be read
// yields no entries and so nullopt.
std::optional<PointingRecording> PointingFor(const std::string& powerPath, const PowerRecording& power) {
    const std::string run = RunOf(power);
    if (run.empty()) return std::nullopt;
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::path(powerPath).parent_path();
    for (const auto& entry :
         std::filesystem::directory_iterator(folder.empty() ? std::filesystem::path(".") : folder, error)) {
        const std::string name = entry.path().filename().string();
        // 13 is the length of "-pointing.csv".
        if (name.size() < 13 || name.compare(name.size() - 13, 13, "-pointing.csv") != 0) continue;
        try {
            PointingRecording pointing = ReadPointingRecording(entry.path().string());
            if (pointing.run == run) return pointing;
        } catch (const AnalysisError&) {
            // Not a pointing recording after all, or not a readable one: not this run's.
        }
    }
    return std::nullopt;
}

void RequireRunOf(const PowerRecording& power, const PointingRecording& pointing) {
    const std::string run = RunOf(power);
    // An empty run on the pointing side never matches, not even a power recording that also names
    // no run.
    if (pointing.run.empty() || pointing.run != run)
        throw AnalysisError("the pointing recording is of run " + (pointing.run.empty() ? "(none)" : pointing.run) +
                            ", the power recording of run " + (run.empty() ? "(none)" : run));
}

// lower_bound finds the first row at or after utc_s; an exact time is returned as it stands.
// Otherwise angles are interpolated linearly between the rows on either side.
bool PointingAt(const PointingRecording& recording, double utc_s, double maxGap_s, PointingRow& at) {
    const auto& rows = recording.rows;
    const auto after =
        std::lower_bound(rows.begin(), rows.end(), utc_s, [](const PointingRow& r, double t) { return r.utc_s < t; });
    // Fails past the last row, and before the first row unless utc_s equals its time.
    if (after == rows.end() || (after == rows.begin() && after->utc_s != utc_s)) return false;
    if (after->utc_s == utc_s) {
        at = *after;
        return true;
    }
    const PointingRow& a = *(after - 1);
    const PointingRow& b = *after;
    if (b.utc_s - a.utc_s > maxGap_s) return false;
    // With rows at 10 s and 12 s and utc_s = 11.5, w is 0.75.
    const double w = (utc_s - a.utc_s) / (b.utc_s - a.utc_s);
    const auto mix = [w](double x, double y) { return x + w * (y - x); };
    // remainder takes the shorter way round. From 359 to 1 at w = 0.5 it gives 360, which the fmod
    // below folds to 0 for RA and l; azimuth is left unfolded.
    const auto mixAz = [w](double x, double y) { return x + w * std::remainder(y - x, 360.0); };
    at = a;
    at.utc_s = utc_s;
    at.az_deg = mixAz(a.az_deg, b.az_deg);
    at.el_deg = mix(a.el_deg, b.el_deg);
    at.sourceAz_deg = mixAz(a.sourceAz_deg, b.sourceAz_deg);
    at.sourceEl_deg = mix(a.sourceEl_deg, b.sourceEl_deg);
    at.ra_deg = std::fmod(mixAz(a.ra_deg, b.ra_deg) + 360, 360.0);
    at.dec_deg = mix(a.dec_deg, b.dec_deg);
    at.l_deg = std::fmod(mixAz(a.l_deg, b.l_deg) + 360, 360.0);
    at.b_deg = mix(a.b_deg, b.b_deg);
    // Commanded angles and the mark are not interpolated: they come from the nearer row, b at w of
    // 0.5 or more, otherwise a through the copy above.
    if (w >= 0.5) at.commandedAz_deg = b.commandedAz_deg, at.commandedEl_deg = b.commandedEl_deg, at.mark = b.mark;
    return true;
}

// Only rows marked track, on, off or strip count. The azimuth error is folded to within half a
// turn and scaled by cos(elevation) to give a distance on the sky. An azimuth error of 0.1 degrees
// at elevation 60 with no elevation error gives 0.05 degrees.
TrackingErrors TrackingErrorsOf(const PointingRecording& recording) {
    constexpr double kDegree = 3.14159265358979323846 / 180;
    TrackingErrors e;
    double squares = 0;
    for (const PointingRow& r : recording.rows) {
        if (r.mark != "track" && r.mark != "on" && r.mark != "off" && r.mark != "strip") continue;
        const double across = std::remainder(r.az_deg - r.commandedAz_deg, 360.0) * std::cos(r.el_deg * kDegree);
        const double off = std::hypot(across, r.el_deg - r.commandedEl_deg);
        squares += off * off;
        e.largest_deg = std::max(e.largest_deg, off);
        ++e.readings;
    }
    // With no counted readings both errors stay at zero.
    if (e.readings > 0) e.rms_deg = std::sqrt(squares / double(e.readings));
    return e;
}

}  // namespace corvane::analysis
