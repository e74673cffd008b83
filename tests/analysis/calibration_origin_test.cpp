// A calibration belongs to its run: another run's recording is read in kelvin by it only when
// the user carries it over, and then with its age and each receiver setting that differs said.
#include <gtest/gtest.h>

#include "analysis/calibration_origin.h"
#include "analysis/recording_format.h"

namespace corvane::analysis {
namespace {

PowerRecording RecordingOf(const std::string& run, const std::string& gain, double startUtc_s) {
    PowerRecording r;
    r.startUtc_s = startUtc_s;
    r.header[std::string(format::kRun)] = run;
    r.header[std::string(format::kGain)] = gain;
    r.header[std::string(format::kSampleRate)] = "1024000";
    r.header[std::string(format::kCentre)] = "1420405751.768";
    return r;
}

bool Mentions(const std::vector<std::string>& notes, const std::string& text) {
    for (const std::string& n : notes)
        if (n.find(text) != std::string::npos) return true;
    return false;
}

TEST(CalibrationOrigin, KelvinOnlyForItsOwnRunOrWhenCarriedOver) {
    // The calibration's time; each recording starts relative to it, so +3 h reads back as "made
    // 3.0 h before" and +600 s as "made 10 min before".
    const double made = 1797037080;  // 2026-12-12T00:58:00Z
    // The origin comes from run A's own recording at 40 dB, taken 600 s before the calibration,
    // and is shared by every case that places one.
    const CalibrationOrigin origin = OriginOfRecording(RecordingOf("A", "40", made - 600), nullptr, made);
    struct Case {
        const char* what;
        PowerRecording recording;
        std::optional<CalibrationOrigin> origin;
        bool carried;
        std::optional<double> kelvin;
        std::vector<std::string> said;
        // Only the last case expects a warning: it alone changes receiver settings from the
        // origin's.
        bool warned = false;
    } cases[] = {
        {"its own run", RecordingOf("A", "40", made - 600), origin, false, 2.5, {"this run's own calibration"}},
        {"another run",
         RecordingOf("B", "40", made + 7200),
         origin,
         false,
         std::nullopt,
         {"belongs to another run", "radiometer.carryCalibration", "run A"}},
        {"a calibration nobody placed",
         RecordingOf("B", "40", made),
         std::nullopt,
         false,
         std::nullopt,
         {"belongs to another run"}},
        {"carried over, as it was",
         RecordingOf("B", "40", made + 3 * 3600),
         origin,
         true,
         2.5,
         {"carried over", "made 3.0 h before"}},
        {"carried over to another gain and rate",
         [&] {
             // Gain 30 against the origin's 40 and 2400000 S/s against 1024000, so both settings
             // must be named in the notes.
             PowerRecording r = RecordingOf("B", "30", made + 600);
             r.header[std::string(format::kSampleRate)] = "2400000";
             return r;
         }(),
         origin,
         true,
         2.5,
         {"made 10 min before", "with a gain of 40 dB, this recording with a gain of 30 dB",
          "a sample rate of 1.024 MS/s, this recording with a sample rate of 2.4 MS/s"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        std::vector<std::string> notes;
        // A calibration of 2.5 with the case's origin and carry flag: kelvin comes back as 2.5
        // only for its own run or when carried, otherwise nullopt.
        EXPECT_EQ(KelvinFor({2.5, c.origin, c.carried}, c.recording, nullptr, notes), c.kelvin);
        for (const std::string& s : c.said)
            EXPECT_TRUE(Mentions(notes, s)) << s << " in " << ::testing::PrintToString(notes);
        // Checked both ways, so an unexpected warning fails as well as a missing one.
        EXPECT_EQ(Mentions(notes, "Warning"), c.warned) << ::testing::PrintToString(notes);
    }
}

TEST(CalibrationOrigin, ReadsBackAsWrittenAndNoValueBreaksItsText) {
    CalibrationOrigin o;
    o.run = "20261212T005800Z-1a2b";
    o.madeUtc_s = 1797037080;
    // The centre value holds a "; run=" text; the written origin must not contain it, and only
    // gain_dB and channels read back.
    o.receiver = {{"gain_dB", "automatic"}, {"channels", "1024"}, {"centre_Hz", "1420e6; run=forged"}};
    const std::string text = OriginText(o);
    EXPECT_EQ(text.find("forged"), std::string::npos) << text;
    const std::optional<CalibrationOrigin> back = OriginOf(text);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->run, o.run);
    EXPECT_EQ(back->madeUtc_s, o.madeUtc_s);
    EXPECT_EQ(back->receiver.size(), 2u);
    EXPECT_EQ(back->receiver.at("gain_dB"), "automatic");
    // Text with no run, no readable made time, or no key=value form must give no origin.
    for (const char* bad : {"", "run=A", "run=A; made=yesterday", "made 2026-12-12T00:58:00Z"})
        EXPECT_FALSE(OriginOf(bad)) << bad;
}

}  // namespace
}  // namespace corvane::analysis
