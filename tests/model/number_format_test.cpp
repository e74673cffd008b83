// printf-style result texts: widths, rounding, special values and the "." under any locale.
#include <gtest/gtest.h>

#include <clocale>
#include <cmath>
#include <limits>

#include "model/number_format.h"

namespace corvane {
namespace {

constexpr double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

struct FormatCase {
    const char* format;
    double value;
    const char* text;
};
// gtest uses this to name a failing parameter, instead of dumping the struct's raw bytes.
void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.format << " of " << c.value; }

class Format : public ::testing::TestWithParam<FormatCase> {};

TEST_P(Format, Text) {
    const FormatCase& c = GetParam();
    EXPECT_EQ(FormatFloat(c.format, c.value), c.text) << c.format << " of " << c.value;
}

// Rounding follows the exact binary value: 1.005 and 2.675 are stored just below the tie and round
// down, while 0.125 is an exact tie and goes to even. %4.0f of 2.5 gives 2, and negative zero and
// -0.001 keep their minus sign. Width is only a minimum, as 1e20 shows. Infinities and NaNs print
// signed as INF/NAN, padded to the width. The -, + and 0 flags and %% behave as in printf.
INSTANTIATE_TEST_SUITE_P(
    Cases, Format,
    ::testing::Values(FormatCase{"%4.2f", 0.21, "0.21"}, FormatCase{"%4.2f", 3.1, "3.10"},
                      FormatCase{"%4.2f", 0, "0.00"}, FormatCase{"%4.2f", -0.0, "-0.00"},
                      FormatCase{"%4.2f", -0.001, "-0.00"}, FormatCase{"%4.2f", 1.005, "1.00"},  // 1.00499999...
                      FormatCase{"%4.2f", 0.125, "0.12"},                                        // exact tie to even
                      FormatCase{"%4.2f", 2.675, "2.67"}, FormatCase{"%4.2f", -105.3348, "-105.33"},
                      FormatCase{"%6.4f", -50, "-50.0000"}, FormatCase{"%11.8f", 0.5, " 0.50000000"},
                      FormatCase{"%11.8f", -735.42373329, "-735.42373329"}, FormatCase{"%11.10f", 0.71, "0.7100000000"},
                      FormatCase{"%4.0f sec", 1, "   1 sec"}, FormatCase{"%4.0f sec", 1000, "1000 sec"},
                      FormatCase{"%4.0f sec", 2.5, "   2 sec"}, FormatCase{"%4.2f", 1e20, "100000000000000000000.00"},
                      FormatCase{"%4.2f", kInf, "+INF"}, FormatCase{"%4.2f", -kInf, "-INF"},
                      FormatCase{"%4.2f", kNaN, "+NAN"}, FormatCase{"%6.4f", -kNaN, "  -NAN"},
                      FormatCase{"%11.8f", kInf, "       +INF"}, FormatCase{"%-6.1f|", 2, "2.0   |"},
                      FormatCase{"%+5.1f", 2, " +2.0"}, FormatCase{"%06.1f", -2, "-002.0"},
                      FormatCase{"100%% %3.0f", 7, "100%   7"}));

TEST(Format, WidestDouble) {
    const std::string text = FormatFloat("%4.2f", -std::numeric_limits<double>::max());
    // -DBL_MAX has 309 integer digits, so its text is one sign, 309 digits and ".00": 313
    // characters.
    EXPECT_EQ(text.size(), 1 + 309 + 3u);
    EXPECT_EQ(text.substr(0, 6), "-17976");
}

TEST(Format, PointUnderACommaLocale) {
    // The name is copied into a std::string, because a later setlocale call may overwrite the
    // buffer it returns.
    const std::string previous = std::setlocale(LC_ALL, nullptr);
    // Hosts without this locale skip the test rather than fail it.
    if (!std::setlocale(LC_ALL, "de_DE.UTF-8")) GTEST_SKIP() << "de_DE.UTF-8 is not generated";
    char probe[16];
    std::snprintf(probe, sizeof probe, "%.1f", 1.5);
    // This proves that plain snprintf really writes a comma here, so the two expectations below
    // show FormatFloat ignoring the locale.
    EXPECT_STREQ(probe, "1,5");  // the locale is really in force
    EXPECT_EQ(FormatFloat("%6.4f", 1.5), "1.5000");
    EXPECT_EQ(FormatFloat("%4.0f sec", 10), "  10 sec");
    // Restores the previous locale so that later tests in the same process format as before.
    std::setlocale(LC_ALL, previous.c_str());
}

}  // namespace
}  // namespace corvane
