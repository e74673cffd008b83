// libFuzzer target: any bytes read as a setup file. Every failure is an ESetupFile; whatever
// reads must write back and read again to the same setup.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "files/setup_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    try {
        const SetupFileContents read = ReadSetupJson(std::string_view(reinterpret_cast<const char*>(data), size), "f");
        if (ReadSetupJson(WriteSetupJson(read.setup), "f").setup != read.setup) std::abort();
    } catch (const ESetupFile&) {
    }
    return 0;
}
