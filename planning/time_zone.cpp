// TZif files (RFC 8536) and the POSIX TZ rules at their end.
#include "planning/time_zone.h"

#include <algorithm>
#include <cctype>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <vector>

namespace corvane {
namespace {

using Seconds = std::int64_t;

// Reads `bytes` big-endian bytes starting at `at`; a 4-byte value is sign-extended through int32,
// so FF FF FF FF gives -1, and 8 bytes are taken as a signed 64-bit count. The caller must have
// checked that the bytes lie within `d`.
Seconds Big(const std::string& d, std::size_t at, int bytes) {
    std::uint64_t v = 0;
    for (int i = 0; i < bytes; ++i) v = (v << 8) | static_cast<unsigned char>(d[at + std::size_t(i)]);
    if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
    return static_cast<Seconds>(v);
}

// Refuses an empty name, one over 64 characters, a leading '/', any "..", and any character other
// than letters, digits, '/', '_', '-' and '+'. "Europe/Amsterdam" passes; "../etc" and "/etc" do
// not.
bool SafeName(const std::string& zone) {
    if (zone.empty() || zone.size() > 64 || zone.front() == '/' || zone.find("..") != std::string::npos) return false;
    for (const char c : zone)
        if (!(std::isalnum(static_cast<unsigned char>(c)) || c == '/' || c == '_' || c == '-' || c == '+'))
            return false;
    return true;
}

// Days since 1970-01-01, negative before it: 1970-01-02 gives 1.
Seconds DaysFromCivil(int y, unsigned m, unsigned d) {
    return std::chrono::sys_days{std::chrono::year(y) / std::chrono::month(m) / std::chrono::day(d)}
        .time_since_epoch()
        .count();
}

// A POSIX TZ string's rule: standard and daylight offsets (east positive, s) and when daylight
// time starts and ends, as "Mm.w.d/time" (month, week 1-5 with 5 the last, weekday 0 Sunday).
struct PosixRule {
    Seconds standard = 0, daylight = 0;
    bool hasDaylight = false;
    struct When {
        int month = 0, week = 0, weekday = 0;
        // The time of day of the change defaults to 02:00 when the rule gives no "/time".
        Seconds time = 7200;
    } start, end;
};

// Walks `s_` with the cursor `i_`; `s_` is held by reference, so the string must outlive the
// parser.
class PosixParser {
public:
    explicit PosixParser(const std::string& s) : s_(s) {}
    std::optional<PosixRule> Parse() {
        PosixRule r;
        // For "CET-1CEST,M3.5.0,M10.5.0/3": "CET" is read, "-1" becomes -3600, and the negation
        // makes +3600. "CEST" follows, and since ',' comes next, daylight stays at 7200.
        if (!Name() || !Offset(r.standard)) return std::nullopt;
        r.standard = -r.standard;  // POSIX counts west positive
        // Only a rule with no daylight name ends here; a daylight name without dates fails at the
        // first Take(',').
        if (i_ == s_.size()) return r;
        if (!Name()) return std::nullopt;
        r.hasDaylight = true;
        r.daylight = r.standard + 3600;
        if (i_ < s_.size() && s_[i_] != ',') {
            if (!Offset(r.daylight)) return std::nullopt;
            r.daylight = -r.daylight;
        }
        if (!Take(',') || !Date(r.start) || !Take(',') || !Date(r.end)) return std::nullopt;
        return i_ == s_.size() ? std::optional(r) : std::nullopt;
    }

private:
    bool Take(char c) { return i_ < s_.size() && s_[i_] == c ? (++i_, true) : false; }
    // A quoted name such as "<+0530>" may hold anything up to '>', even nothing; an unquoted one
    // needs at least three letters.
    bool Name() {
        if (Take('<')) {
            while (i_ < s_.size() && s_[i_] != '>') ++i_;
            return Take('>');
        }
        const std::size_t from = i_;
        while (i_ < s_.size() && std::isalpha(static_cast<unsigned char>(s_[i_]))) ++i_;
        return i_ - from >= 3;
    }
    bool Number(int& n) {
        const std::size_t from = i_;
        n = 0;
        const auto digit = [&] { return i_ < s_.size() && std::isdigit(static_cast<unsigned char>(s_[i_])); };
        while (digit() && i_ - from < 3) n = n * 10 + (s_[i_++] - '0');
        // A fourth digit fails the number: "1234" is refused rather than read as 123.
        return i_ > from && !digit();  // at most three digits: hours up to 167, a month, a day
    }
    // Reads [+-]h[:m[:s]]: "-5:30" gives -19800. Minutes and seconds are not range-checked.
    bool Offset(Seconds& out) {
        const bool negative = Take('-');
        if (!negative) Take('+');
        int h = 0, m = 0, sec = 0;
        if (!Number(h)) return false;
        if (Take(':') && !Number(m)) return false;
        if (Take(':') && !Number(sec)) return false;
        out = (negative ? -1 : 1) * (Seconds(h) * 3600 + m * 60 + sec);
        return true;
    }
    bool Date(PosixRule::When& w) {
        if (!Take('M') || !Number(w.month) || !Take('.') || !Number(w.week) || !Take('.') || !Number(w.weekday))
            return false;
        if (w.month < 1 || w.month > 12 || w.week < 1 || w.week > 5 || w.weekday > 6) return false;
        // The week is checked to 1-5, and a weekday cannot be negative because Number reads only
        // digits. The time goes through Offset, so it may be negative or past 24 h.
        return Take('/') ? Offset(w.time) : true;
    }
    const std::string& s_;
    std::size_t i_ = 0;
};

// The moment (s since 1970, local time of the offset in force before it) a rule's date falls in `year`.
Seconds RuleDay(int year, const PosixRule::When& w) {
    const Seconds first = DaysFromCivil(year, unsigned(w.month), 1);
    // Day 0 was a Thursday (4), and (0+11)%7 = 4. Days before 1970 give a negative remainder,
    // which the +11 lifts: day -1 gives 3, a Wednesday.
    const int firstWeekday = static_cast<int>(((first % 7) + 11) % 7);  // 1970-01-01 was a Thursday
    // M3.5.0 in 2027: March 1 is a Monday (1), so the first Sunday is 6 days on, March 7. Adding
    // four weeks gives April 4, past the month, so one week back gives March 28.
    Seconds day = first + (w.weekday - firstWeekday + 7) % 7 + 7 * (w.week - 1);
    const Seconds next = w.month == 12 ? DaysFromCivil(year + 1, 1, 1) : DaysFromCivil(year, unsigned(w.month + 1), 1);
    while (day >= next) day -= 7;  // week 5: the last such weekday
    return day * 86400 + w.time;
}

// The year comes from local standard time. The start is the rule's local time less the standard
// offset, and the end less the daylight one; for CET in 2027 that puts the start at 01:00 UTC on
// March 28. When the start falls after the end within a year, daylight time spans the new year.
Seconds RuleOffset(const PosixRule& r, Seconds utc) {
    if (!r.hasDaylight) return r.standard;
    const auto localDay =
        std::chrono::floor<std::chrono::days>(std::chrono::sys_seconds{std::chrono::seconds{utc + r.standard}});
    const int year = int(std::chrono::year_month_day{localDay}.year());
    const Seconds start = RuleDay(year, r.start) - r.standard, end = RuleDay(year, r.end) - r.daylight;
    const bool inDaylight = start < end ? (utc >= start && utc < end) : (utc >= start || utc < end);
    return inDaylight ? r.daylight : r.standard;
}

}  // namespace

std::optional<double> ZoneOffsetHours(const std::string& zone, std::int64_t utc) {
    if (!SafeName(zone)) return std::nullopt;
    const char* dir = std::getenv("TZDIR");
    // An empty TZDIR counts as unset.
    std::ifstream file(std::string(dir && *dir ? dir : "/usr/share/zoneinfo") + "/" + zone, std::ios::binary);
    if (!file) return std::nullopt;
    return TzifOffsetHours(std::string((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>()), utc);
}

std::optional<double> TzifOffsetHours(const std::string& d, std::int64_t utc) {
    // The 44-byte header and the magic are required; files over 1 MiB are refused.
    if (d.size() < 44 || d.compare(0, 4, "TZif") != 0 || d.size() > (1 << 20)) return std::nullopt;
    // The first block has 32-bit times; a version 2 or later file repeats it with 64-bit ones.
    std::size_t at = 0;
    int timeBytes = 4;
    // Each count as the unsigned number it is; none can exceed the file's own size.
    const auto counts = [&](std::size_t h, int n) {
        return std::min<std::size_t>(std::size_t(std::uint32_t(Big(d, h + 20 + 4 * std::size_t(n), 4))), d.size());
    };
    const auto blockSize = [&](std::size_t h, int tb) {
        return 44 + counts(h, 3) * std::size_t(tb + 1) + counts(h, 4) * 6 + counts(h, 5) +
               counts(h, 2) * std::size_t(tb + 4) + counts(h, 1) + counts(h, 0);
    };
    // Byte 4 is the version; from '2' on, the 32-bit block is skipped for the 64-bit one that
    // follows it.
    if (d[4] >= '2') {
        at = blockSize(0, 4);
        timeBytes = 8;
        if (d.size() < at + 44 || d.compare(at, 4, "TZif") != 0) return std::nullopt;
    }
    const std::size_t times = counts(at, 3), types = counts(at, 4), end = at + blockSize(at, timeBytes);
    if (types == 0 || d.size() < end) return std::nullopt;
    const std::size_t transitions = at + 44, indices = transitions + times * std::size_t(timeBytes),
                      infos = indices + times;
    const auto offsetOfType = [&](std::size_t type) -> std::optional<double> {
        if (type >= types) return std::nullopt;
        // A type's first four bytes are its offset in seconds: 3600 gives 1.0.
        return double(Big(d, infos + 6 * type, 4)) / 3600;
    };
    std::size_t last = 0;
    while (last < times && Big(d, transitions + last * std::size_t(timeBytes), timeBytes) <= utc) ++last;
    // Before the first transition, or when there are none, type 0 applies.
    if (last == 0) return offsetOfType(0);
    if (last < times || timeBytes == 4) return offsetOfType(static_cast<unsigned char>(d[indices + last - 1]));
    // Past the last transition: the footer's rule, when there is one.
    const std::size_t open = d.find('\n', end), close = open == std::string::npos ? open : d.find('\n', open + 1);
    // When the footer is empty or cannot be parsed, the type of the last transition answers.
    if (close != std::string::npos && close > open + 1)
        if (const auto rule = PosixParser(d.substr(open + 1, close - open - 1)).Parse())
            return double(RuleOffset(*rule, utc)) / 3600;
    return offsetOfType(static_cast<unsigned char>(d[indices + last - 1]));
}

std::optional<double> ZoneOffsetOnDay(const std::string& zone, int year, int month, int day) {
    const std::chrono::year_month_day date{std::chrono::year(year), std::chrono::month(unsigned(month)),
                                           std::chrono::day(unsigned(day))};
    // Rejects dates such as February 30; a negative month wraps to a huge unsigned value and fails
    // too.
    if (!date.ok()) return std::nullopt;
    const Seconds noon = DaysFromCivil(year, unsigned(month), unsigned(day)) * 86400 + 12 * 3600;
    // Noon UTC gives the offset; noon of the local day may differ from it by a change made in between.
    const std::optional<double> first = ZoneOffsetHours(zone, noon);
    if (!first) return std::nullopt;
    // Amsterdam on 2027-03-28: noon UTC gives +2, so local noon is 10:00 UTC, which also gives +2.
    return ZoneOffsetHours(zone, noon - Seconds(std::lround(*first * 3600)));
}

std::string OffsetText(double hours) {
    // Rounds the magnitude to whole minutes: 5.5 gives 330, shown as "UTC+5:30"; -0.75 gives
    // "UTC-0:45"; 0 gives "UTC+0".
    const long minutes = std::lround(std::fabs(hours) * 60);
    std::string text = std::string("UTC") + (hours < 0 ? "-" : "+") + std::to_string(minutes / 60);
    if (minutes % 60) text += ":" + std::string(minutes % 60 < 10 ? "0" : "") + std::to_string(minutes % 60);
    return text;
}

}  // namespace corvane
