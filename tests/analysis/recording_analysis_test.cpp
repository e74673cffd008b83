// What the analysis of a recording reads: the intervals and velocity ranges a user types, and
// the spectra beside a power recording. Each bad text or file is refused with its reason.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>

#include "analysis/power_recording.h"
#include "analysis/recording_analysis.h"
#include "analysis/utc_time.h"

namespace corvane::analysis {
namespace {

TEST(RecordingAnalysisTexts, IntervalsAndRangesAreReadOrRefused) {
    // The comma in "10,5" is taken as a decimal point and the en dash as the separator; the spaces
    // around the text are ignored.
    const auto interval = IntervalOf(" 10,5 \u2013 60 ");
    ASSERT_TRUE(interval);
    EXPECT_DOUBLE_EQ(interval->from_s, 10.5);
    EXPECT_DOUBLE_EQ(interval->to_s, 60);
    // An interval holds its start but not its end.
    EXPECT_TRUE(interval->Holds(10.5) && !interval->Holds(60));  // "0-1" and "1-2" meet
    // Each bad text gives an empty result rather than an exception: nothing typed, a lone number,
    // a backward or empty interval, a negative start, words, or three parts.
    for (const char* bad : {"", "10", "60-10", "5-5", "-5-10", "a-b", "1-2-3"}) EXPECT_FALSE(IntervalOf(bad)) << bad;

    // A load's several intervals: apart, in any order; an overlap or a bad part refuses them all.
    const auto load = IntervalsOf(" 300-360 ; 0-60;");
    // The parts keep the order they were typed in, and the empty part after the last semicolon is
    // dropped, so the text reads back unsorted as "300-360; 0-60".
    ASSERT_TRUE(load);
    ASSERT_EQ(load->parts.size(), 2u);
    EXPECT_TRUE(load->Holds(30) && load->Holds(300) && !load->Holds(100) && !load->Holds(360));
    EXPECT_EQ(IntervalsText(*load), "300-360; 0-60");
    // 59-61 crosses 0-60. 60-300 only touches 0-60 at 60 and 300-360 at 300, and since ends are
    // not held, it does not overlap.
    EXPECT_TRUE(load->Overlaps(LoadIntervals{{{59, 61}}}) && !load->Overlaps(LoadIntervals{{{60, 300}}}));
    // One overlapping part, or one part that is not an interval, refuses the whole list.
    for (const char* bad : {"", ";", "0-60; 50-70", "0-60; x", "0-60; 60"}) EXPECT_FALSE(IntervalsOf(bad)) << bad;

    // Ranges are written with ".." so that their bounds can be negative. The last bad case shows
    // that a bound as far out as -1e9 is refused.
    const auto ranges = VelocityRangesOf("-300..-150; 150..300;");
    ASSERT_TRUE(ranges);
    ASSERT_EQ(ranges->size(), 2u);
    EXPECT_DOUBLE_EQ((*ranges)[0].low_kms, -300);
    EXPECT_DOUBLE_EQ((*ranges)[1].high_kms, 300);
    for (const char* bad : {"", ";", "-300", "10..5", "a..b", "-1e9..0"}) EXPECT_FALSE(VelocityRangesOf(bad)) << bad;
}

// AnalysisOf collects what it cannot use into problems instead of throwing. Each case holds
// exactly one unusable or missing text, such as a cold interval with no hot one, or line-free
// ranges with no pointing.
TEST(RecordingAnalysisTexts, EachUnusableTextIsNamed) {
    const struct {
        ToolTexts texts;
        const char* key;
    } cases[] = {
        {{{"radiometer.cold", "0-10"}}, "radiometer.hot"},
        {{{"radiometer.cold", "0-10"}, {"radiometer.hot", "soon"}}, "radiometer.hot"},
        {{{"radiometer.cold", "0-10"}, {"radiometer.hot", "10-20"}, {"radiometer.tHot", "-4"}}, "radiometer.tHot"},
        {{{"radiometer.lineFree", "wide"}, {"radiometer.pointing", "83 22"}}, "radiometer.lineFree"},
        {{{"radiometer.lineFree", "-50..-20"}}, "radiometer.pointing"},
        {{{"radiometer.lineFree", "-50..-20"}, {"radiometer.pointing", "400 22"}}, "radiometer.pointing"},
        {{{"radiometer.lineFree", "-50..-20"}, {"radiometer.pointing", "83 22"}, {"radiometer.lineOrder", "9"}},
         "radiometer.lineOrder"},
    };
    for (const auto& c : cases) {
        std::vector<TextProblem> problems;
        AnalysisOf(c.texts, problems);
        // Exactly one problem per case, so a missing key is reported once, under its own name.
        ASSERT_EQ(problems.size(), 1u) << c.key;
        EXPECT_EQ(problems[0].key, c.key);
    }
}

// A spectra recording that does not read, and what the refusal must say.
void ExpectRefused(const std::string& text, const char* says) {
    try {
        ParseSpectraRecording(text, "s");
        ADD_FAILURE() << says;
    } catch (const AnalysisError& e) {
        // Only the reason must appear in the message. Any other wording around it is free.
        EXPECT_NE(e.Message().find(says), std::string::npos) << e.Message();
    }
}

TEST(SpectraRecording, AveragesBySpectrumFramesAndRefusesWhatIsNotOne) {
    // The comment row gives one frequency per channel, and the header names two channels, ch0 and
    // ch1.
    const std::string head = "# frequency_Hz,1420000000.0,1420001000.0\nutc,elapsed_s,frames,ch0,ch1\n";
    // Each channel is weighted by its row's frames: ch1 is (100 x 20 + 300 x 40) / 400 = 35.
    const AveragedSpectrum s = ParseSpectraRecording(
        head + "2026-12-13T00:00:00.000Z,1,100,10,20\n2026-12-13T00:00:10.000Z,11,300,30,40\n", "s");
    EXPECT_EQ(s.spectra, 2u);
    EXPECT_DOUBLE_EQ(s.power[0], 25);  // (100 x 10 + 300 x 30) / 400
    EXPECT_DOUBLE_EQ(s.lastUtc_s - s.firstUtc_s, 10);
    // The filter is given each row's elapsed time. Only the row at 1 s passes, so ch1 is that
    // row's 20, unweighted by the dropped row.
    const AveragedSpectrum kept =
        ParseSpectraRecording(head + "2026-12-13T00:00:00.000Z,1,100,10,20\n2026-12-13T00:00:10.000Z,11,300,30,40\n",
                              "s", [](double elapsed_s) { return elapsed_s < 5; });
    EXPECT_DOUBLE_EQ(kept.power[1], 20);

    // Refused in turn: a header from another recording, no rows, a short row, a non-UTC time, zero
    // frames, a word for a power, and falling frequencies.
    const struct {
        std::string text;
        const char* says;
    } bad[] = {
        {"utc,elapsed_s,power\n", "is not a Corvane spectra recording"},
        {head, "holds no spectrum"},
        {head + "2026-12-13T00:00:00.000Z,1,100,10\n", "has a row of 4 fields, not 5"},
        {head + "yesterday,1,100,10,20\n", "has a time that is not UTC"},
        {head + "2026-12-13T00:00:00.000Z,1,0,10,20\n", "has a spectrum of no frames"},
        {head + "2026-12-13T00:00:00.000Z,1,100,ten,20\n", "has a field that is not a number"},
        {"# frequency_Hz,2,1\nutc,elapsed_s,frames,ch0,ch1\n2026-12-13T00:00:00.000Z,1,100,10,20\n",
         "frequencies that do not rise"},
    };
    for (const auto& b : bad) ExpectRefused(b.text, b.says);
    // The spectra file sits beside the power file, with "-power.csv" swapped for "-spectra.csv". A
    // name without that ending gives an empty path.
    EXPECT_EQ(SpectraPathOf("/night/20261213T053036Z-power.csv"), "/night/20261213T053036Z-spectra.csv");
    EXPECT_EQ(SpectraPathOf("notes.txt"), "");
}

TEST(SwitchedSpectra, BothTuningsAreAveragedApartOrRefused) {
    const std::string head =
        "# frequency_Hz,1420000000.0,1420001000.0\n# reference_frequency_Hz,1420300000.0,1420301000.0\n"
        "utc,elapsed_s,frames,tuning,ch0,ch1\n";
    // Signal and reference rows are averaged apart. The two signal rows give (100 x 10 + 300 x 30)
    // / 400 = 25, and the one reference row is kept as it is.
    const AveragedSpectrum s = ParseSpectraRecording(head +
                                                         "2026-12-13T00:00:00.000Z,1,100,signal,10,20\n"
                                                         "2026-12-13T00:00:02.000Z,3,100,reference,30,40\n"
                                                         "2026-12-13T00:00:04.000Z,5,300,signal,30,40\n",
                                                     "s");
    ASSERT_TRUE(s.Switched());
    EXPECT_EQ(s.spectra, 2u);
    EXPECT_EQ(s.referenceSpectra, 1u);
    EXPECT_DOUBLE_EQ(s.power[0], 25);
    EXPECT_DOUBLE_EQ(s.referencePower[1], 40);
    EXPECT_DOUBLE_EQ(s.referenceFrequency_Hz[0] - s.frequency_Hz[0], 300e3);

    // Refused in turn: no reference rows, an unknown tuning, a row missing its tuning field, and a
    // tuning column without reference frequencies.
    const struct {
        std::string text;
        const char* says;
    } bad[] = {
        {head + "2026-12-13T00:00:00.000Z,1,100,signal,10,20\n", "holds no spectrum of the reference"},
        {head + "2026-12-13T00:00:00.000Z,1,100,sky,10,20\n", "neither signal nor reference"},
        {head + "2026-12-13T00:00:00.000Z,1,100,10,20\n", "has a row of 5 fields, not 6"},
        {"# frequency_Hz,1,2\nutc,elapsed_s,frames,tuning,ch0,ch1\n", "does not say the reference's channels"},
    };
    for (const auto& b : bad) ExpectRefused(b.text, b.says);
}

// What is not a recording is refused before it is read whole: a folder, a pipe that nobody
// writes (no wait), an endless device (no unbounded memory), a line longer than any recording
// has, and a file that is something else. Each says what it is.
TEST(PowerRecording, WhatIsNotARecordingFileIsRefusedAtOnce) {
    // The process id in the name keeps parallel runs of this test out of each other's folders.
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("corvane-refusals-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder / "a-folder");
    // Mode 0600: the pipe is created but never opened for writing.
    ASSERT_EQ(::mkfifo((folder / "a-pipe").c_str(), 0600), 0);
    {
        // 5 << 20 is 5 MiB of one line, past the 4 MiB limit the refusal names. The block closes
        // both streams so the files are complete before they are read.
        std::ofstream long_line(folder / "long-line.csv");
        long_line << std::string(5 << 20, 'x') << "\n";
        std::ofstream other(folder / "other.csv");
        other << "name,address\nAda,London\n";
    }
    const struct {
        std::string path;
        const char* says;
    } cases[] = {
        {(folder / "a-folder").string(), "is a folder, not a file"},
        {(folder / "a-pipe").string(), "is a pipe (FIFO), not a file"},
        {"/dev/zero", "is a device, not a file"},
        {(folder / "long-line.csv").string(), "has a line longer than 4 MiB"},
        {(folder / "other.csv").string(), "is not a Corvane total-power recording (line 1)"},
        {(folder / "missing.csv").string(), "cannot be opened"},
    };
    // The spectra reader must refuse the same paths too, though any reason is accepted there.
    for (const auto& c : cases) {
        try {
            ReadPowerRecording(c.path);
            ADD_FAILURE() << c.path << " was read";
        } catch (const AnalysisError& e) {
            EXPECT_NE(e.Message().find(c.says), std::string::npos) << e.Message();
        }
        try {
            ReadSpectraRecording(c.path);
            ADD_FAILURE() << c.path << " was read as spectra";
        } catch (const AnalysisError&) {
        }
    }
    std::filesystem::remove_all(folder);
}

// Rows read back as written, however the file ends; times anywhere in the calendar the
// recorder writes agree with the C library's own conversion.
TEST(PowerRecording, RowsAndTimesReadBackAsWritten) {
    // The first row ends in CRLF, the gap row has empty fields and lost samples, and the last row
    // has no final newline.
    const std::string text =
        "# Corvane total-power recording (test)\n# start_utc: 2028-02-29T23:59:59.500000Z\n"
        "utc,elapsed_s,power,adc_rms,clipped_fraction,samples,flags,lost_samples\n"
        "2028-02-29T23:59:59.750Z,0.2500,200.25,10.0062,0,500000,,0\r\n"
        "2028-03-01T00:00:00.000Z,0.5000,,,,0,gap,1200\n"
        "2028-03-01T00:00:00.250Z,0.7500,1e3,22.3607,0.001,500000,clip,0";
    const PowerRecording r = ParsePowerRecording(text, "r");
    // The gap row is counted in gaps, not kept as a reading.
    ASSERT_EQ(r.readings.size(), 2u);
    EXPECT_EQ(r.gaps, 1);
    EXPECT_DOUBLE_EQ(r.startUtc_s, 1835481599.5);  // date -u -d 2028-02-29T23:59:59 +%s
    // This is midnight of 1 March plus 0.25 s, 0.75 s after the start, across the leap day.
    EXPECT_DOUBLE_EQ(r.readings[1].utc_s, 1835481600.25);
    EXPECT_DOUBLE_EQ(r.readings[1].power, 1000);
    EXPECT_DOUBLE_EQ(r.readings[1].clippedFraction, 0.001);
    // Refused in turn: 29 February in a year that is not a leap year, month 13, hour 24, a space
    // for the T, and no Z.
    for (const char* bad : {"2027-02-29T00:00:00.000Z", "2026-13-01T00:00:00.000Z", "2026-12-13T24:00:00.000Z",
                            "2026-12-13 00:00:00.000Z", "2026-12-13T00:00:00.000"})
        EXPECT_FALSE(ParseUtc(bad)) << bad;
    // Each power must be refused as not a number, the empty one included, even though the gap row
    // above leaves its power empty.
    for (const char* bad : {"nan", "inf", " 1", "1;5", "0x10", ""}) {
        try {
            ParsePowerRecording(
                "utc,elapsed_s,power,adc_rms,clipped_fraction,samples,flags,lost_samples\n"
                "2026-12-13T00:00:00.000Z,0," +
                    std::string(bad) + ",10,0,1,,0\n",
                "r");
            ADD_FAILURE() << bad;
        } catch (const AnalysisError& e) {
            EXPECT_NE(e.Message().find("not a number"), std::string::npos) << e.Message();
        }
    }
}

}  // namespace
}  // namespace corvane::analysis
