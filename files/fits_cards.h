// Header cards built as text before any file exists, so that their world coordinates can be
// checked by WCSLIB first and the same cards then written: one source for both.
#pragma once

#include <string>
#include <vector>

namespace corvane::fits {

// Cards of 80 characters in the order given. Every method raises FitsError, naming the
// keyword, for a value FITS cannot hold: a number that is not finite, a text that is not
// printable ASCII or longer than one card's string (68 characters).
class HeaderCards {
public:
    void Real(const char* name, double value, const char* comment);
    void Integer(const char* name, long long value, const char* comment);
    void Text(const char* name, const std::string& value, const char* comment);

    const std::vector<std::string>& Cards() const { return cards_; }

private:
    void Add(const char* name, std::string value, const char* comment);
    std::vector<std::string> cards_;
};

// Raises FitsError unless `text` is printable ASCII (FITS Standard 4.0 §4.1: header text is
// restricted to the characters 32 to 126).
void CheckHeaderText(const std::string& what, const std::string& text);

// A real in the shortest text that reads back to it, with a decimal point or an upper-case
// exponent as FITS Standard 4.0 §4.2.4 writes reals.
std::string FitsReal(double value);

// Parses the cards with WCSLIB (wcspih, no non-standard keywords allowed), sets the WCS up and
// converts each of `pixels` (1-based FITS pixel coordinates, one per axis) to world
// coordinates. Raises FitsError with WCSLIB's reason when any step fails.
void CheckWorldCoordinates(const std::vector<long>& naxes, const HeaderCards& cards,
                           const std::vector<std::vector<double>>& pixels);

}  // namespace corvane::fits
