// rotctld's answers read without a connection: reports, positions, capabilities, commands.
#include "pointing/rotctld_reply.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "pointing/pointing_error.h"

namespace corvane::pointing {
namespace {

// The message of what `f` throws, or "" when it throws nothing.
template <typename F>
std::string Thrown(F f) {
    // Only PointingError becomes a message; a call that returns normally gives "".
    try {
        f();
    } catch (const PointingError& e) {
        return e.Message();
    }
    return "";
}

// A report line is "RPRT" followed by one integer, with surrounding spaces and a trailing \r
// allowed. A lowercase keyword, a missing or non-numeric code, a second number, and a code beyond
// int's range all yield no code.
TEST(RotctldReply, ReportLines) {
    struct Case {
        const char* line;
        std::optional<int> code;
    } cases[] = {
        {"RPRT 0", 0}, {"RPRT -1", -1}, {"RPRT -11\r", -11},      {"  RPRT -9 ", -9},
        {"RPRT", {}},  {"RPRT x", {}},  {"RPRT -1 2", {}},        {"rprt 0", {}},
        {"48.03", {}}, {"", {}},        {"RPRT 99999999999", {}},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportCode(c.line), c.code) << "line \"" << c.line << "\"";
}

// A code with no known meaning falls back to "Hamlib error" followed by the number, as -77 shows.
TEST(RotctldReply, HamlibCodesHaveTheirMeanings) {
    struct Case {
        int code;
        const char* meaning;
    } cases[] = {
        {-1, "invalid parameter"},
        {-2, "invalid configuration"},
        {-4, "function not implemented"},
        {-5, "communication timed out"},
        {-6, "input/output error"},
        {-8, "protocol error"},
        {-9, "command rejected by the rotator"},
        {-11, "function not available"},
        {-20, "the device is not powered on"},
        {-77, "Hamlib error -77"},
    };
    for (const auto& c : cases) EXPECT_EQ(ReportMeaning(c.code), c.meaning) << "code " << c.code;
}

// CheckReport throws unless the code is 0. A nonzero code names the command and the code's
// meaning, and a line that is not a report is quoted back.
TEST(RotctldReply, AReportIsAcceptedOnlyWhenZero) {
    EXPECT_EQ(Thrown([] { CheckReport("RPRT 0", "S"); }), "");
    EXPECT_EQ(Thrown([] { CheckReport("RPRT -1", "P 10.000 95.000"); }),
              "the rotator refused \"P 10.000 95.000\": RPRT -1, invalid parameter");
    EXPECT_EQ(Thrown([] { CheckReport("RPRT -5", "K"); }),
              "the rotator refused \"K\": RPRT -5, communication timed out");
    EXPECT_EQ(Thrown([] { CheckReport("hello", "S"); }), "the answer to \"S\" was \"hello\", not a report (RPRT n)");
    // Control characters are not passed on into a message, and a long answer is cut.
    EXPECT_EQ(Thrown([] { CheckReport(std::string("a\x01z"), "S"); }),
              "the answer to \"S\" was \"a?z\", not a report (RPRT n)");
    // A 500-character answer is shortened, and the quoted part ends in "...".
    EXPECT_NE(Thrown([] { CheckReport(std::string(500, 'x'), "S"); }).find("...\""), std::string::npos);
}

// Surrounding spaces and \r are trimmed, and a negative azimuth in the overlap is kept as given.
TEST(RotctldReply, Positions) {
    const Position p = ParsePosition("48.03", "45.00");
    EXPECT_DOUBLE_EQ(p.az_deg, 48.03);
    EXPECT_DOUBLE_EQ(p.el_deg, 45.00);
    const Position overlap = ParsePosition(" -179.50\r", "0.00");
    EXPECT_DOUBLE_EQ(overlap.az_deg, -179.5);

    // A report line in the azimuth slot means the rotator failed to answer. Anything else is
    // accepted only if the whole field is one finite number, so nan, 1e999 (which overflows a
    // double), a trailing unit and a comma as the decimal mark are all rejected.
    struct Bad {
        const char *az, *el, *message;
    } bad[] = {
        {"RPRT -5", "", "the rotator could not give its position: RPRT -5, communication timed out"},
        {"get_pos:", "Azimuth: 48.03", "\"get_pos:\" came where the azimuth in degrees belongs"},
        {"48.03", "45,00", "\"45,00\" came where the elevation in degrees belongs"},
        {"48.03", "", "\"\" came where the elevation in degrees belongs"},
        {"nan", "45", "\"nan\" came where the azimuth in degrees belongs"},
        {"1e999", "45", "\"1e999\" came where the azimuth in degrees belongs"},
        {"48.03 deg", "45", "\"48.03 deg\" came where the azimuth in degrees belongs"},
    };
    for (const auto& b : bad) EXPECT_EQ(Thrown([&] { ParsePosition(b.az, b.el); }), b.message) << b.az << " / " << b.el;
}

// The lines of the dummy rotator's capabilities around its range (Hamlib 4.5.4).
constexpr char kDummyCaps[] =
    "Caps dump for model:\t1\nModel name:\t\tDummy\nRot type:\t\tAz-El\n"
    "Min Azimuth:\t\t-180.00\nMax Azimuth:\t\t450.00\nMin Elevation:\t\t0.00\nMax Elevation:\t\t90.00\n"
    "Has priv data:\t\tN\nCan Park:\t\tY\n\nOverall backend warnings: 0\nRPRT 0\n";

TEST(RotctldReply, CapabilitiesGiveTheRange) {
    // The range comes from the four Min/Max lines, and the other lines of the dump are ignored.
    const RotatorLimits r = ParseDumpCaps(kDummyCaps);
    EXPECT_EQ(r.minAz_deg, -180);
    EXPECT_EQ(r.maxAz_deg, 450);
    EXPECT_EQ(r.minEl_deg, 0);
    EXPECT_EQ(r.maxEl_deg, 90);

    const std::string caps = kDummyCaps;
    // replaced changes only the first match. Each string replaced here occurs once in kDummyCaps,
    // so only the intended field changes.
    const auto replaced = [&](const std::string& from, const std::string& to) {
        std::string s = caps;
        s.replace(s.find(from), from.size(), to);
        return s;
    };
    // An empty text is reported as missing "Min Azimuth:" because that line is looked for first. A
    // maximum below its minimum, such as elevation 0 to -5, is an empty range, and the message
    // prints both ranges to two decimals.
    struct Bad {
        std::string text;
        const char* message;
    } bad[] = {
        {replaced("Max Elevation:\t\t90.00\n", ""), "the capabilities have no \"Max Elevation:\" line"},
        {replaced("-180.00", "west"), "\"west\" came where the Min Azimuth in degrees belongs"},
        {replaced("90.00", "-5.00"),
         "the capabilities give an empty range: azimuth -180.00° to 450.00°, elevation "
         "0.00° to -5.00°"},
        {"", "the capabilities have no \"Min Azimuth:\" line"},
    };
    for (const auto& b : bad) EXPECT_EQ(Thrown([&] { ParseDumpCaps(b.text); }), b.message) << b.text;
}

// Positions are rounded to three decimals, so 0.0004 becomes 0.000. 359.9996 rounds to 360.000 and
// is not wrapped to 0. A NaN or a value as large as 1e300 throws instead of being written.
TEST(RotctldReply, SetPositionCommandsAreWrittenWithAPoint) {
    EXPECT_EQ(SetPositionCommand({10, 95}), "P 10.000 95.000");
    EXPECT_EQ(SetPositionCommand({-179.5, 0.0004}), "P -179.500 0.000");
    EXPECT_EQ(SetPositionCommand({359.9996, 45.25}), "P 360.000 45.250");
    EXPECT_NE(Thrown([] { SetPositionCommand({std::nan(""), 10}); }), "");
    EXPECT_NE(Thrown([] { SetPositionCommand({10, 1e300}); }), "");
}

}  // namespace
}  // namespace corvane::pointing
