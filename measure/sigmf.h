// SigMF recordings of raw I/Q: a ".sigmf-meta" JSON file that says what the samples are, and a
// ".sigmf-data" file of the samples themselves.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace corvane::measure {

enum class SigmfType {
    kCu8,    // interleaved unsigned bytes, exactly what an RTL-SDR delivers
    kCf32le  // interleaved little-endian 32-bit floats, full scale 1.0
};

struct SigmfCapture {
    std::uint64_t sampleStart = 0;  // index into the data file
    double frequency_Hz = 0;
    double utc_s = 0;  // UTC of the capture's first sample, seconds since 1970
    // Samples lost just before this capture, as the recorder counted them ("corvane:lost");
    // recordings from elsewhere leave it to the capture times.
    std::uint64_t lostBefore = 0;
};

struct SigmfMeta {
    SigmfType type = SigmfType::kCu8;
    double sampleRate_Hz = 0;
    std::string description;
    // At least one; a new capture begins after every gap in the recording.
    std::vector<SigmfCapture> captures;
};

std::size_t SampleBytes(SigmfType type);
const char* DatatypeName(SigmfType type);

// Reads the metadata of a recording from its JSON text. Throws MeasureError naming the field
// that is missing, of the wrong kind or out of range.
SigmfMeta ParseSigmfMeta(const std::string& json);
std::string SigmfMetaJson(const SigmfMeta& meta, const std::string& recorder);

// "night.sigmf-meta", "night.sigmf-data" or "night" all name the recording "night".
std::string SigmfBase(const std::string& path);

}  // namespace corvane::measure
