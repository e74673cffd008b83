// Conversion of field texts to numbers by the program's own acceptance rules.
#include "model/text_to_float.h"

#include <locale.h>
#include <stdlib.h>

#include <cmath>

#include "model/exceptions.h"
#include "model/extended.h"

namespace corvane {
namespace {

// The exponent is read while it stays below this; the digit that reaches it is the last.
constexpr int kExponentLimit = 500;

bool IsDigit(char c) { return c >= '0' && c <= '9'; }

// A "C" numeric locale, so that the value never depends on the process locale.
locale_t CLocale() {
    // Created on the first call and then shared by every later call; it is never freed.
    static const locale_t c = newlocale(LC_NUMERIC_MASK, "C", locale_t{});
    return c;
}

class Scanner {
public:
    explicit Scanner(std::string_view text) : text_(text) {}
    bool AtEnd() const { return pos_ >= text_.size(); }
    char Peek() const { return AtEnd() ? '\0' : text_[pos_]; }
    bool Take(char c) {
        if (AtEnd() || text_[pos_] != c) return false;
        ++pos_;
        return true;
    }
    void SkipBlanks() {
        while (Take(' ')) {
        }
    }
    std::string Digits() {
        std::string digits;
        while (IsDigit(Peek())) digits += text_[pos_++];
        return digits;
    }
    // Reading stops once the value reaches 500, leaving any further digits unread. For "1e5000" it
    // reads 5, 50, 500 and leaves the last "0", which the end check in TextToFloat then rejects.
    int Exponent() {
        int exponent = 0;
        while (exponent < kExponentLimit && IsDigit(Peek())) exponent = exponent * 10 + (text_[pos_++] - '0');
        return exponent;
    }

private:
    std::string_view text_;
    std::size_t pos_ = 0;
};

}  // namespace

std::string ConvertErrorText(std::string_view text) {
    return "'" + std::string(text) + "' is not a valid floating point value";
}

// The parts are scanned by hand and rebuilt with a '.' for strtold, so the user's separator never
// reaches the C library. With ',' as separator, "-,5e2" becomes "0.5e2" and returns -50.
long double TextToFloat(std::string_view text, char decimalSeparator) {
    Scanner in(text);
    const auto invalid = [&] { return EConvertError(ConvertErrorText(text)); };

    in.SkipBlanks();
    const bool negative = in.Take('-');
    if (!negative) in.Take('+');
    const std::string whole = in.Digits();
    const bool hasSeparator = in.Take(decimalSeparator);
    const std::string fraction = hasSeparator ? in.Digits() : std::string();
    // At least one digit or the separator must come before the exponent, so "e5" or "-" alone is
    // rejected.
    if (whole.empty() && !hasSeparator) throw invalid();

    int exponent = 0;
    if (in.Take('E') || in.Take('e')) {
        const bool negativeExponent = in.Take('-');
        if (!negativeExponent) in.Take('+');
        exponent = negativeExponent ? -in.Exponent() : in.Exponent();
    }
    in.SkipBlanks();
    // Any leftover character, such as a tab, a second sign or an unread exponent digit, makes the
    // whole text invalid.
    if (!in.AtEnd()) throw invalid();

    const std::string normalised = "0" + whole + "." + fraction + "e" + std::to_string(exponent);
    const long double magnitude = strtold_l(normalised.c_str(), nullptr, CLocale());
    // An infinite result from a large exponent is reported as a conversion error, the same as bad
    // text.
    if (!std::isfinite(magnitude)) throw invalid();
    // The sign is applied after conversion, so "-0" yields negative zero.
    return negative ? -magnitude : magnitude;
}

double TextToDouble(std::string_view text, char decimalSeparator) {
    return Store(X(TextToFloat(text, decimalSeparator)));
}

}  // namespace corvane
