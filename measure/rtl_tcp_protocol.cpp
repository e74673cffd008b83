/*
 * Encodes and decodes rtl_tcp's wire format. The 12-byte greeting is "RTL0" followed by two
 * big-endian words, the tuner type and the gain count. A command is 5 bytes: an id byte followed
 * by a big-endian parameter. ParseHeader checks the length, then the magic, before reading any
 * words, and on a wrong start it quotes what came instead. CommandText and TunerName turn the
 * numbers into log text, and SampleRateAccepted screens a rate before it is sent. Encoding and
 * decoding share the two byte-order helpers, so both use the same order.
 */
#include "measure/rtl_tcp_protocol.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <iterator>

#include "measure/measure_error.h"

namespace corvane::measure::rtltcp {

namespace {

// Most significant byte first: 0x12345678 is written 12 34 56 78.
void PutBigEndian(std::uint8_t* out, std::uint32_t value) {
    out[0] = static_cast<std::uint8_t>(value >> 24);
    out[1] = static_cast<std::uint8_t>(value >> 16);
    out[2] = static_cast<std::uint8_t>(value >> 8);
    out[3] = static_cast<std::uint8_t>(value);
}

std::uint32_t GetBigEndian(const std::uint8_t* in) {
    // Each byte is widened to uint32_t before shifting, so a first byte of 0x80 or more shifts in
    // unsigned arithmetic and not in int.
    return (std::uint32_t{in[0]} << 24) | (std::uint32_t{in[1]} << 16) | (std::uint32_t{in[2]} << 8) | in[3];
}

// The first bytes as a user can read them: printable characters as they are, others as \xNN.
std::string Printable(std::span<const std::uint8_t> bytes) {
    static const char* hex = "0123456789abcdef";
    std::string text;
    // At most four bytes are shown, as many as the magic they are compared with. A byte 0x1f shows
    // as \x1f.
    for (std::uint8_t b : bytes.first(std::min<std::size_t>(bytes.size(), 4))) {
        if (std::isprint(b)) {
            text += static_cast<char>(b);
        } else {
            text += "\\x";
            text += hex[b >> 4];
            text += hex[b & 15];
        }
    }
    return text;
}

}  // namespace

std::array<std::uint8_t, kHeaderSize> EncodeHeader(const Header& header) {
    // The bytes after the magic start at zero and are then overwritten by the two words.
    std::array<std::uint8_t, kHeaderSize> bytes{'R', 'T', 'L', '0'};
    PutBigEndian(&bytes[4], header.tunerType);
    PutBigEndian(&bytes[8], header.gainCount);
    return bytes;
}

Header ParseHeader(std::span<const std::uint8_t> bytes) {
    // The length is checked first, so a short read throws before any byte past its end is indexed.
    if (bytes.size() < kHeaderSize)
        throw MeasureError("the server sent " + std::to_string(bytes.size()) + " bytes where rtl_tcp sends a " +
                           std::to_string(kHeaderSize) + "-byte header");
    if (bytes[0] != 'R' || bytes[1] != 'T' || bytes[2] != 'L' || bytes[3] != '0')
        throw MeasureError("the server is not rtl_tcp: it began with \"" + Printable(bytes) +
                           "\" where rtl_tcp sends \"RTL0\"");
    return Header{GetBigEndian(&bytes[4]), GetBigEndian(&bytes[8])};
}

std::array<std::uint8_t, kCommandSize> EncodeCommand(Command command, std::uint32_t parameter) {
    std::array<std::uint8_t, kCommandSize> bytes{static_cast<std::uint8_t>(command)};
    PutBigEndian(&bytes[1], parameter);
    return bytes;
}

CommandMessage ParseCommand(std::span<const std::uint8_t, kCommandSize> bytes) {
    // The id is taken as it comes, and no check is made that it names a command.
    return CommandMessage{bytes[0], GetBigEndian(&bytes[1])};
}

std::string CommandText(const CommandMessage& command) {
    // The index of each name is its id. Slot 0 is empty, and the range check below makes id 0
    // unknown.
    static constexpr const char* kNames[] = {"",
                                             "frequency",
                                             "sample_rate",
                                             "gain_mode",
                                             "gain",
                                             "frequency_correction",
                                             "if_gain",
                                             "test_mode",
                                             "agc",
                                             "direct_sampling",
                                             "offset_tuning",
                                             "rtl_crystal",
                                             "tuner_crystal",
                                             "gain_by_index",
                                             "bias_tee"};
    const bool known = command.id >= 1 && command.id < std::size(kNames);
    // For these three ids the word is read as int32: a parameter of 0xFFFFFFFD prints as -3. Any
    // other id prints as unsigned.
    const bool isSigned = command.id == static_cast<std::uint8_t>(Command::kGain) ||
                          command.id == static_cast<std::uint8_t>(Command::kFrequencyCorrection) ||
                          command.id == static_cast<std::uint8_t>(Command::kIfGain);
    char text[80];
    std::snprintf(text, sizeof text, "0x%02x %s %lld", command.id, known ? kNames[command.id] : "unknown",
                  isSigned ? static_cast<long long>(static_cast<std::int32_t>(command.parameter))
                           : static_cast<long long>(command.parameter));
    return text;
}

std::string TunerName(std::uint32_t tunerType) {
    switch (tunerType) {
        case 1: return "E4000";
        case 2: return "FC0012";
        case 3: return "FC0013";
        case 4: return "FC2580";
        case 5: return "R820T";
        case 6: return "R828D";
        // Types outside 1-6 keep their number in the name.
        default: return "unknown tuner (" + std::to_string(tunerType) + ")";
    }
}

bool SampleRateAccepted(double rate_Hz) {
    // NaN and infinities would pass neither range comparison reliably, so they are turned away
    // first.
    if (!std::isfinite(rate_Hz)) return false;
    // Each range is open below and closed above: 225000 is refused and 300000 accepted; 900000 is
    // refused and 3200000 accepted.
    return (rate_Hz > 225000 && rate_Hz <= 300000) || (rate_Hz > 900000 && rate_Hz <= 3200000);
}

}  // namespace corvane::measure::rtltcp
