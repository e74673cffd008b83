/*
 * Supplies each known RTL tuner's fixed gain steps and checks a requested gain against them. Each
 * table is written as integer tenths of a dB, which Tenths turns into an ascending list in dB.
 * NearestGainStep rejects gains that are not finite or lie more than 0.1 dB outside the list, then
 * returns the closest step. Db formats values for error messages and for GainStepsText.
 */
#include "measure/tuner_gains.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

#include "measure/measure_error.h"

namespace corvane::measure {

namespace {

std::string Db(double dB) {
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", dB);
    std::string s = text;
    // Whole values lose their ".0", so "-1.0" becomes "-1" and "0.0" becomes "0", while "49.6"
    // stays as it is.
    if (s.size() > 2 && s.compare(s.size() - 2, 2, ".0") == 0) s.resize(s.size() - 2);
    return s;
}

std::vector<double> Tenths(std::initializer_list<int> tenths) {
    std::vector<double> dB;
    // The division by 10.0 makes 496 into 49.6 dB and -99 into -9.9 dB.
    for (const int t : tenths) dB.push_back(t / 10.0);
    return dB;
}

}  // namespace

std::vector<double> RtlTunerGains_dB(std::uint32_t tunerType) {
    switch (tunerType) {
        case 1:  // E4000
            return Tenths({-10, 15, 40, 65, 90, 115, 140, 165, 190, 215, 240, 290, 340, 420});
        case 2:  // FC0012
            return Tenths({-99, -40, 71, 179, 192});
        case 3:  // FC0013
            return Tenths({-99, -73, -65, -63, -60, -58, -54, 58,  61,  63,  65, 67,
                           68,  70,  71,  179, 181, 182, 184, 186, 188, 191, 197});
        case 4:  // FC2580: one fixed gain
            return Tenths({0});
        case 5:  // R820T
        case 6:  // R828D, the same gain stages
            return Tenths({0,   9,   14,  27,  37,  77,  87,  125, 144, 157, 166, 197, 207, 229, 254,
                           280, 297, 328, 338, 364, 372, 386, 402, 421, 434, 439, 445, 480, 496});
        // Any unlisted tuner type yields an empty list, which NearestGainStep turns into an error.
        default: return {};
    }
}

double NearestGainStep(const std::vector<double>& steps_dB, double asked_dB, const std::string& device) {
    if (steps_dB.empty()) throw MeasureError(device + " lists no gain steps: leave the gain empty for automatic");
    // The range ends come from front and back, which relies on the table being ascending.
    const double lowest = steps_dB.front(), highest = steps_dB.back();
    // The 0.1 dB slack accepts 49.65 against a top step of 49.6 and snaps it to that step; 49.8
    // throws.
    if (!std::isfinite(asked_dB) || asked_dB < lowest - 0.1 || asked_dB > highest + 0.1)
        throw MeasureError("a gain of " + Db(asked_dB) + " dB is outside " + device + "'s " + Db(lowest) + " to " +
                           Db(highest) + " dB");
    // On equal distances, min_element keeps the first element, so a tie goes to the lower step.
    return *std::min_element(steps_dB.begin(), steps_dB.end(), [asked_dB](double a, double b) {
        return std::abs(a - asked_dB) < std::abs(b - asked_dB);
    });
}

std::string GainStepsText(const std::vector<double>& steps_dB) {
    std::string text;
    for (const double s : steps_dB) text += (text.empty() ? "" : ", ") + Db(s);
    // Steps 0, 0.9 and 1.4 give "0, 0.9, 1.4 dB"; an empty list gives an empty string with no
    // unit.
    return text.empty() ? text : text + " dB";
}

}  // namespace corvane::measure
