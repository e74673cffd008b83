// The Radiometer's inputs as a setup keeps them, texts by key ("radiometer.tau"), turned into a
// run's settings and its source; shared by the window and corvane-record.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "measure/radiometer_run.h"
#include "measure/sample_source.h"
#include "measure/sigmf_source.h"
#include "planning/station_texts.h"

namespace corvane::measure {

// The three kinds of source, as "radiometer.source" names them (its inputs are listed with the
// other tools' texts: RadiometerInputTexts()).
inline constexpr const char* kRtlTcp = "rtl_tcp";
inline constexpr const char* kSoapy = "SoapySDR";
inline constexpr const char* kRecording = "recording";

struct RadiometerPlan {
    std::string source = kRtlTcp;
    std::string host;
    std::uint16_t port = 1234;
    std::string device;     // SoapySDR arguments
    std::string recording;  // a SigMF recording to replay
    // For a replay: the centre given (the Radiometer's or --frequency) where the recording gives
    // none, and a start given over the recording's (--start). Nothing when none is given.
    ReplayGiven given;
    RunSettings run;
};

// Reads the texts; each unusable one adds a problem under its key and leaves its default.
// mainFrequency_MHz is the main window's operating frequency, the centre of a live source when
// none is given; a replay takes its recording's own centre, and a centre given only where the
// recording says none.
RadiometerPlan RadiometerOf(const ToolTexts& texts, const std::string& mainFrequency_MHz, double nowUtc_s,
                            std::vector<TextProblem>& problems);
// A new source as the plan says (the run makes one for every connection).
std::unique_ptr<SampleSource> MakeSource(const RadiometerPlan& plan);
// The raw type the plan's source delivers, as the source itself says it (NativeType): what its
// raw I/Q is recorded as. Throws MeasureError for a recording that cannot be read.
SigmfType NativeTypeOf(const RadiometerPlan& plan);

// Where runs are recorded unless told otherwise: ~/Corvane/recordings/2026-12-12 (UTC date).
std::string DefaultRecordingFolder(double utc_s);

}  // namespace corvane::measure
