// libFuzzer target: any bytes as the pointing model's text from a setup file. The reader either
// takes it or throws PointingError; a model read has every term a number within 30 deg,
// its text reads back as the same model to the 0.0001 deg the text keeps, and that text is
// written again unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <string_view>

#include "pointing/pointing_model.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace corvane::pointing;
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const PointingModel m = ParsePointingModel(text);
        for (const double v : {m.IA, m.CA, m.IE, m.AN, m.AW, m.TF})
            if (!std::isfinite(v) || std::fabs(v) > 30) std::abort();
        const std::string written = PointingModelText(m);
        const PointingModel back = ParsePointingModel(written);
        const double pairs[][2] = {{m.IA, back.IA}, {m.CA, back.CA}, {m.IE, back.IE},
                                   {m.AN, back.AN}, {m.AW, back.AW}, {m.TF, back.TF}};
        for (const auto& p : pairs)
            if (std::fabs(p[0] - p[1]) > 0.00005 + 1e-12) std::abort();
        if (PointingModelText(back) != written) std::abort();
    } catch (const PointingError&) {
    }
    return 0;
}
