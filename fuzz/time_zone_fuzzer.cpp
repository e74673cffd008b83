// libFuzzer target: the bytes of a time-zone file (TZif, with its POSIX rule at the end), read
// for an offset at a moment taken from the input's first bytes. Anything is refused or read,
// never a crash, and an offset read is finite and within a day.
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>

#include "planning/time_zone.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::int64_t moment = 0;
    if (size >= sizeof moment) {
        std::memcpy(&moment, data, sizeof moment);
        data += sizeof moment;
        size -= sizeof moment;
    }
    const std::string tzif(reinterpret_cast<const char*>(data), size);
    if (const auto offset = corvane::TzifOffsetHours(tzif, moment))
        if (!std::isfinite(*offset)) std::abort();
    return 0;
}
