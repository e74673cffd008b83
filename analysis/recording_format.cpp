/*
 * Writes a header value on one line and reads it back. EscapeHeaderValue escapes the backslash
 * itself, so UnescapeHeaderValue returns exactly the text it was given. HeaderLine and
 * ParseHeaderLine wrap these in the "# key: value" form.
 */
#include "analysis/recording_format.h"

#include <cstdio>

namespace corvane::analysis::format {

std::string NoUtcText() {
    return "has no UTC times: it was measured from a recording that does not say when it was made (replay that with "
           "its start given)";
}

std::string EscapeHeaderValue(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '\\': out += "\\\\"; break;
            case '\n': out += "\\n"; break;
            case '\r': out += "\\r"; break;
            case '\t': out += "\\t"; break;
            default:
                // Other control characters and DEL become \x and two uppercase digits: byte 0x01
                // is written as "\x01", four characters plus the terminator in hex[5].
                if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
                    char hex[5];
                    std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
                    out += hex;
                } else {
                    out += c;
                }
        }
    }
    return out;
}

namespace {

int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

}  // namespace

std::string UnescapeHeaderValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t k = 0; k < value.size(); ++k) {
        const char c = value[k];
        // A backslash that ends the value has nothing to escape and is kept.
        if (c != '\\' || k + 1 == value.size()) {
            out += c;
            continue;
        }
        const char next = value[k + 1];
        if (next == '\\' || next == 'n' || next == 'r' || next == 't') {
            out += next == 'n' ? '\n' : next == 'r' ? '\r' : next == 't' ? '\t' : '\\';
            ++k;
        } else if (next == 'x' && k + 3 < value.size() && HexDigit(value[k + 2]) >= 0 && HexDigit(value[k + 3]) >= 0) {
            out += static_cast<char>(HexDigit(value[k + 2]) * 16 + HexDigit(value[k + 3]));
            k += 3;
        } else {
            // Only the backslash is copied here; the character after it is handled as ordinary
            // text on the next pass.
            out += c;
        }
    }
    return out;
}

std::string HeaderLine(std::string_view key, std::string_view value) {
    std::string line = "# ";
    line += key;
    line += ": ";
    line += EscapeHeaderValue(value);
    line += '\n';
    return line;
}

bool ParseHeaderLine(std::string_view line, std::string& key, std::string& value) {
    // Anything not starting with "# " (a column line, a data row) is not a header.
    if (line.size() < 2 || line[0] != '#' || line[1] != ' ') return false;
    const std::size_t colon = line.find(": ");
    // find returns the first ": ", so a key cannot hold one but a value can; a colon at 2 would
    // leave an empty key.
    if (colon == std::string_view::npos || colon <= 2) return false;
    key.assign(line.substr(2, colon - 2));
    value = UnescapeHeaderValue(line.substr(colon + 2));
    return true;
}

}  // namespace corvane::analysis::format
