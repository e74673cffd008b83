// The acceptance rules of field texts, and the order in which a calculation reads its fields.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "model/exceptions.h"
#include "model/inputs.h"
#include "model/text_to_float.h"

namespace corvane {
namespace {

struct ConversionCase {
    const char* text;
    char separator;
    // NotANumber expects an EConvertError. Overflow expects a text that TextToFloat accepts but
    // TextToDouble rejects with EOverflow.
    enum { Value, NotANumber, Overflow } outcome;
    double value;
};
// The text is quoted, so empty and whitespace cases stay visible in failure names.
void PrintTo(const ConversionCase& c, std::ostream* os) { *os << '"' << c.text << '"'; }

class Conversion : public ::testing::TestWithParam<ConversionCase> {};

TEST_P(Conversion, AcceptsOrRejects) {
    const ConversionCase& c = GetParam();
    const std::string text = c.text;
    switch (c.outcome) {
        case ConversionCase::Value: {
            const double v = TextToDouble(text, c.separator);
            EXPECT_EQ(v, c.value) << '"' << text << '"';
            // EXPECT_EQ treats -0.0 as equal to 0.0, so the sign bit is what tells "-." (negative
            // zero) apart from ".".
            EXPECT_EQ(std::signbit(v), std::signbit(c.value)) << '"' << text << '"';
            break;
        }
        case ConversionCase::NotANumber:
            try {
                TextToDouble(text, c.separator);
                ADD_FAILURE() << '"' << text << "\" was accepted";
            } catch (const EConvertError& e) {
                // The message quotes the text exactly as given, with no trimming, so " 12x " would
                // appear with its spaces.
                EXPECT_EQ(e.Message(), "'" + text + "' is not a valid floating point value");
            }
            break;
        case ConversionCase::Overflow:
            // An overflow text has to fit the extended range, otherwise it would be a conversion
            // error rather than an overflow.
            EXPECT_NO_THROW(TextToFloat(text, c.separator)) << '"' << text << '"';
            EXPECT_THROW(TextToDouble(text, c.separator), EOverflow) << '"' << text << '"';
            break;
    }
}

// Surrounding spaces are accepted but a tab or an inner space is not, and the sign must touch the
// number. A bare "." is zero, and an "e" or "e+" with no digits after it is ignored, but a leading
// "e" is not. 1e0500 overflows like 1e500 while 1e5000 is rejected, so the exponent's value
// decides and not its digit count. 1e-400 quietly becomes 0. INF, NAN and hex are rejected, and
// the separator is exclusive: ',' rejects '.' and the reverse.
INSTANTIATE_TEST_SUITE_P(
    Texts, Conversion,
    ::testing::Values(
        ConversionCase{"", '.', ConversionCase::NotANumber, 0}, ConversionCase{" 12 ", '.', ConversionCase::Value, 12},
        ConversionCase{"\t12", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"1 000", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"12a", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"- 5", '.', ConversionCase::NotANumber, 0}, ConversionCase{".", '.', ConversionCase::Value, 0.0},
        ConversionCase{"-.", '.', ConversionCase::Value, -0.0}, ConversionCase{".5", '.', ConversionCase::Value, 0.5},
        ConversionCase{"5.", '.', ConversionCase::Value, 5}, ConversionCase{"5e", '.', ConversionCase::Value, 5},
        ConversionCase{"5E+", '.', ConversionCase::Value, 5}, ConversionCase{"+", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"e5", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"1e500", '.', ConversionCase::Overflow, 0},
        ConversionCase{"1e5000", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"1e0500", '.', ConversionCase::Overflow, 0},
        ConversionCase{"1e-400", '.', ConversionCase::Value, 0.0},
        ConversionCase{"4.9e-324", '.', ConversionCase::Value, 4.9e-324},
        ConversionCase{"+1420", '.', ConversionCase::Value, 1420},
        ConversionCase{"-2.5E-3", '.', ConversionCase::Value, -2.5e-3},
        ConversionCase{"0.024788", '.', ConversionCase::Value, 0.024788},
        ConversionCase{"1.7976931348623157e308", '.', ConversionCase::Value, 1.7976931348623157e308},
        ConversionCase{"INF", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"NAN", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"0x10", '.', ConversionCase::NotANumber, 0},
        ConversionCase{"1,5", ',', ConversionCase::Value, 1.5},
        ConversionCase{"1.5", ',', ConversionCase::NotANumber, 0},
        ConversionCase{".5", ',', ConversionCase::NotANumber, 0},
        ConversionCase{"1,5", '.', ConversionCase::NotANumber, 0}));

// Both values are around 10^4999 or above, beyond even the extended range, so they are rejected as
// text rather than reported as overflow.
TEST(Conversion, ValueBeyondExtendedRangeIsNotANumber) {
    EXPECT_THROW(TextToFloat(std::string(5000, '9'), '.'), EConvertError);
    EXPECT_THROW(TextToFloat("9" + std::string(4500, '0') + "e499", '.'), EConvertError);
}

// A fake window: field texts by name, recording every read in order.
struct FakeFields {
    // Every field the reading asks for has an entry. texts[f] below would insert and return an
    // empty text for any field that is missing.
    std::map<InputField, std::string> texts{{InputField::OprFreq, "1420"},
                                            {InputField::AntennaCombo, "Dish Dia. (m)"},
                                            {InputField::AntennaInput, "4.6"},
                                            {InputField::SourceCombo, " Flux (Jy)"},
                                            {InputField::NoiseFigure, ".5"},
                                            {InputField::Efficiency, "50"},
                                            {InputField::SensitivityConstant, "1.000"},
                                            {InputField::RFGainEdit, "85"},
                                            {InputField::DetectSlopeEdit, "0.024788"},
                                            {InputField::DetIntercept, "1.20921"},
                                            {InputField::SourceLevelEdit, "10"},
                                            {InputField::DetectBW, "60"},
                                            {InputField::IntTimeEdit, "1"},
                                            {InputField::NumRecordsEdit, "1"}};
    // Each field read is logged as its InputField number; "mode" marks the source-mode callback.
    std::vector<std::string> reads;

    // The lambdas capture this, so the FakeFields must outlive the reader they return.
    InputReader Reader() {
        return {[this](InputField f) {
                    reads.push_back(std::to_string(static_cast<int>(f)));
                    return texts[f];
                },
                [this](SourceMode) { reads.push_back("mode"); }, '.'};
    }
};

TEST(ReadInputs, FieldsInTheirOrder) {
    FakeFields fields;
    const SensitivityInputs in = ReadSensitivityInputs(fields.Reader());
    // The source mode is announced right after the source combo (field 3) is read and before field
    // 4. HPBW stays 45 because a dish was picked, ".5" gives 0.5 and "1.000" gives Ks 1.
    EXPECT_EQ(fields.reads, (std::vector<std::string>{"0", "1", "2", "3", "mode", "4", "5", "6", "7", "8", "9", "10",
                                                      "11", "12", "13"}));
    EXPECT_EQ(in.F0, 1420);
    EXPECT_EQ(in.Dia, 4.6);
    EXPECT_EQ(in.HPBW, 45);
    EXPECT_EQ(in.SourceType, SourceMode::Flux);
    EXPECT_EQ(in.NF, 0.5);
    EXPECT_EQ(in.Ks, 1);
    EXPECT_EQ(in.DetSlope, 0.024788);
    EXPECT_EQ(in.NumRecords, 1);
}

TEST(ReadInputs, AntennaValueOnlyWithAnItemPicked) {
    FakeFields fields;
    // With no antenna item picked, AntennaInput is never read, so its bad text causes no error and
    // Dia and HPBW keep 5 and 45.
    fields.texts[InputField::AntennaCombo] = "";
    fields.texts[InputField::AntennaInput] = "not read";
    const SensitivityInputs none = ReadSensitivityInputs(fields.Reader());
    EXPECT_EQ(none.Dia, 5);
    EXPECT_EQ(none.HPBW, 45);
    // The third read is field 3, which confirms that field 2 was skipped.
    EXPECT_EQ(fields.reads[2], "3");  // straight on to the source list

    fields.texts[InputField::AntennaCombo] = "3dB Beam (deg)";
    fields.texts[InputField::AntennaInput] = "4.6";
    // The same fields are reused, so reads keeps growing; only the returned values are checked for
    // this second reading.
    const SensitivityInputs beam = ReadSensitivityInputs(fields.Reader());
    EXPECT_EQ(beam.Dia, 5);
    // In beam mode the value lands in HPBW, and Dia keeps 5.
    EXPECT_EQ(beam.HPBW, 4.6);
}

TEST(ReadInputs, FirstBadFieldEndsTheReading) {
    FakeFields fields;
    // An empty text is not a number, and it is the first field after the mode announcement.
    fields.texts[InputField::NoiseFigure] = "";
    try {
        ReadSensitivityInputs(fields.Reader());
        FAIL();
    } catch (const EConvertError& e) {
        EXPECT_EQ(e.Message(), "'' is not a valid floating point value");
    }
    // The source mode was announced before the noise figure failed; nothing after it was read.
    EXPECT_EQ(fields.reads, (std::vector<std::string>{"0", "1", "2", "3", "mode", "4"}));
}

}  // namespace
}  // namespace corvane
