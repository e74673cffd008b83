// A total-power recording read back: its header ("# key: value" lines) and its rows of UTC,
// elapsed time, power, ADC RMS and clipped fraction, gap rows counted apart.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "analysis/analysis_error.h"

namespace corvane::analysis {

struct PowerReading {
    double utc_s = 0, elapsed_s = 0;
    double power = 0, adcRms = 0, clippedFraction = 0;
};

struct PowerRecording {
    std::map<std::string, std::string> header;
    double startUtc_s = 0;
    std::vector<PowerReading> readings;
    int gaps = 0;
};

// Raises AnalysisError, naming the recording and the line, for a text that is not a Corvane
// power recording or a row that does not read.
PowerRecording ParsePowerRecording(std::string_view text, const std::string& name);
PowerRecording ReadPowerRecording(const std::string& path);

}  // namespace corvane::analysis
