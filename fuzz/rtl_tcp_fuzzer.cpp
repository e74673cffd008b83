// libFuzzer target: any bytes as what an rtl_tcp server greets with and what a client commands.
// A greeting is "RTL0" and two words or a MeasureError; every 5 bytes are a command that encodes
// back to themselves; a UTC text read is written back to the same instant.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string>

#include "analysis/utc_time.h"
#include "measure/measure_error.h"
#include "measure/rtl_tcp_protocol.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane::measure;
    using namespace corvane::analysis;
    const std::span<const std::uint8_t> bytes(data, size);
    try {
        const rtltcp::Header h = rtltcp::ParseHeader(bytes);
        if (std::memcmp(rtltcp::EncodeHeader(h).data(), data, rtltcp::kHeaderSize) != 0) std::abort();
    } catch (const MeasureError&) {
    }
    for (std::size_t at = 0; at + rtltcp::kCommandSize <= size; at += rtltcp::kCommandSize) {
        const auto command = rtltcp::ParseCommand(bytes.subspan(at).first<rtltcp::kCommandSize>());
        const auto again = rtltcp::EncodeCommand(static_cast<rtltcp::Command>(command.id), command.parameter);
        if (std::memcmp(again.data(), data + at, rtltcp::kCommandSize) != 0) std::abort();
        (void)rtltcp::SampleRateAccepted(command.parameter);
    }
    const std::string text(reinterpret_cast<const char*>(data), size);
    if (const auto utc = ParseUtc(text)) {
        const auto again = ParseUtc(FormatUtc(*utc, 6));
        if (!again || std::abs(*again - *utc) > 1e-6) std::abort();
    }
    return 0;
}
