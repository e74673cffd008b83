// SigMF recordings of raw I/Q: a ".sigmf-meta" JSON file that says what the samples are, and a
// ".sigmf-data" file of the samples themselves.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "measure/frequency_switching.h"

namespace corvane::measure {

// The sample types a replay reads, each scaled to the steps of an RTL-SDR's 8-bit ADC so that a
// level reads alike from any source: the full scale of an integer type's range, or 1.0 of a
// float, is 128 steps.
enum class SigmfType {
    kCu8,     // interleaved unsigned bytes, exactly what an RTL-SDR delivers: b - 127.5
    kCi8,     // interleaved signed bytes (HackRF and others): b
    kCi16le,  // interleaved little-endian 16-bit integers: v / 256
    kCf32le   // interleaved little-endian 32-bit floats, full scale 1.0: v x 128
};

// Each capture's values hold from its first sample until the next capture. A recording need not
// say its frequency or its time: what it leaves out is unknown, not zero.
struct SigmfCapture {
    std::uint64_t sampleStart = 0;  // index into the data file
    std::optional<double> frequency_Hz;
    std::optional<double> utc_s;  // UTC of the capture's first sample, seconds since 1970
    // Samples lost just before this capture, as the recorder counted them ("corvane:lost");
    // recordings from elsewhere leave it to the capture times.
    std::uint64_t lostBefore = 0;
};

struct SigmfMeta {
    SigmfType type = SigmfType::kCu8;
    double sampleRate_Hz = 0;
    std::string description;
    // At least one; a new capture begins after every gap in the recording and, in others'
    // recordings, wherever the frequency changes.
    std::vector<SigmfCapture> captures;
    // A frequency-switched run's schedule ("corvane:switching"), which splits its samples into the
    // signal's and the reference's; off for any other recording.
    FrequencySwitching switching;
};

std::size_t SampleBytes(SigmfType type);
const char* DatatypeName(SigmfType type);
// How the type's values become 8-bit ADC steps, for the recordings' headers and the man page.
const char* ScalingText(SigmfType type);

// The rates and frequencies a replay accepts: anything an SDR can sample at, and no rate so low
// or so high that a replay's integrations or spectra could not be sized from it.
inline constexpr double kMinSampleRate_Hz = 1e3, kMaxSampleRate_Hz = 1e9;
inline constexpr double kMaxFrequency_Hz = 1e12;

// Reads the metadata of a recording from its JSON text. Throws MeasureError naming the field
// that is missing, of the wrong kind or out of range. Keys of other namespaces are ignored; an
// extension named in core:extensions that Corvane does not know is read past when it is marked
// optional and refused, by its name, when it is required.
SigmfMeta ParseSigmfMeta(const std::string& json);
std::string SigmfMetaJson(const SigmfMeta& meta, const std::string& recorder);

// "night.sigmf-meta", "night.sigmf-data" or "night" all name the recording "night".
std::string SigmfBase(const std::string& path);

}  // namespace corvane::measure
