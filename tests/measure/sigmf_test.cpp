// SigMF recordings: metadata read or refused with a message naming what is wrong, and data files
// that are cut short, empty or not files at all.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <array>
#include <cstdlib>
#include <fstream>

#include "loopback.h"
#include "measure/measure_error.h"
#include "measure/sigmf.h"
#include "measure/sigmf_archive.h"
#include "measure/sigmf_source.h"

namespace corvane::measure {
namespace {

// A cu8 recording at 2.4 MS/s with two captures, at samples 0 and 1000, whose datetimes are one
// second apart; the replay test below turns that second into a gap of dropped samples.
const std::string kGood = R"({"global": {"core:datatype": "cu8", "core:sample_rate": 2400000, "core:version": "1.0.0"},
 "captures": [{"core:sample_start": 0, "core:frequency": 1420405752, "core:datetime": "2026-12-12T21:00:00.000Z"},
              {"core:sample_start": 1000, "core:frequency": 1420405752, "core:datetime": "2026-12-12T21:00:01.000Z"}]})";

// Reads kGood, then writes it with SigmfMetaJson and parses that output again, so the writer and
// the parser are checked against each other.
TEST(SigmfMeta, ReadsWhatARecordingNeeds) {
    const SigmfMeta meta = ParseSigmfMeta(kGood);
    EXPECT_EQ(meta.type, SigmfType::kCu8);
    EXPECT_EQ(meta.sampleRate_Hz, 2.4e6);
    ASSERT_EQ(meta.captures.size(), 2u);
    EXPECT_EQ(meta.captures[1].sampleStart, 1000u);
    // utc_s is optional; dereferencing it assumes both of kGood's datetimes were parsed, and their
    // difference must be exactly one second.
    EXPECT_DOUBLE_EQ(*meta.captures[1].utc_s - *meta.captures[0].utc_s, 1.0);
    // Written and read again, it is the same.
    const SigmfMeta again = ParseSigmfMeta(SigmfMetaJson(meta, "test"));
    EXPECT_EQ(again.captures.size(), 2u);
    EXPECT_DOUBLE_EQ(*again.captures[1].utc_s, *meta.captures[1].utc_s);
}

// Others' recordings need not say their frequency or their time: what is left out stays unknown,
// written back as left out, never as 0 Hz or 1970. A switched run's schedule reads back whole.
TEST(SigmfMeta, WhatARecordingLeavesOutStaysUnknown) {
    // Capture 0 gives neither frequency nor datetime, capture 1 only a frequency, capture 2 only a
    // datetime; the global block adds a corvane:switching schedule to be carried through.
    const SigmfMeta meta = ParseSigmfMeta(R"({"global": {"core:datatype": "ci16_le", "core:sample_rate": 1e6,
        "corvane:switching": {"offset_Hz": -2.5e5, "period_s": 1.5, "settle_s": 0}},
      "captures": [{"core:sample_start": 0},
                   {"core:sample_start": 10, "core:frequency": 1420e6},
                   {"core:sample_start": 20, "core:datetime": "2026-12-12T21:00:00Z"}]})");
    // Each check runs on the parsed metadata and on its written-and-reparsed copy, so a writer
    // that filled in a missing field would fail here.
    for (const SigmfMeta& m : {meta, ParseSigmfMeta(SigmfMetaJson(meta, "test"))}) {
        ASSERT_EQ(m.captures.size(), 3u);
        // An optional that is absent tests false, so this passes only when both fields of capture
        // 0 are unknown.
        EXPECT_FALSE(m.captures[0].frequency_Hz || m.captures[0].utc_s);
        EXPECT_EQ(m.captures[1].frequency_Hz, 1420e6);
        EXPECT_FALSE(m.captures[1].utc_s);
        EXPECT_FALSE(m.captures[2].frequency_Hz);
        EXPECT_TRUE(m.captures[2].utc_s);
        EXPECT_EQ(m.switching.offset_Hz, -2.5e5);
        EXPECT_EQ(m.switching.period_s, 1.5);
    }
    // The written JSON must leave out an unknown frequency, not write it as a zero.
    EXPECT_EQ(SigmfMetaJson(meta, "test").find("core:frequency\": 0"), std::string::npos);
    // kGood has no corvane:switching key, so the parsed schedule must report itself off.
    EXPECT_EQ(ParseSigmfMeta(kGood).switching.On(), false);
}

// Each case is metadata that ParseSigmfMeta must refuse, together with a fragment its message must
// contain.
TEST(SigmfMeta, BrokenMetadataSaysWhatIsWrong) {
    struct Case {
        std::string json;
        std::string message;
    };
    // Only a substring is matched, so the message may say more. Numbers appear as the parser
    // prints them, for example 1e300 as "1e+300". Capture numbers count from 1.
    const Case cases[] = {
        {"", "is not valid JSON"},
        {"{\"global\": ", "is not valid JSON"},
        {"[1, 2]", "is not a JSON object"},
        {"{}", "has no \"global\""},
        {R"({"global": 5, "captures": []})", "\"global\" that is not an object"},
        {R"({"global": {"core:sample_rate": 1e6}, "captures": []})", "has no \"core:datatype\""},
        {R"({"global": {"core:datatype": "cu16_le", "core:sample_rate": 1e6}})",
         "\"cu16_le\"; Corvane replays \"cu8\", \"ci8\", \"ci16_le\" and \"cf32_le\""},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e-300}})",
         "core:sample_rate as 1e-300, outside 1 kS/s to 1 GS/s"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e12}})", "outside 1 kS/s to 1 GS/s"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6, "core:extensions": [{"name": "antenna", "version": "1.0.0", "optional": false}]}})",
         "requires the extension \"antenna\""},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6, "core:extensions": "all"}})",
         "core:extensions as \"all\", not a list"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [{"core:sample_start": 0, "core:frequency": 1e300, "core:datetime": "2026-12-12T21:00:00Z"}]})",
         "core:frequency of capture 1 as 1e+300, outside 1 Hz to 1 THz"},
        {R"({"global": {"core:datatype": 8, "core:sample_rate": 1e6}})", "the data type \"8\""},
        {R"({"global": {"core:datatype": "cu8"}})", "has no \"core:sample_rate\""},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": "fast"}})", "core:sample_rate as string"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": -1}})", "not a positive number"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}})", "has no \"captures\""},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": []})", "has no captures"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [3]})",
         "capture 1 that is not an object"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [{"core:sample_start": -1, "core:frequency": 1e9, "core:datetime": "2026-12-12T21:00:00Z"}]})",
         "core:sample_start of capture 1"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [{"core:sample_start": 0, "core:frequency": "1e9"}]})",
         "core:frequency of capture 1 as string"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [{"core:sample_start": 0, "core:datetime": 1700000000}]})",
         "core:datetime of capture 1 as 1700000000, not a UTC time"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6, "corvane:switching": {"offset_Hz": 0, "period_s": 1, "settle_s": 0}}, "captures": [{"core:sample_start": 0}]})",
         "offset of corvane:switching as 0"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6, "corvane:switching": {"offset_Hz": 1e5, "settle_s": 0}}, "captures": [{"core:sample_start": 0}]})",
         "has no \"period_s\" in corvane:switching"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6, "corvane:switching": {"offset_Hz": 1e5, "period_s": 1, "settle_s": 2}}, "captures": [{"core:sample_start": 0}]})",
         "settling time of corvane:switching as 2"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [{"core:sample_start": 0, "core:frequency": 1e9, "core:datetime": "2027-02-30T21:00:00Z"}]})",
         "not a UTC time"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [{"core:sample_start": 5, "core:frequency": 1e9, "core:datetime": "2026-12-12T21:00:00Z"}]})",
         "does not start at sample 0"},
        {R"({"global": {"core:datatype": "cu8", "core:sample_rate": 1e6}, "captures": [{"core:sample_start": 0, "core:frequency": 1e9, "core:datetime": "2026-12-12T21:00:00Z"}, {"core:sample_start": 0, "core:frequency": 1e9, "core:datetime": "2026-12-12T21:00:00Z"}]})",
         "capture 2 starting before"},
    };
    // The parse must throw MeasureError; returning normally is a failure, and an exception of any
    // other type escapes the catch and also fails the test.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.json);
        try {
            ParseSigmfMeta(c.json);
            ADD_FAILURE() << "accepted";
        } catch (const MeasureError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

// Each test gets its own temporary folder, and every file it writes goes there.
class SigmfFiles : public ::testing::Test {
protected:
    // Writes name.sigmf-meta and a data file of dataBytes bytes alternating 120 and 140, then
    // returns the path without an extension. As cu8, each byte pair reads as I = 120 − 127.5 =
    // −7.5 and Q = 140 − 127.5 = 12.5.
    std::string Write(const std::string& name, const std::string& meta, std::size_t dataBytes) {
        const std::string base = (folder_.Path() / name).string();
        // The unnamed ofstream is destroyed at the end of the statement, which flushes and closes
        // the file before anything reads it.
        std::ofstream(base + ".sigmf-meta") << meta;
        std::ofstream data(base + ".sigmf-data", std::ios::binary);
        for (std::size_t k = 0; k < dataBytes; ++k) data.put(static_cast<char>(k % 2 ? 140 : 120));
        return base;
    }
    testing::TemporaryFolder folder_;
};

TEST_F(SigmfFiles, ReplaysWholeSamplesAndMarksTheGapBetweenCaptures) {
    // 3001 bytes: 1500 whole cu8 samples of two bytes each, and one byte left over.
    const std::string base = Write("two", kGood, 2 * 1500 + 1);  // ends one byte into a sample
    // The notice about the partial sample exists right after construction, before Start.
    SigmfSource source(base + ".sigmf-data");
    EXPECT_NE(source.Notice().find("ends 1 bytes into a sample"), std::string::npos) << source.Notice();
    source.Start(SourceSettings{});
    std::array<Sample, 4096> out;
    ReadResult first = source.Read(out);
    // The buffer holds 4096 samples, but the read stops at the capture boundary at sample 1000.
    EXPECT_EQ(first.count, 1000u);  // up to the second capture
    EXPECT_EQ(first.lostBefore, 0u);
    EXPECT_EQ(out[0], Sample(-7.5f, 12.5f));
    ReadResult second = source.Read(out);
    EXPECT_EQ(second.count, 500u);
    // One second at 2.4 MS/s is 2 400 000 samples. The first capture held only 1000 of them, so 2
    // 399 000 are reported lost before the second capture.
    EXPECT_EQ(second.lostBefore, 2400000u - 1000u);  // one second between captures of 1000 samples
    // After 1500 samples only the stray byte is left, and it is never returned as a sample.
    EXPECT_EQ(source.Read(out).count, 0u);
    EXPECT_TRUE(source.AtEnd());
}

TEST_F(SigmfFiles, UnusableRecordingsAreRefusedWithAMessage) {
    struct Case {
        const char* what;
        std::string path;
        std::string message;
    };
    // 1998 bytes make 999 samples, one short of sample 1000, where capture 2 begins.
    const std::string truncated = Write("truncated", kGood, 2 * 999);
    const std::string missingData = Write("nodata", kGood, 0);
    // Leaves the metadata in place but takes away its data file.
    std::filesystem::remove(missingData + ".sigmf-data");
    const std::string dir = (folder_.Path() / "dir").string();
    // A directory named like a metadata file.
    std::filesystem::create_directories(dir + ".sigmf-meta");
    // Opening a FIFO for reading blocks until a writer opens it, so the source must check the file
    // type before it opens the file.
    const std::string fifo = (folder_.Path() / "fifo").string();
    ::mkfifo((fifo + ".sigmf-meta").c_str(), 0600);
    const Case cases[] = {
        {"a data file shorter than its captures", truncated,
         "is truncated: it holds 999 samples, but capture 2 starts at sample 1000"},
        {"no data file", missingData, "cannot open the recording's data file"},
        {"no recording at all", (folder_.Path() / "none").string(), "cannot open the recording's metadata"},
        {"a folder", dir, "is not a regular file"},
        {"a FIFO, which would hang a reader", fifo, "is not a regular file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        try {
            // Every refusal must come from the constructor itself; Start is never reached.
            SigmfSource source(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const MeasureError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

// Others' files: keys of other namespaces and optional extensions are read past, annotations
// ignored; each sample type reads as the same steps of the 8-bit ADC.
TEST_F(SigmfFiles, OthersFilesOfEveryTypeReadAsTheSameSteps) {
    // Each row encodes the same sample in a different format: ci16_le's −16384 and 8192 of 32768,
    // and cf32_le's −0.5 and 0.25, times 128 give −64 and 32. For cu8, 64 and 160 less 127.5 give
    // −63.5 and 32.5.
    const struct {
        const char* type;
        std::vector<std::uint8_t> bytes;  // one sample: I = -64 steps, Q = +32 steps
    } cases[] = {
        {"cu8", {64, 160}},  // 63.5 and 159.5 would be exact; the nearest bytes are half a step off
        {"ci8", {0xC0, 0x20}},
        {"ci16_le", {0x00, 0xC0, 0x00, 0x20}},           // -16384 and 8192: full scale is 32768
        {"cf32_le", {0, 0, 0, 0xBF, 0, 0, 0x80, 0x3E}},  // -0.5 and 0.25
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type);
        // The metadata carries an optional extension, keys of other namespaces and an annotations
        // list, all of which the reader must skip without refusing the file.
        const std::string meta = std::string(R"({"global": {"core:datatype": ")") + c.type +
                                 R"(", "core:sample_rate": 250000, "core:version": "1.0.0",
                 "core:extensions": [{"name": "antenna", "version": "1.0.0", "optional": true}],
                 "antenna:gain": 20, "other:anything": {"nested": [1, 2]}},
             "captures": [{"core:sample_start": 0, "core:frequency": 1420405752,
                           "core:datetime": "2026-12-12T21:00:00Z", "other:note": "x"}],
             "annotations": [{"core:sample_start": 0, "core:sample_count": 1, "core:label": "a"}]})";
        const std::string base = (folder_.Path() / c.type).string();
        std::ofstream(base + ".sigmf-meta") << meta;
        {
            // Inside its own block, so the data file is closed and flushed before SigmfSource
            // opens it.
            std::ofstream data(base + ".sigmf-data", std::ios::binary);
            data.write(reinterpret_cast<const char*>(c.bytes.data()), static_cast<std::streamsize>(c.bytes.size()));
        }
        // Given the base path with no extension, as in the refusal cases above.
        SigmfSource source(base);
        source.Start(SourceSettings{});
        std::array<Sample, 4> out;
        ASSERT_EQ(source.Read(out).count, 1u);
        const bool cu8 = std::string(c.type) == "cu8";
        EXPECT_FLOAT_EQ(out[0].real(), cu8 ? -63.5f : -64.0f);
        EXPECT_FLOAT_EQ(out[0].imag(), cu8 ? 32.5f : 32.0f);
    }
    // A data file without one whole sample is refused, not replayed as an empty run.
    const std::string base = (folder_.Path() / "short").string();
    std::ofstream(base + ".sigmf-meta") << kGood;
    // One byte is less than the two bytes of a cu8 sample.
    std::ofstream(base + ".sigmf-data", std::ios::binary) << "x";
    try {
        SigmfSource source(base);
        ADD_FAILURE() << "accepted";
    } catch (const MeasureError& e) {
        EXPECT_NE(e.Message().find("holds not one whole sample of cu8"), std::string::npos) << e.Message();
    }
}

// Starts the source and reads until AtEnd, joining the samples of every read. lostBefore is
// dropped, so gaps between captures are not counted. The loop ends only once the source reports
// its end.
std::vector<Sample> ReplayWhole(SigmfSource& source) {
    source.Start(SourceSettings{});
    std::vector<Sample> all;
    std::array<Sample, 4096> out;
    while (!source.AtEnd()) {
        const ReadResult r = source.Read(out);
        all.insert(all.end(), out.begin(), out.begin() + static_cast<std::ptrdiff_t>(r.count));
    }
    return all;
}

// An archive replays as its pair does, whichever kind of tar holds it; what is not one, or holds
// no recording, or was cut short, is refused.
TEST_F(SigmfFiles, AnArchiveReplaysAsItsPairDoes) {
    const auto folder = folder_.Path().string();
    std::filesystem::create_directories(folder_.Path() / "rec");
    // A folder holding only a metadata file, used below for an archive with no recording in it.
    std::filesystem::create_directories(folder_.Path() / "lonely");
    const std::string base = Write("rec/rec", kGood, 2 * 1500);
    std::ofstream(folder + "/lonely/lonely.sigmf-meta") << kGood;
    SigmfSource pair(base);
    // The pair replayed directly is the reference that each archive's replay must match.
    const std::vector<Sample> expected = ReplayWhole(pair);
    // Tars `member` relative to the folder with -C, so entries are stored under the member's own
    // name. A failed tar is reported but not fatal, and the archive path is returned all the same.
    const auto tar = [&](const std::string& format, const std::string& member) {
        const std::string archive = folder + "/" + format + "-" + member + ".sigmf";
        const std::string command = "tar -C '" + folder + "' --format=" + format + " -cf '" + archive + "' " + member;
        EXPECT_EQ(std::system(command.c_str()), 0) << command;
        return archive;
    };
    for (const char* format : {"ustar", "gnu", "pax"}) {
        SCOPED_TRACE(format);
        SigmfSource source(tar(format, "rec"));
        EXPECT_EQ(source.Meta().captures.size(), 2u);
        EXPECT_EQ(ReplayWhole(source), expected);
    }
    const std::string cut = folder + "/cut.sigmf";
    // The cut archive starts as a whole pax archive and is then shortened.
    std::filesystem::copy_file(tar("pax", "rec"), cut);
    {
        std::ifstream in(cut, std::ios::binary);
        // Parses the whole archive to learn where the data member's bytes begin. The stream closes
        // when the block ends, before the file is resized.
        const SigmfArchive whole = ReadSigmfArchive(in, std::filesystem::file_size(cut), 1 << 20);
        // Keeps only the data member's first 100 bytes, 50 cu8 samples of the 1500 the metadata
        // promises.
        std::filesystem::resize_file(cut, whole.dataOffset + 100);  // into the samples
    }
    const std::string plain = folder + "/plain.sigmf";
    // 2048 bytes of 'x', which fill four 512-byte tar blocks but form no valid tar header.
    std::ofstream(plain) << std::string(2048, 'x');
    const struct {
        std::string path, message;
    } refused[] = {
        {plain, "is not a SigMF archive"},
        {tar("ustar", "lonely"), "holds no SigMF recording"},
        {cut, "runs past the archive's end"},
    };
    // Each path must be refused while the source is being constructed, with a message containing
    // the expected fragment.
    for (const auto& c : refused) {
        SCOPED_TRACE(c.path);
        try {
            SigmfSource source(c.path);
            ADD_FAILURE() << "accepted";
        } catch (const MeasureError& e) {
            EXPECT_NE(e.Message().find(c.message), std::string::npos) << e.Message();
        }
    }
}

}  // namespace
}  // namespace corvane::measure
