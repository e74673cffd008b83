// The pointing model's terms, their use and their text.
//
// The tilt terms. Take north, east, up as the axes and a beam at encoder azimuth A, elevation E
// of a mount whose azimuth axis leans toward north by a small angle t: the mount's frame is the
// true one turned about the east axis, up' = up + t north, north' = north - t up. The beam,
// cos E cos A north' + cos E sin A east + sin E up', has true elevation e with
// sin e = sin E - t cos E cos A, so e = E - t cos A, and true azimuth a = A - t sin A tan E.
// The source is found where the beam reaches it: at encoder readings larger than its true
// place by t cos A in elevation and t sin A sin E across. Leaning west by t (up' = up - t east,
// east' = east + t up) gives e = E + t sin A and a = A - t cos A tan E: readings larger by
// -t sin A in elevation and t cos A sin E across.
#include "pointing/pointing_model.h"

#include <charconv>
#include <cmath>
#include <string>

namespace corvane::pointing {
namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr double kLargestTerm_deg = 30;

double AzimuthOf(double crossElevation_deg, double el_deg) {
    const double el = std::fmin(std::fabs(el_deg), 89.0);
    return crossElevation_deg / std::cos(el * kDegree);
}

}  // namespace

TermShares TermSharesAt(const Position& p) {
    const double sa = std::sin(p.az_deg * kDegree), ca = std::cos(p.az_deg * kDegree);
    const double se = std::sin(p.el_deg * kDegree), ce = std::cos(p.el_deg * kDegree);
    return {{ce, 1, 0, sa * se, ca * se, 0}, {0, 0, 1, ca, -sa, ce}};
}

PredictedOffsets PredictOffsets(const PointingModel& model, const Position& at) {
    const TermShares s = TermSharesAt(at);
    PredictedOffsets o;
    for (std::size_t k = 0; k < kPointingTerms; ++k) {
        const double v = model.*kPointingTermsInOrder[k].value;
        o.crossElevation_deg += s.crossElevation[k] * v;
        o.elevation_deg += s.elevation[k] * v;
    }
    return o;
}

Position CorrectedCommand(const PointingModel& model, const Position& wanted) {
    const PredictedOffsets o = PredictOffsets(model, wanted);
    return {wanted.az_deg + AzimuthOf(o.crossElevation_deg, wanted.el_deg), wanted.el_deg + o.elevation_deg};
}

Position BeamFromAxes(const PointingModel& model, const Position& reported) {
    // Fixed-point: the sky position whose corrected command is the reading.
    Position beam = reported;
    for (int k = 0; k < 4; ++k) {
        const PredictedOffsets o = PredictOffsets(model, beam);
        beam = {reported.az_deg - AzimuthOf(o.crossElevation_deg, beam.el_deg), reported.el_deg - o.elevation_deg};
    }
    return beam;
}

bool IsZero(const PointingModel& model) {
    for (const PointingTerm& t : kPointingTermsInOrder)
        if (model.*t.value != 0) return false;
    return true;
}

std::string PointingModelText(const PointingModel& model) {
    std::string text;
    for (const PointingTerm& t : kPointingTermsInOrder) {
        // Rounded to 0.0001 deg (a third of an arcsecond), then written in the fewest digits
        // that read back as that value.
        double v = std::round(model.*t.value * 1e4) / 1e4;
        if (v == 0) v = 0;  // no "-0"
        char number[32];
        const auto end = std::to_chars(number, number + sizeof number, v).ptr;
        if (!text.empty()) text += ' ';
        text += t.name;
        text += '=';
        text.append(number, end);
    }
    return text;
}

PointingModel ParsePointingModel(std::string_view text) {
    PointingModel model;
    std::array<bool, kPointingTerms> seen{};
    std::size_t at = 0;
    while (true) {
        while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) ++at;
        if (at == text.size()) break;
        std::size_t end = at;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t') ++end;
        const std::string_view item = text.substr(at, end - at);
        at = end;
        const std::size_t equals = item.find('=');
        if (equals == std::string_view::npos)
            throw PointingError("A pointing term reads NAME=degrees; \"" + std::string(item.substr(0, 40)) +
                                "\" has no '='.");
        const std::string_view name = item.substr(0, equals), value = item.substr(equals + 1);
        std::size_t k = 0;
        while (k < kPointingTerms && name != kPointingTermsInOrder[k].name) ++k;
        if (k == kPointingTerms)
            throw PointingError("\"" + std::string(name.substr(0, 40)) +
                                "\" is not a pointing term: the terms are IA, CA, IE, AN, AW and TF.");
        if (seen[k]) throw PointingError("The pointing term " + std::string(name) + " is given twice.");
        seen[k] = true;
        double v = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (ec != std::errc{} || ptr != value.data() + value.size() || !std::isfinite(v))
            throw PointingError("The pointing term " + std::string(name) + " is not a number of degrees.");
        if (!(std::fabs(v) <= kLargestTerm_deg))
            throw PointingError("The pointing term " + std::string(name) +
                                " is over 30 deg: not a pointing error to correct.");
        model.*kPointingTermsInOrder[k].value = v;
    }
    return model;
}

}  // namespace corvane::pointing
