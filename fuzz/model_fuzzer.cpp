// libFuzzer target: fifteen field texts, one a line (the fourteen fields of the window and
// the decimal separator), taken through the whole calculation cycle.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "model/calculation_cycle.h"
#include "model/setup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane;
    Setup setup;
    std::size_t line = 0;
    std::string separator;
    for (char c : std::string_view(reinterpret_cast<const char*>(data), size)) {
        if (c == '\n' && line < kInputFieldCount)
            ++line;
        else
            (line < kInputFieldCount ? setup.texts[line] : separator) += c;
    }
    // Every failure of a calculation is one of the named errors, which the transcript keeps.
    RecordCalculation(SetupReader(setup, separator.empty() ? '.' : separator[0]));
    return 0;
}
