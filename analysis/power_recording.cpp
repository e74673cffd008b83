// Reading the power CSV a run records, a line at a time, so that a month of rows takes memory
// for its readings and not for its text.
#include "analysis/power_recording.h"

#include <charconv>
#include <cmath>

#include "analysis/recording_file.h"
#include "analysis/recording_format.h"
#include "analysis/utc_time.h"

namespace corvane::analysis {
namespace {

// The recorder writes "." decimals whatever the locale, so the numbers read the same way.
bool ReadNumber(std::string_view field, double& value) {
    if (field.empty()) return false;
    const char* end = field.data() + field.size();
    const auto [at, error] = std::from_chars(field.data(), end, value);
    return error == std::errc() && at == end && std::isfinite(value);
}

class PowerReader {
public:
    explicit PowerReader(const std::string& name) : name_(name) {}

    // bytesLeft: what the file holds after this line. The readings to come are reserved from it
    // once the first rows tell their length, so that the vector is not grown by doubling (which
    // would hold up to twice the memory the rows need).
    void Line(std::string_view line, std::uint64_t bytesLeft = 0) {
        bytesLeft_ = bytesLeft;
        ++lineNumber_;
        rowBytes_ += line.size() + 1;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) return;
        if (line[0] == '#') {
            if (std::string key, value; format::ParseHeaderLine(line, key, value)) r_.header[key] = std::move(value);
            return;
        }
        if (!columns_) {
            if (line != format::kPowerColumns) Fail("is not a Corvane total-power recording");
            columns_ = true;
            rowBytes_ = 0;
            return;
        }
        Row(line);
    }

    PowerRecording Finish() {
        if (!columns_) Fail("is not a Corvane total-power recording");
        const auto start = r_.header.find(std::string(format::kStartUtc));
        const std::optional<double> startUtc = start == r_.header.end() ? std::nullopt : ParseUtc(start->second);
        if (startUtc)
            r_.startUtc_s = *startUtc;
        else if (!r_.readings.empty())
            r_.startUtc_s = r_.readings.front().utc_s - r_.readings.front().elapsed_s;
        return std::move(r_);
    }

private:
    [[noreturn]] void Fail(const std::string& what) const {
        throw AnalysisError("The recording \"" + name_ + "\" " + what + " (line " + std::to_string(lineNumber_) + ").");
    }

    void Row(std::string_view line) {
        std::string_view f[format::kPowerFields];
        std::size_t n = 0;
        for (std::size_t at = 0;; ++n) {
            const std::size_t comma = line.find(',', at);
            if (n < format::kPowerFields) f[n] = line.substr(at, comma == std::string_view::npos ? comma : comma - at);
            if (comma == std::string_view::npos) break;
            at = comma + 1;
        }
        ++n;
        if (n != format::kPowerFields)
            Fail("has a row of " + std::to_string(n) + " fields, not " + std::to_string(format::kPowerFields));
        if (f[6] == format::kGapFlag) {
            ++r_.gaps;
            return;
        }
        PowerReading reading;
        if (f[0].empty()) Fail(format::NoUtcText());
        const std::optional<double> utc = ParseUtc(f[0]);
        if (!utc) Fail("has a time that is not UTC as 2026-12-12T21:13:58.250Z");
        reading.utc_s = *utc;
        if (!ReadNumber(f[1], reading.elapsed_s) || !ReadNumber(f[2], reading.power) ||
            !ReadNumber(f[3], reading.adcRms) || !ReadNumber(f[4], reading.clippedFraction))
            Fail("has a reading that is not a number");
        if (r_.readings.size() == 64 && bytesLeft_ > 0) {
            const double perRow = static_cast<double>(rowBytes_) / 64.0;
            r_.readings.reserve(65 + static_cast<std::size_t>(static_cast<double>(bytesLeft_) / perRow * 1.02));
        }
        r_.readings.push_back(reading);
    }

    const std::string& name_;
    PowerRecording r_;
    bool columns_ = false;
    std::size_t lineNumber_ = 0;
    std::uint64_t bytesLeft_ = 0, rowBytes_ = 0;
};

}  // namespace

PowerRecording ParsePowerRecording(std::string_view text, const std::string& name) {
    PowerReader reader(name);
    for (std::size_t at = 0; at < text.size();) {
        const std::size_t end = std::min(text.find('\n', at), text.size());
        reader.Line(text.substr(at, end - at));
        at = end + 1;
    }
    return reader.Finish();
}

PowerRecording ReadPowerRecording(const std::string& path) {
    RecordingFile file(path, "recording");
    PowerReader reader(path);
    std::string_view line;
    while (file.NextLine(line)) reader.Line(line, file.Size() > file.Consumed() ? file.Size() - file.Consumed() : 0);
    return reader.Finish();
}

}  // namespace corvane::analysis
