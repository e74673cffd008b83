// The rtl_tcp protocol as rtl-sdr's rtl_tcp speaks it: a 12-byte greeting from the server, then
// 5-byte commands from the client (an id and a big-endian 32-bit parameter), while the server
// streams interleaved unsigned 8-bit I/Q with neither timestamps nor sequence numbers.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace corvane::measure::rtltcp {

inline constexpr std::size_t kHeaderSize = 12;
inline constexpr std::size_t kCommandSize = 5;
// rtl_tcp hands the dongle's buffers on whole: 262 144 bytes, 131 072 complex samples.
inline constexpr std::size_t kServerBufferSamples = 131072;

struct Header {
    std::uint32_t tunerType = 0;
    std::uint32_t gainCount = 0;
};

enum class Command : std::uint8_t {
    kFrequency = 0x01,            // Hz
    kSampleRate = 0x02,           // Hz
    kGainMode = 0x03,             // 0 automatic, 1 manual
    kGain = 0x04,                 // tenths of a dB
    kFrequencyCorrection = 0x05,  // ppm
    kIfGain = 0x06,
    kTestMode = 0x07,
    kAgc = 0x08,
    kDirectSampling = 0x09,
    kOffsetTuning = 0x0a,
    kRtlCrystal = 0x0b,
    kTunerCrystal = 0x0c,
    kGainByIndex = 0x0d,
    kBiasTee = 0x0e,
};

struct CommandMessage {
    std::uint8_t id = 0;
    std::uint32_t parameter = 0;
};

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const Header& header);
// Throws MeasureError when the bytes do not begin with "RTL0", naming what came instead.
Header ParseHeader(std::span<const std::uint8_t> bytes);

std::array<std::uint8_t, kCommandSize> EncodeCommand(Command command, std::uint32_t parameter);
// Any 5 bytes are a message; whether the id is known is the server's business. A signed
// parameter (the frequency correction) travels as its two's complement.
CommandMessage ParseCommand(std::span<const std::uint8_t, kCommandSize> bytes);

// A command as a server logs it: its id, its name and its parameter, signed where the protocol
// means it signed ("0x05 frequency_correction -3", "0x04 gain 496").
std::string CommandText(const CommandMessage& command);

// The tuner's name for a tuner type, "unknown tuner (N)" otherwise.
std::string TunerName(std::uint32_t tunerType);

// librtlsdr's sample rates: 225 001-300 000 Hz and 900 001-3 200 000 Hz. rtl_tcp ignores any
// other rate and keeps the old one without a word, so the client checks first.
bool SampleRateAccepted(double rate_Hz);
inline constexpr const char* kAcceptedRates = "225 001-300 000 Hz or 900 001-3 200 000 Hz";

}  // namespace corvane::measure::rtltcp
