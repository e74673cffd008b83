// Setup files: the round trip, and every kind of bad file with the message it gives.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "files/setup_file.h"

namespace corvane {
namespace {

// Builds a setup whose texts test the writer: a comma decimal with blanks around it, an empty
// field, a leading blank, a quote and a backslash, a newline, and characters outside ASCII up to
// four UTF-8 bytes long, plus two tool texts.
corvane::Setup Unusual() {
    corvane::Setup setup = corvane::Setup::Initial();
    setup.Text(InputField::OprFreq) = " 1420,405 ";  // kept exactly as typed, blanks and comma included
    setup.Text(InputField::NoiseFigure) = "";
    setup.Text(InputField::SourceCombo) = " Detector Output (V)";
    setup.Text(InputField::SourceLevelEdit) = "0.71\"quoted\"\\";
    setup.notes = "Club dish, 3 m\nfeed: \u00e9t\u00e9 2026 \U0001F4E1";
    setup.tools["budget.elevation"] = " 45 ";
    setup.tools["planner.sources"] = "Cas A;Sun";
    return setup;
}

// Writing and then reading back must give an equal setup, so no text was trimmed or changed. It
// must also give no remarks, since nothing in the file is unknown.
TEST(SetupFile, RoundTripKeepsEveryTextExactly) {
    const corvane::Setup setup = Unusual();
    const SetupFileContents back = ReadSetupJson(WriteSetupJson(setup), "club.corvane");
    EXPECT_EQ(back.setup, setup);
    EXPECT_TRUE(back.remarks.empty());
}

// Loads a written file from a temporary folder, then a missing file, then an oversized one. For
// the missing file, the message carries the file's name without its folder, and the system's
// reason.
TEST(SetupFile, LoadsFromDiskAndNamesMissingFiles) {
    const auto dir = std::filesystem::temp_directory_path() / "corvane-setup-test";
    std::filesystem::create_directories(dir);
    const std::string path = (dir / "club.corvane").string();
    std::ofstream(path) << WriteSetupJson(Unusual());
    EXPECT_EQ(LoadSetupFile(path).setup, Unusual());
    try {
        LoadSetupFile((dir / "gone.corvane").string());
        // Reached only if no exception was thrown.
        FAIL();
    } catch (const ESetupFile& e) {
        EXPECT_EQ(e.Message(), "The setup file \"gone.corvane\" cannot be opened: No such file or directory.");
    }
    // Overwrites the good file with one byte more than the limit. Only the exception's type is
    // checked here, not its message.
    std::ofstream(path) << std::string(kMaxSetupFileBytes + 1, ' ');
    EXPECT_THROW(LoadSetupFile(path), ESetupFile);
    std::filesystem::remove_all(dir);
}

// One bad-file case: its name labels the test, its text is read, and its message is what must
// follow the common prefix naming the file.
struct BadFile {
    const char* name;
    std::string text;
    const char* message;
};
// Lets gtest label a failing case by its name instead of printing its text.
void PrintTo(const BadFile& c, std::ostream* os) { *os << c.name; }

class BadSetupFile : public ::testing::TestWithParam<BadFile> {};

// Every case must throw ESetupFile. The prefix is added here, so each case gives only the ending
// of its message.
TEST_P(BadSetupFile, SaysWhatIsWrong) {
    try {
        ReadSetupJson(GetParam().text, "x.corvane");
        FAIL() << "no error";
    } catch (const ESetupFile& e) {
        EXPECT_EQ(e.Message(), std::string("The setup file \"x.corvane\" ") + GetParam().message);
    }
}

// A valid file of the initial setup; the Truncated case keeps its first half.
const std::string kGood = WriteSetupJson(corvane::Setup::Initial());

INSTANTIATE_TEST_SUITE_P(
    Kinds, BadSetupFile,
    ::testing::Values(
        BadFile{"Empty", "", "ends too early: it is cut short or empty."},
        BadFile{"Truncated", kGood.substr(0, kGood.size() / 2), "ends too early: it is cut short or empty."},
        BadFile{"Syntax", "{\n  \"format\": \"corvane-setup\",\n  \"version\": 1,,\n}",
                "is not valid JSON at line 3, column 16."},
        BadFile{"HugeNumber", "{\"version\": 1111111000000000514e554249058164211}",
                "holds a number too large to read: it is not a Corvane setup."},
        BadFile{"NotUtf8", "{\"notes\": \"caf\xe9\"}", "is not UTF-8 text (line 1, column 15)."},
        BadFile{"OtherFormat", R"({"format": "gnuradio", "version": 1, "fields": {}})",
                "does not hold a Corvane setup."},
        BadFile{"NotAnObject", "[1, 2]", "does not hold a Corvane setup."},
        BadFile{"NewerVersion", R"({"format": "corvane-setup", "version": 7, "fields": {}})",
                "was written in format version 7; this Corvane reads version 1 and older."},
        BadFile{"NoVersion", R"({"format": "corvane-setup", "fields": {}})", "has no format version."},
        BadFile{"FieldNotText", R"({"format": "corvane-setup", "version": 1, "fields": {"OprFreq": 1420}})",
                "has a field \"OprFreq\" that is not a text."},
        BadFile{"FieldsNotObject", R"({"format": "corvane-setup", "version": 1, "fields": "1420"})",
                "has a \"fields\" that is not a set of fields."}),
    [](const auto& info) { return info.param.name; });

// An unknown top-level entry and an unknown field are both dropped, each with a remark. The known
// field still loads.
TEST(SetupFile, UnknownEntriesAreLeftOutAndSaid) {
    const std::string text =
        R"({"format": "corvane-setup", "version": 1, "colour": "blue", "fields": {"OprFreq": "1296", "Flux": "3"}})";
    const SetupFileContents c = ReadSetupJson(text, "x.corvane");
    EXPECT_EQ(c.setup.Text(InputField::OprFreq), "1296");
    // A field the file leaves out keeps its initial text.
    EXPECT_EQ(c.setup.Text(InputField::NoiseFigure), ".5");  // missing: the initial text
    // At least two remarks, so others may lie between; the field's remark comes first and the
    // entry's last.
    ASSERT_GE(c.remarks.size(), 2u);
    EXPECT_EQ(c.remarks.front(), "the unknown field \"Flux\" was left out");
    EXPECT_EQ(c.remarks.back(), "the unknown entry \"colour\" was left out");
}

}  // namespace
}  // namespace corvane
