// The calculation cycle from a Setup: the order of what it hands out and where a failure stops it.
#include <gtest/gtest.h>

#include <sstream>

#include "model/calculation_cycle.h"
#include "model/setup.h"

namespace corvane {
namespace {

using Kind = CalculationEvent::Kind;

// Runs RecordCalculation on a Setup made from the window's initial texts with an antenna and a
// source picked, and checks the transcript it gives back: the order of event kinds, the order of
// field events against ResultFields(), formatted values, and where an error or a notice falls.
// WorkedExample is the shared start, and each test changes one text of it. Kinds strips each event
// down to its kind so that a whole run compares as one vector. The last test checks how a Setup
// prints and how an input field is looked up by name.
Setup WorkedExample(std::string_view source = kSourceItems[0]) {
    corvane::Setup setup = Setup::Initial();
    setup.Text(InputField::AntennaCombo) = std::string(kAntennaItems[0]);
    setup.Text(InputField::SourceCombo) = std::string(source);
    return setup;
}

std::vector<Kind> Kinds(const CalculationTranscript& t) {
    std::vector<Kind> kinds;
    for (const auto& e : t.events) kinds.push_back(e.kind);
    return kinds;
}

TEST(CalculationCycle, HandsOutEveryResultInTheWindowsOrder) {
    const CalculationTranscript t = RecordCalculation(SetupReader(WorkedExample()));
    ASSERT_FALSE(t.Failed());
    // Captions come first, then six fields, the antenna-figures marker, ten more fields and the
    // sweep; a change in either field count breaks this.
    std::vector<Kind> expected{Kind::Captions};
    expected.insert(expected.end(), 6, Kind::Field);
    expected.push_back(Kind::AntennaFiguresShown);
    expected.insert(expected.end(), 10, Kind::Field);
    expected.push_back(Kind::Sweep);
    EXPECT_EQ(Kinds(t), expected);

    std::vector<ResultField> order;
    for (const auto& e : t.events)
        if (e.kind == Kind::Field) order.push_back(e.field);
    // Field events must follow ResultFields() position by position, which holds only while the
    // table has at least as many entries as fields were shown.
    for (std::size_t i = 0; i < order.size(); ++i) EXPECT_EQ(order[i], ResultFields()[i].field);
    EXPECT_EQ(t.FieldText(ResultField::InputSrcBot), "-136.03");
    EXPECT_EQ(t.captions->InputTop, "Added Temp. from Source (mK)");
}

TEST(CalculationCycle, ConversionErrorAfterTheSourceModeKeepsOnlyTheCaptions) {
    corvane::Setup setup = WorkedExample();
    // An empty text fails conversion, so the run holds only the captions and then one Error event,
    // with no field shown.
    setup.Text(InputField::NoiseFigure) = "";
    const CalculationTranscript t = RecordCalculation(SetupReader(setup));
    EXPECT_EQ(Kinds(t), (std::vector<Kind>{Kind::Captions, Kind::Error}));
    EXPECT_EQ(t.errorType, "EConvertError");
    EXPECT_EQ(t.errorMessage, "'' is not a valid floating point value");
}

TEST(CalculationCycle, ZeroNoiseFigureStopsAtGoverT) {
    corvane::Setup setup = WorkedExample();
    setup.Text(InputField::NoiseFigure) = "0";
    const CalculationTranscript t = RecordCalculation(SetupReader(setup));
    EXPECT_EQ(t.errorType, "EZeroDivide");
    EXPECT_EQ(t.FieldText(ResultField::SystemTemp), "0.00");
    // FieldText tests false for a field never handed out: SystemTemp was shown as 0.00, but the
    // step for GoverT threw first, so neither it nor the sweep appears.
    EXPECT_FALSE(t.FieldText(ResultField::GoverT));
    EXPECT_FALSE(t.sweep);
}

TEST(CalculationCycle, NoticesTakeTheirPlaceInTheStream) {
    // With the second source item and a level of 0, log10 of zero gives a notice and the bottom
    // value prints as "  -INF" instead of stopping the run.
    corvane::Setup setup = WorkedExample(kSourceItems[1]);
    setup.Text(InputField::SourceLevelEdit) = "0";
    const CalculationTranscript t = RecordCalculation(SetupReader(setup));
    EXPECT_EQ(t.Notices(), std::vector<std::string>{"log10: SING error"});
    // find_if takes the first notice; the prev and next checks below assume that it is neither the
    // first event nor the last.
    const auto notice = std::find_if(t.events.begin(), t.events.end(), [](auto& e) { return e.kind == Kind::Notice; });
    // During the source stage, before its fields are shown.
    EXPECT_EQ(std::prev(notice)->kind, Kind::AntennaFiguresShown);
    EXPECT_EQ(std::next(notice)->field, ResultField::AntTemp);
    EXPECT_EQ(t.FieldText(ResultField::InputSrcBot), "  -INF");
}

TEST(SetupRecord, InitialTextsPrintReadably) {
    std::ostringstream text;
    text << corvane::Setup::Initial();
    // Each input prints as its name, a colon and its text in quotes, on a line of its own.
    EXPECT_NE(text.str().find("NoiseFigure: \".5\"\n"), std::string::npos);
    EXPECT_NE(text.str().find("SensitivityConstant: \"1.000\"\n"), std::string::npos);
    EXPECT_EQ(InputFieldNamed("DetectBW"), InputField::DetectBW);
    // A name with no input field gives an empty result rather than some default field.
    EXPECT_FALSE(InputFieldNamed("Frequency"));
}

}  // namespace
}  // namespace corvane
