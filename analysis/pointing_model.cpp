// The pointing model's fit (gsl_multifit_linear), its use and its text.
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
#include "analysis/pointing_model.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_vector.h>

#include <array>
#include <charconv>
#include <cmath>
#include <memory>
#include <string>

namespace corvane::analysis {
namespace {

constexpr double kDegree = 0.017453292519943295;
constexpr int kTerms = 6;
constexpr double kLargestTerm_deg = 30;
// Terms whose columns are this close to dependent cannot be told apart by the sources given.
constexpr double kSmallestConditionReciprocal = 1e-5;

struct Term {
    const char* name;
    double PointingModel::*value;
};
constexpr std::array<Term, kTerms> kTermsInOrder{{{"IA", &PointingModel::IA},
                                                  {"CA", &PointingModel::CA},
                                                  {"IE", &PointingModel::IE},
                                                  {"AN", &PointingModel::AN},
                                                  {"AW", &PointingModel::AW},
                                                  {"TF", &PointingModel::TF}}};

// Each term's share of the two offsets at a position, in the order of kTermsInOrder.
struct Shares {
    std::array<double, kTerms> crossElevation, elevation;
};

Shares SharesAt(const pointing::Position& p) {
    const double sa = std::sin(p.az_deg * kDegree), ca = std::cos(p.az_deg * kDegree);
    const double se = std::sin(p.el_deg * kDegree), ce = std::cos(p.el_deg * kDegree);
    return {{ce, 1, 0, sa * se, ca * se, 0}, {0, 0, 1, ca, -sa, ce}};
}

template <typename M, typename F>
using Owned = std::unique_ptr<M, F>;

void CheckMeasurements(const std::vector<PointingMeasurement>& ms) {
    for (const PointingMeasurement& m : ms) {
        if (!std::isfinite(m.position.az_deg) || !std::isfinite(m.position.el_deg) ||
            !std::isfinite(m.crossElevation_deg) || !std::isfinite(m.elevation_deg))
            throw PointingModelError("Every source's position and offsets must be numbers.");
        if (!(m.position.el_deg > -90 && m.position.el_deg < 89))
            throw PointingModelError("A source within a degree of the zenith has no defined azimuth offset.");
    }
    if (ms.size() < 4)
        throw PointingModelError("A pointing model of 6 terms needs at least 4 sources; " + std::to_string(ms.size()) +
                                 (ms.size() == 1 ? " was" : " were") + " measured.");
}

}  // namespace

PointingModelFit FitPointingModel(const std::vector<PointingMeasurement>& measurements) {
    CheckMeasurements(measurements);
    const std::size_t n = 2 * measurements.size();
    const Owned<gsl_matrix, decltype(&gsl_matrix_free)> X(gsl_matrix_alloc(n, kTerms), &gsl_matrix_free);
    const Owned<gsl_vector, decltype(&gsl_vector_free)> y(gsl_vector_alloc(n), &gsl_vector_free);
    const Owned<gsl_vector, decltype(&gsl_vector_free)> c(gsl_vector_alloc(kTerms), &gsl_vector_free);
    const Owned<gsl_matrix, decltype(&gsl_matrix_free)> cov(gsl_matrix_alloc(kTerms, kTerms), &gsl_matrix_free);
    double before = 0;
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const PointingMeasurement& m = measurements[i];
        const Shares s = SharesAt(m.position);
        for (int k = 0; k < kTerms; ++k) {
            gsl_matrix_set(X.get(), 2 * i, std::size_t(k), s.crossElevation[std::size_t(k)]);
            gsl_matrix_set(X.get(), 2 * i + 1, std::size_t(k), s.elevation[std::size_t(k)]);
        }
        gsl_vector_set(y.get(), 2 * i, m.crossElevation_deg);
        gsl_vector_set(y.get(), 2 * i + 1, m.elevation_deg);
        before += m.crossElevation_deg * m.crossElevation_deg + m.elevation_deg * m.elevation_deg;
    }
    const Owned<gsl_multifit_linear_workspace, decltype(&gsl_multifit_linear_free)> work(
        gsl_multifit_linear_alloc(n, kTerms), &gsl_multifit_linear_free);
    double chisq = 0;
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    const int status = gsl_multifit_linear(X.get(), y.get(), c.get(), cov.get(), &chisq, work.get());
    const double rcond = gsl_multifit_linear_rcond(work.get());
    gsl_set_error_handler(previous);
    if (status != GSL_SUCCESS || !(rcond > kSmallestConditionReciprocal))
        throw PointingModelError(
            "The sources cannot tell the pointing terms apart: spread them in azimuth and elevation (at least three "
            "azimuths and two elevations).");

    PointingModelFit fit;
    fit.degreesOfFreedom = int(n) - kTerms;
    for (int k = 0; k < kTerms; ++k) {
        fit.model.*kTermsInOrder[std::size_t(k)].value = gsl_vector_get(c.get(), std::size_t(k));
        fit.error.*kTermsInOrder[std::size_t(k)].value =
            std::sqrt(gsl_matrix_get(cov.get(), std::size_t(k), std::size_t(k)));
    }
    const double count = double(measurements.size());
    fit.rmsBefore_deg = std::sqrt(before / count);
    fit.rmsAfter_deg = std::sqrt(chisq / count);
    return fit;
}

PredictedOffsets PredictOffsets(const PointingModel& model, const pointing::Position& at) {
    const Shares s = SharesAt(at);
    PredictedOffsets o;
    for (std::size_t k = 0; k < kTerms; ++k) {
        const double v = model.*kTermsInOrder[k].value;
        o.crossElevation_deg += s.crossElevation[k] * v;
        o.elevation_deg += s.elevation[k] * v;
    }
    return o;
}

pointing::Position CorrectedCommand(const PointingModel& model, const pointing::Position& wanted) {
    const PredictedOffsets o = PredictOffsets(model, wanted);
    const double el = std::fmin(std::fabs(wanted.el_deg), 89.0);
    return {wanted.az_deg + o.crossElevation_deg / std::cos(el * kDegree), wanted.el_deg + o.elevation_deg};
}

std::string PointingModelText(const PointingModel& model) {
    std::string text;
    for (const Term& t : kTermsInOrder) {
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
    std::array<bool, kTerms> seen{};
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
            throw PointingModelError("A pointing term reads NAME=degrees; \"" + std::string(item.substr(0, 40)) +
                                     "\" has no '='.");
        const std::string_view name = item.substr(0, equals), value = item.substr(equals + 1);
        std::size_t k = 0;
        while (k < kTerms && name != kTermsInOrder[k].name) ++k;
        if (k == kTerms)
            throw PointingModelError("\"" + std::string(name.substr(0, 40)) +
                                     "\" is not a pointing term: the terms are IA, CA, IE, AN, AW and TF.");
        if (seen[k]) throw PointingModelError("The pointing term " + std::string(name) + " is given twice.");
        seen[k] = true;
        double v = 0;
        const auto [ptr, ec] = std::from_chars(value.data(), value.data() + value.size(), v);
        if (ec != std::errc{} || ptr != value.data() + value.size() || !std::isfinite(v))
            throw PointingModelError("The pointing term " + std::string(name) + " is not a number of degrees.");
        if (!(std::fabs(v) <= kLargestTerm_deg))
            throw PointingModelError("The pointing term " + std::string(name) +
                                     " is over 30 deg: not a pointing error to correct.");
        model.*kTermsInOrder[k].value = v;
    }
    return model;
}

}  // namespace corvane::analysis
