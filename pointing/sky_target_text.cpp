/*
 * Turns a user's text into a sky target and the name messages give it. The text is folded and
 * compared first with the four calibrators' catalogue names, then with the Sun and the Moon;
 * failing those, it is split at its first comma and read as RA,Dec, or as Galactic when the halves
 * start with "l=" and "b=". Any other text returns nothing and sets `why`.
 */
#include "pointing/sky_target_text.h"

#include <cctype>
#include <cmath>
#include <locale>
#include <sstream>

#include "pointing/angle_text.h"

namespace corvane::pointing {

namespace {

std::string Trim(const std::string& s) {
    const auto first = s.find_first_not_of(" \t");
    if (first == std::string::npos) return "";
    return s.substr(first, s.find_last_not_of(" \t") - first + 1);
}

// Only spaces go, not tabs: "Cas A" and "CASA" both fold to "casa".
std::string Folded(const std::string& s) {
    std::string out;
    for (const char c : s)
        if (c != ' ') out += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

// A decimal number with a point, the whole text; nothing otherwise.
std::optional<double> Number(const std::string& text) {
    const std::string t = Trim(text);
    if (t.empty() || t.size() > 40) return std::nullopt;
    std::istringstream in(t);
    // The classic locale keeps the decimal mark a point whatever the process locale; a failed read
    // or unread trailing text ("12x") gives nothing.
    in.imbue(std::locale::classic());
    double x = 0;
    in >> x;
    if (in.fail() || !in.eof() || !std::isfinite(x)) return std::nullopt;
    return x;
}

}  // namespace

std::optional<NamedTarget> ParseSkyTarget(const std::string& text, std::string& why) {
    const std::string folded = Folded(text);
    for (const Calibrator c : {Calibrator::CasA, Calibrator::CygA, Calibrator::TauA, Calibrator::VirA}) {
        const std::string name(Info(c).name);
        if (folded == Folded(name)) return NamedTarget{c, name};
    }
    if (folded == "sun") return NamedTarget{Body::Sun, "Sun"};
    if (folded == "moon") return NamedTarget{Body::Moon, "Moon"};
    const auto comma = folded.find(',');
    if (comma != std::string::npos) {
        std::string a = folded.substr(0, comma), b = folded.substr(comma + 1);
        const bool galactic = a.rfind("l=", 0) == 0 && b.rfind("b=", 0) == 0;
        if (galactic) a = a.substr(2), b = b.substr(2);
        const auto x = Number(a), y = Number(b);
        // Longitudes from -360 to 360 are wrapped into 0..360 (-10 becomes 350, 360 becomes 0); a
        // latitude beyond 90 deg either way falls through to the message.
        if (x && y && std::fabs(*y) <= 90 && *x >= -360 && *x <= 360) {
            const double lon = std::fmod(*x + 360, 360.0);
            if (galactic) return NamedTarget{Galactic{lon, *y}, "l=" + Fixed(lon, 3) + ", b=" + Fixed(*y, 3)};
            return NamedTarget{Icrs{lon, *y}, "RA " + Fixed(lon, 4) + ", Dec " + Fixed(*y, 4)};
        }
    }
    why = "\"" + text +
          "\" is not a place on the sky: give Cas A, Cyg A, Tau A, Vir A, Sun or Moon, RA,Dec in degrees "
          "(83.633,22.0145) or l=30,b=0";
    return std::nullopt;
}

}  // namespace corvane::pointing
