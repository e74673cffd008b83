// What rotctld (Hamlib's rotator daemon) answers, read without a connection: "RPRT n" report
// lines and Hamlib's meaning of each code, positions, and the range in \dump_caps. Each reader
// takes an answer or throws PointingError naming the text it could not use.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "pointing/position.h"

namespace corvane::pointing {

// The code of an "RPRT n" line; nothing for any other line.
std::optional<int> ReportCode(std::string_view line);

// Hamlib's meaning of a report code (its enum rig_errcode_e, which rotctld sends negated):
// "invalid parameter" for -1, "communication timed out" for -5, ...
std::string ReportMeaning(int code);

// Accepts "RPRT 0" as the answer to `command`; throws for another code ("the rotator refused
// "P 10.000 95.000": RPRT -1, invalid parameter") or for a line that is no report.
void CheckReport(std::string_view line, std::string_view command);

// A number of degrees as rotctld writes it ("48.03", "-180.00"); throws naming `what` and the
// text when it is no finite number.
double ParseDegrees(std::string_view text, std::string_view what);

// The two lines `p` answers. A report in their place is the rotator's refusal and is thrown
// with its meaning.
Position ParsePosition(std::string_view azLine, std::string_view elLine);

// The rotator's range from the text of \dump_caps ("Min Azimuth:\t\t-180.00" and so on); throws
// naming a line that is missing or unreadable, or a range that is empty.
RotatorLimits ParseDumpCaps(std::string_view text);

// "P 10.000 95.000": the set-position command for a target, written the same in every locale.
std::string SetPositionCommand(Position target);

}  // namespace corvane::pointing
