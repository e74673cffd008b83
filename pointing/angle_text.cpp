// Angles as text, independent of the C locale (a Qt program sets the user's).
#include "pointing/angle_text.h"

#include <array>
#include <charconv>
#include <cmath>

namespace corvane::pointing {

std::string Fixed(double value, int decimals) {
    if (std::isnan(value)) return "nan";
    if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
    std::array<char, 64> buffer{};
    const auto [end, error] =
        std::to_chars(buffer.data(), buffer.data() + buffer.size(), value, std::chars_format::fixed, decimals);
    if (error != std::errc()) return value > 0 ? "huge" : "-huge";  // beyond 1e60: no angle
    std::string text(buffer.data(), end);
    if (text.starts_with("-") && text.find_first_not_of("-0.") == std::string::npos) text.erase(0, 1);  // "-0.0"
    return text;
}

std::string Degrees(double value, int decimals) { return Fixed(value, decimals) + "°"; }

}  // namespace corvane::pointing
