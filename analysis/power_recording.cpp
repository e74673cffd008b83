// Reading the power CSV a run records.
#include "analysis/power_recording.h"

#include <fstream>
#include <iterator>
#include <sstream>

#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "model/text_to_float.h"

namespace corvane::analysis {
namespace {

std::vector<std::string> Fields(const std::string& line) {
    std::vector<std::string> fields;
    std::stringstream in(line);
    for (std::string f; std::getline(in, f, ',');) fields.push_back(f);
    if (!line.empty() && line.back() == ',') fields.emplace_back();
    return fields;
}

}  // namespace

PowerRecording ParsePowerRecording(std::string_view text, const std::string& name) {
    PowerRecording r;
    bool columns = false;
    std::size_t lineNumber = 0;
    const auto fail = [&](const std::string& what) {
        throw AnalysisError("The recording \"" + name + "\" " + what + " (line " + std::to_string(lineNumber) + ").");
    };
    std::size_t at = 0;
    while (at < text.size()) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        std::string line(text.substr(at, end - at));
        at = end + 1;
        ++lineNumber;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (line.empty()) continue;
        if (line[0] == '#') {
            if (std::string key, value; format::ParseHeaderLine(line, key, value)) r.header[key] = std::move(value);
            continue;
        }
        if (!columns) {
            if (line != format::kPowerColumns) fail("is not a Corvane total-power recording");
            columns = true;
            continue;
        }
        const std::vector<std::string> f = Fields(line);
        if (f.size() != format::kPowerFields)
            fail("has a row of " + std::to_string(f.size()) + " fields, not " + std::to_string(format::kPowerFields));
        if (f[6] == format::kGapFlag) {
            ++r.gaps;
            continue;
        }
        PowerReading reading;
        const std::optional<double> utc = ParseUtc(f[0]);
        if (!utc) fail("has a time that is not UTC as 2026-12-12T21:13:58.250Z");
        reading.utc_s = *utc;
        try {
            reading.elapsed_s = TextToDouble(f[1], '.');
            reading.power = TextToDouble(f[2], '.');
            reading.adcRms = TextToDouble(f[3], '.');
            reading.clippedFraction = TextToDouble(f[4], '.');
        } catch (const Exception&) {
            fail("has a reading that is not a number");
        }
        r.readings.push_back(reading);
    }
    if (!columns) fail("is not a Corvane total-power recording");
    const auto start = r.header.find(std::string(format::kStartUtc));
    const std::optional<double> startUtc = start == r.header.end() ? std::nullopt : ParseUtc(start->second);
    if (startUtc)
        r.startUtc_s = *startUtc;
    else if (!r.readings.empty())
        r.startUtc_s = r.readings.front().utc_s - r.readings.front().elapsed_s;
    return r;
}

PowerRecording ReadPowerRecording(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    if (!file) throw AnalysisError("The recording \"" + path + "\" cannot be opened.");
    const std::string text((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    return ParsePowerRecording(text, path);
}

}  // namespace corvane::analysis
