// libFuzzer target: any bytes as what rotctld answers. The readers either take the text or
// throw PointingError; a report read is a number; a position read is finite; a range read is
// not empty; a command written for a position read back gives it again to the milli-degree.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pointing/pointing_error.h"
#include "pointing/rotctld_reply.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane::pointing;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const auto newline = text.find('\n');
    const std::string_view first = text.substr(0, newline);
    const std::string_view rest = newline == std::string_view::npos ? std::string_view{} : text.substr(newline + 1);

    if (const auto code = ReportCode(first)) (void)ReportMeaning(*code);
    try {
        CheckReport(first, "S");
    } catch (const PointingError&) {
    }
    try {
        const Position p = ParsePosition(first, rest.substr(0, rest.find('\n')));
        if (!std::isfinite(p.az_deg) || !std::isfinite(p.el_deg)) std::abort();
        if (std::fabs(p.az_deg) <= 1000 && std::fabs(p.el_deg) <= 1000) {
            const std::string command = SetPositionCommand(p);
            const auto space = command.find(' ', 2);
            const double az = ParseDegrees(command.substr(2, space - 2), "az");
            const double el = ParseDegrees(command.substr(space + 1), "el");
            if (std::fabs(az - p.az_deg) > 0.0005 + 1e-9 || std::fabs(el - p.el_deg) > 0.0005 + 1e-9) std::abort();
        }
    } catch (const PointingError&) {
    }
    try {
        const RotatorLimits r = ParseDumpCaps(text);
        if (!(r.minAz_deg < r.maxAz_deg) || !(r.minEl_deg < r.maxEl_deg)) std::abort();
    } catch (const PointingError&) {
    }
    return 0;
}
