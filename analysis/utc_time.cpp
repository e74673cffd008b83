/*
 * Converts between UTC instants, held as double seconds since 1970, and ISO-8601 texts, and reads
 * the system clock. Formatting rounds the instant once in Broken, so the calendar fields and the
 * printed fraction come from the same rounded count: 59.9996 s at 3 decimals becomes the next
 * whole second with ".000", never ":59.1000". Parsing checks the fixed layout with Digits,
 * range-checks each field and month length, then adds up seconds with DaysFromCivil. No state is
 * kept between calls.
 */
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
    // The instant becomes one integer count of 10^-decimals units, so seconds and fraction cannot
    // disagree after rounding.
    const long long total = std::llround(utc_s * static_cast<double>(unit));
    long long s = total / unit;
    fraction = total % unit;
    // Division truncates toward zero, so a negative instant is floored by hand: -0.25 s at 3
    // decimals gives total -250, s 0 and fraction -250, corrected to s -1 and fraction 750, that
    // is 23:59:59.750 on 1969-12-31.
    if (fraction < 0) {
        fraction += unit;
        --s;
    }
    const std::time_t t = static_cast<std::time_t>(s);
    std::tm tm{};
    ::gmtime_r(&t, &tm);
    return tm;
}

bool Digits(std::string_view text, std::size_t at, std::size_t n, int& value) {
    // Too short a text fails before any character is read; value is only meaningful when true is
    // returned.
    if (at + n > text.size()) return false;
    value = 0;
    for (std::size_t k = at; k < at + n; ++k) {
        if (text[k] < '0' || text[k] > '9') return false;
        value = value * 10 + (text[k] - '0');
    }
    return true;
}

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar (H. Hinnant's
// days_from_civil): what timegm() computes, without its time-zone machinery, for the millions
// of rows a long recording has.
long long DaysFromCivil(int y, int m, int d) {
    // Counts years from March, so that a leap day falls at the end of the shifted year.
    y -= m <= 2;
    const long long era = (y >= 0 ? y : y - 399) / 400;
    const long long yoe = y - era * 400;
    // Day of that March-based year: 1 March gives 0, and January (m + 9 = 10) gives (1530 + 2) / 5
    // = 306.
    const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
    const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // 719468 is the day count from 0000-03-01 to 1970-01-01, so 1970-01-01 yields 0.
    return era * 146097 + doe - 719468;
}

int DaysInMonth(int y, int m) {
    static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    // m must be 1 to 12; ParseUtc checks this before calling.
    return m == 2 && leap ? 29 : kDays[m - 1];
}

}  // namespace

std::string FormatUtc(double utc_s, int decimals) {
    // Beyond 6 decimals the integer count in Broken would take ever larger units.
    decimals = std::clamp(decimals, 0, 6);
    long long fraction;
    const std::tm tm = Broken(utc_s, fraction, decimals);
    char text[96];
    std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    std::string result = text;
    if (decimals > 0) {
        // The width pads with leading zeros: fraction 5 at 3 decimals prints ".005".
        std::snprintf(text, sizeof text, ".%0*lld", decimals, fraction);
        result += text;
    }
    return result + "Z";
}

std::string FormatUtcCompact(double utc_s) {
    long long ms;
    // The milliseconds are not printed, but rounding to them still decides the second: 58.9996 s
    // prints as second 59.
    const std::tm tm = Broken(utc_s, ms);
    char text[80];
    std::snprintf(text, sizeof text, "%04d%02d%02dT%02d%02d%02dZ", tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday,
                  tm.tm_hour, tm.tm_min, tm.tm_sec);
    return text;
}

std::optional<double> ParseUtc(std::string_view text) {
    int y, mo, d, h, mi, s;
    // Digits is tried at 0 before the length test, and the minimum of 20 is 19 fixed characters
    // plus the final 'Z'.
    if (!Digits(text, 0, 4, y) || text.size() < 20 || text[4] != '-' || !Digits(text, 5, 2, mo) || text[7] != '-' ||
        !Digits(text, 8, 2, d) || text[10] != 'T' || !Digits(text, 11, 2, h) || text[13] != ':' ||
        !Digits(text, 14, 2, mi) || text[16] != ':' || !Digits(text, 17, 2, s))
        return std::nullopt;
    std::size_t at = 19;
    double fraction = 0, scale = 0.1;
    if (at < text.size() && text[at] == '.') {
        ++at;
        const std::size_t first = at;
        // Each further digit is worth a tenth of the one before: ".25" adds 0.2 and 0.05.
        for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at, scale /= 10)
            fraction += (text[at] - '0') * scale;
        // A "." with no digits after it is refused.
        if (at == first) return std::nullopt;
    }
    // Exactly one 'Z' must end the text; anything after it is refused.
    if (at + 1 != text.size() || text[at] != 'Z') return std::nullopt;
    // Recordings are made between 1970 and 2199; beyond, a double no longer keeps microseconds.
    if (y < 1970 || y > 2199 || mo < 1 || mo > 12 || d < 1 || h > 23 || mi > 59 || s > 60) return std::nullopt;
    if (d > DaysInMonth(y, mo)) return std::nullopt;  // 30 February
    return static_cast<double>(DaysFromCivil(y, mo, d) * 86400 + h * 3600 + mi * 60 + s) + fraction;
}

}  // namespace corvane::analysis
