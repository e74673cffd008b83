#include "analysis/utc_time.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>

namespace corvane::analysis {

double UtcNow_s() {
    using namespace std::chrono;
    return duration<double>(system_clock::now().time_since_epoch()).count();
}

namespace {

// The calendar fields of an instant and its fraction of a second in units of 10^-decimals.
std::tm Broken(double utc_s, long long& fraction, int decimals = 3) {
    long long unit = 1;
    for (int k = 0; k < decimals; ++k) unit *= 10;
    const long long total = std::llround(utc_s * static_cast<double>(unit));
    long long s = total / unit;
    fraction = total % unit;
    if (fraction < 0) {
        fraction += unit;
        --s;
    }
    const std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    return tm;
}

bool Digits(const std::string& text, std::size_t at, std::size_t n, int& value) {
    if (at + n > text.size()) return false;
    value = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

}  // namespace

std::string FormatUtc(double utc_s, int decimals) {
    decimals = std::clamp(decimals, 0, 6);
    long long fraction;
    const std::tm tm = Broken(utc_s, fraction, decimals);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string result = text;
    if (decimals > 0) {
        std::snprintf(text, sizeof text, ".%0*lld", decimals, fraction);
        result += text;
    }
    return result + "Z";
}

std::string FormatUtcCompact(double utc_s) {
    long long ms;
    const std::tm tm = Broken(utc_s, ms);
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::optional<double> ParseUtc(const std::string& text) {
    int y, mo, d, h, mi, s;
    if (!Digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
        !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' ||
        !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s))
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0, scale = 0.1;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t first = at;
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
            fraction += (text[at] - '0') * scale;
        if (at == first) return std::nullopt;
    }
    if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
    // Recordings are made between 1970 and 2199; beyond, a double no longer keeps microseconds.
    if (y < 1970 || y > 2199 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = mo - 1;
    tm.tm_mday = d;
    tm.tm_hour = h;
    tm.tm_min = mi;
    tm.tm_sec = s;
    const std::time_t t = ::timegm(&tm);
    if (tm.tm_mday != d || tm.tm_mon != mo - 1) return std::nullopt;  // 30 February
    return static_cast<double>(t) + fraction;
}

}  // namespace corvane::analysis
