// Angles as messages show them: fixed decimals, a point for the decimal sign in every locale.
#pragma once

#include <string>

namespace corvane::pointing {

// "-180.00" for (-180, 2); "nan" or "inf" for a value that is no number.
std::string Fixed(double value, int decimals);
// "5.0°".
std::string Degrees(double value, int decimals = 1);

}  // namespace corvane::pointing
