// Reading and averaging the spectra CSV a run records.
#include "channel_averages.h"

#include <cmath>
#include <fstream>
#include <iterator>

#include "text_to_float.h"
#include "utc_time.h"

namespace corvane::measure {
namespace {

// Splits on every comma with no quoting: "a,,b" gives three fields with an empty middle one, a
// trailing comma gives a trailing empty field, and a line with no comma gives one field. The views
// point into the line's text.
std::vector<std::string_view> Fields(std::string_view line) {
    std::vector<std::string_view> fields;
    for (std::size_t at = 0;;) {
        const std::size_t comma = line.find(',', at);
        fields.push_back(line.substr(at, comma == std::string_view::npos ? std::string_view::npos : comma - at));
        if (comma == std::string_view::npos) return fields;
        at = comma + 1;
    }
}

// Parses with '.' as the decimal point.
double Number(std::string_view field) { return TextToDouble(field, '.'); }

}  // namespace

// Takes the channel frequencies from a "# frequency_Hz," line, then requires a
// "utc,elapsed_s,frames," header. Each later row adds frames times its channel values, so each
// channel's power is a frames-weighted mean. For example, rows of 2 and 6 frames holding 1 and 3
// average to (2 + 18) / 8 = 2.5.
AveragedSpectrum ParseSpectraRecording(std::string_view text, const std::string& name, const SpectrumChoice& keep) {
    AveragedSpectrum s;
    std::vector<double> sum;
    double frames = 0;
    bool columns = false;
    std::size_t lineNumber = 0;
    // lineNumber is captured by reference, so the message names the line being read, or after the
    // loop the last line counted.
    const auto fail = [&](const std::string& what) {
        throw MeasureError("The spectra \"" + name + "\" " + what + " (line " + std::to_string(lineNumber) + ").");
    };
    for (std::size_t at = 0; at < text.size();) {
        // With no newline left, find gives npos, which is clamped to the end; at then passes the
        // size and the loop ends.
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string_view line = text.substr(at, end - at);
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        try {
            // f[0] is "frequency_Hz", the label, so channels start at k = 1; substr(2) drops "# ".
            if (line.rfind("# frequency_Hz,", 0) == 0) {
                const auto f = Fields(line.substr(2));
                for (std::size_t k = 1; k < f.size(); ++k) s.frequency_Hz.push_back(Number(f[k]));
                continue;
            }
            if (line[0] == '#') continue;
            if (!columns) {
                // The header must come after the frequency line. Its column names past "frames,"
                // are not checked.
                if (line.rfind("utc,elapsed_s,frames,", 0) != 0 || s.frequency_Hz.empty())
                    fail("is not a Corvane spectra recording");
                columns = true;
                sum.assign(s.frequency_Hz.size(), 0.0);
                continue;
            }
            const auto f = Fields(line);
            // Three fixed fields, then one per channel counted when the header was read.
            if (f.size() != 3 + sum.size())
                fail("has a row of " + std::to_string(f.size()) + " fields, not " + std::to_string(3 + sum.size()));
            const std::optional<double> utc = ParseUtc(std::string(f[0]));
            if (!utc) fail("has a time that is not UTC as 2026-12-12T21:13:58.250Z");
            // A row the choice leaves out has already had its UTC checked, and it counts toward
            // nothing.
            if (keep && !keep(Number(f[1]))) continue;
            const double weight = Number(f[2]);
            // The negated test also refuses a NaN frame count.
            if (!(weight >= 1 && weight < 1e12)) fail("has a spectrum of no frames");
            for (std::size_t k = 0; k < sum.size(); ++k) sum[k] += weight * Number(f[3 + k]);
            frames += weight;
            // The first and last times come from the file's order of kept rows, not from their
            // least and greatest.
            if (s.spectra++ == 0) s.firstUtc_s = *utc;
            s.lastUtc_s = *utc;
        } catch (const MeasureError&) {
            throw;
        } catch (const Exception&) {
            fail("has a field that is not a number");
        }
    }
    if (!columns) fail("is not a Corvane spectra recording");
    if (s.spectra == 0) fail(keep ? "holds no spectrum outside the loads' intervals" : "holds no spectrum");
    // The frequencies must rise strictly; a NaN frequency fails too.
    for (std::size_t k = 1; k < s.frequency_Hz.size(); ++k)
        if (!(s.frequency_Hz[k] > s.frequency_Hz[k - 1])) fail("has channel frequencies that do not rise");
    s.power.resize(sum.size());
    for (std::size_t k = 0; k < sum.size(); ++k) {
        // frames is at least 1 here, since at least one spectrum was kept and each weighs at least
        // 1.
        s.power[k] = sum[k] / frames;
        if (!std::isfinite(s.power[k])) fail("has a channel that is not finite");
    }
    return s;
}

AveragedSpectrum ReadSpectraRecording(const std::string& path, const SpectrumChoice& keep) {
    // Read in binary, so a CRLF file keeps its '\r', which the parser strips.
    std::ifstream file(path, std::ios::binary);
    if (!file) throw MeasureError("The spectra \"" + path + "\" cannot be opened.");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParseSpectraRecording(text, path, keep);
}

// "night-power.csv" gives "night-spectra.csv". A path that does not end in "-power.csv", or is
// exactly that, gives an empty string.
std::string SpectraPathOf(const std::string& powerPath) {
    static const std::string kPower = "-power.csv";
    if (powerPath.size() <= kPower.size() || powerPath.compare(powerPath.size() - kPower.size(), kPower.size(), kPower))
        return "";
    return powerPath.substr(0, powerPath.size() - kPower.size()) + "-spectra.csv";
}

}  // namespace corvane::measure
