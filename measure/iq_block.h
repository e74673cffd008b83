// A block of complex samples as the acquisition thread hands it on, and the settings of a source.
#pragma once

#include <complex>
#include <cstddef>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace corvane::measure {

// One complex sample in the units of an 8-bit ADC: least significant bits, the device's own DC
// offset still in it (processing removes the measured mean).
using Sample = std::complex<float>;

struct IqBlock {
    explicit IqBlock(std::size_t capacity = 0) : samples(capacity) {}

    std::vector<Sample> samples;  // allocated once; only the first `count` are valid
    std::size_t count = 0;
    std::uint64_t firstIndex = 0;  // on the run's sample clock, which counts lost samples too
    std::uint64_t lostBefore = 0;  // samples missing just before this block (0: none)
    double arrival_s = 0;          // steady clock when its last sample came
    // A recording's next capture begins with this block at another centre (NaN: not known).
    bool retuned = false;
    double centre_Hz = std::numeric_limits<double>::quiet_NaN();
};

// A sample at the end stops of an 8-bit ADC in either component (a float source is scaled so
// that its full scale is the same).
inline constexpr float kClipLevel = 127.5f;

// A crystal further off than this is broken, not in need of correction.
inline constexpr double kMostCorrection_ppm = 200;

// What a run asks of its source. NaN gain means the device's automatic gain.
struct SourceSettings {
    double centre_Hz = 1420.405751768e6;
    double sampleRate_Hz = 2.4e6;
    double gain_dB = std::numeric_limits<double>::quiet_NaN();
    double correction_ppm = 0;  // the crystal's error: positive when it runs fast
    bool biasTee = false;       // DC on the antenna socket for an LNA
};

// What a started source was set to: the gain as the device's step nearest the one asked for,
// the correction it applies, and the steps it offers (for a window to list).
struct ReceiverSet {
    double gain_dB = std::numeric_limits<double>::quiet_NaN();  // NaN: automatic
    double correction_ppm = 0;
    bool biasTee = false;
    std::string tuner;                 // "R820T"; empty when the source does not say
    std::vector<double> gainSteps_dB;  // ascending; empty when not known
};

}  // namespace corvane::measure
