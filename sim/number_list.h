// "A,B" or "A,B,C" as numbers, for the simulator's options (the command line's and the SoapySDR
// module's device arguments).
#pragma once

#include <algorithm>
#include <cmath>
#include <exception>
#include <string>
#include <vector>

namespace corvane::measure {

// False when `text` is not `count` finite numbers separated by commas.
inline bool NumberList(const std::string& text, std::vector<double>& out, std::size_t count) {
    out.clear();
    std::size_t at = 0;
    while (at <= text.size()) {
        const std::size_t comma = std::min(text.find(',', at), text.size());
        try {
            std::size_t used = 0;
            const std::string part = text.substr(at, comma - at);
            out.push_back(std::stod(part, &used));
            if (used != part.size()) return false;
        } catch (const std::exception&) {
            return false;
        }
        at = comma + 1;
    }
    return out.size() == count && std::all_of(out.begin(), out.end(), [](double x) { return std::isfinite(x); });
}

}  // namespace corvane::measure
