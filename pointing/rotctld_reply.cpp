// Reading rotctld's answers. The protocol is Hamlib's rotctld(1) manual page: one command a
// line, `p` answered by two lines of degrees, commands that return nothing answered by
// "RPRT n" with n Hamlib's error code negated (0 for success).
#include "pointing/rotctld_reply.h"

#include <array>
#include <charconv>
#include <cmath>

#include "pointing/angle_text.h"
#include "pointing/pointing_error.h"

namespace corvane::pointing {

namespace {

// Strips spaces, tabs and line ends from both sides, so "RPRT 0\r" and "  48.03" read as their
// bare text; an all-blank text gives an empty view.
std::string_view Trimmed(std::string_view s) {
    const auto first = s.find_first_not_of(" \t\r\n");
    if (first == std::string_view::npos) return {};
    const auto last = s.find_last_not_of(" \t\r\n");
    return s.substr(first, last - first + 1);
}

// An answer shown in a message: quoted, and cut short when long.
std::string Quoted(std::string_view text) {
    // Only the first 60 characters appear, with "..." inside the closing quote when more came;
    // control characters and DEL show as '?' so that an answer cannot break a message's line.
    constexpr std::size_t kShown = 60;
    std::string shown;
    for (const char c : text.substr(0, kShown)) {
        const auto u = static_cast<unsigned char>(c);
        shown += (u < 0x20 || u == 0x7f) ? '?' : c;
    }
    return "\"" + shown + (text.size() > kShown ? "...\"" : "\"");
}

}  // namespace

std::optional<int> ReportCode(std::string_view line) {
    // The line is trimmed both before and after the prefix, and the number must fill what remains:
    // "RPRT -1\r" gives -1, while "RPRT 0 x" or "RPRT +1" give nothing, since from_chars takes no
    // plus sign.
    line = Trimmed(line);
    constexpr std::string_view kPrefix = "RPRT ";
    if (!line.starts_with(kPrefix)) return std::nullopt;
    const std::string_view number = Trimmed(line.substr(kPrefix.size()));
    int code = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), code);
    if (error != std::errc() || end != number.data() + number.size() || number.empty()) return std::nullopt;
    return code;
}

std::string ReportMeaning(int code) {
    // Hamlib's rig_errcode_e (include/hamlib/rig.h), in order from RIG_OK.
    static constexpr std::array<std::string_view, 21> kMeanings{
        "no error",
        "invalid parameter",
        "invalid configuration",
        "memory shortage",
        "function not implemented",
        "communication timed out",
        "input/output error",
        "internal Hamlib error",
        "protocol error",
        "command rejected by the rotator",
        "command performed, but its argument truncated",
        "function not available",
        "target VFO not accessible",
        "communication bus error",
        "communication bus collision",
        "null handle or invalid pointer",
        "invalid VFO",
        "argument out of the function's domain",
        "function deprecated",
        "security error",
        "the device is not powered on",
    };
    // The sign is dropped, so -5 and 5 both give "communication timed out"; a code past the table,
    // such as -25, keeps its own sign in "Hamlib error -25".
    const long n = code < 0 ? -static_cast<long>(code) : code;
    if (n < static_cast<long>(kMeanings.size())) return std::string(kMeanings[static_cast<std::size_t>(n)]);
    return "Hamlib error " + std::to_string(code);
}

void CheckReport(std::string_view line, std::string_view command) {
    // A line that is no report and a nonzero report give different messages; RotctldClient tests
    // the same line with ReportCode to decide whether its connection stays.
    const auto code = ReportCode(line);
    if (!code)
        throw PointingError("the answer to \"" + std::string(command) + "\" was " + Quoted(line) +
                            ", not a report (RPRT n)");
    if (*code != 0)
        throw PointingError("the rotator refused \"" + std::string(command) + "\": RPRT " + std::to_string(*code) +
                            ", " + ReportMeaning(*code));
}

double ParseDegrees(std::string_view text, std::string_view what) {
    const std::string_view t = Trimmed(text);
    double value = 0;
    // from_chars reads the same whatever the process locale and must consume the whole trimmed
    // text: "48,03" stops at the comma and throws. It also accepts "inf" and "nan", which the
    // finiteness test then turns away.
    const auto [end, error] = std::from_chars(t.data(), t.data() + t.size(), value);
    if (t.empty() || error != std::errc() || end != t.data() + t.size() || !std::isfinite(value))
        throw PointingError(Quoted(text) + " came where " + std::string(what) + " in degrees belongs");
    return value;
}

Position ParsePosition(std::string_view azLine, std::string_view elLine) {
    // A report is looked for first, so that "RPRT -5" in place of the azimuth is thrown with its
    // meaning rather than as unreadable degrees; an empty elevation line, which the client passes
    // when only one line came, throws from ParseDegrees.
    if (const auto code = ReportCode(azLine); code)
        throw PointingError("the rotator could not give its position: RPRT " + std::to_string(*code) + ", " +
                            ReportMeaning(*code));
    return {ParseDegrees(azLine, "the azimuth"), ParseDegrees(elLine, "the elevation")};
}

RotatorLimits ParseDumpCaps(std::string_view text) {
    std::optional<double> found[4];
    static constexpr std::array<std::string_view, 4> kKeys{
        "Min Azimuth:", "Max Azimuth:", "Min Elevation:", "Max Elevation:"};
    // Lines are split on '\n' and trimmed, so "\r\n" endings pass, and a last line without '\n' is
    // still read. A key seen twice keeps its last value; its name in a message drops the colon, as
    // in "the Min Azimuth".
    while (!text.empty()) {
        const auto end = text.find('\n');
        const std::string_view line = Trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view{} : text.substr(end + 1);
        for (std::size_t k = 0; k < kKeys.size(); ++k)
            if (line.starts_with(kKeys[k]))
                found[k] = ParseDegrees(Trimmed(line.substr(kKeys[k].size())),
                                        "the " + std::string(kKeys[k].substr(0, kKeys[k].size() - 1)));
    }
    for (std::size_t k = 0; k < kKeys.size(); ++k)
        if (!found[k]) throw PointingError("the capabilities have no \"" + std::string(kKeys[k]) + "\" line");
    const RotatorLimits limits{*found[0], *found[1], *found[2], *found[3]};
    // Equal bounds count as an empty range: a minimum and maximum elevation of 0 and 0 throw.
    if (!(limits.minAz_deg < limits.maxAz_deg) || !(limits.minEl_deg < limits.maxEl_deg))
        throw PointingError("the capabilities give an empty range: azimuth " + Degrees(limits.minAz_deg, 2) + " to " +
                            Degrees(limits.maxAz_deg, 2) + ", elevation " + Degrees(limits.minEl_deg, 2) + " to " +
                            Degrees(limits.maxEl_deg, 2));
    return limits;
}

std::string SetPositionCommand(Position target) {
    // Written negated so that a NaN, which fails every comparison, is refused as well as any
    // magnitude past 1000 deg; {370, 45} passes and becomes "P 370.000 45.000".
    if (!(std::fabs(target.az_deg) <= 1000) || !(std::fabs(target.el_deg) <= 1000))
        throw PointingError("a target's azimuth and elevation must be angles, not " + Fixed(target.az_deg, 3) +
                            " and " + Fixed(target.el_deg, 3));
    return "P " + Fixed(target.az_deg, 3) + " " + Fixed(target.el_deg, 3);
}

}  // namespace corvane::pointing
