// The pointing model's fit (gsl_multifit_linear).
#include "analysis/pointing_model.h"

#include <gsl/gsl_errno.h>
#include <gsl/gsl_matrix.h>
#include <gsl/gsl_multifit.h>
#include <gsl/gsl_vector.h>

#include <array>
#include <cmath>
#include <memory>
#include <string>

namespace corvane::analysis {
namespace {

using pointing::kPointingTerms;
using pointing::kPointingTermsInOrder;
// Each source gives one cross-elevation and one elevation row, both fitted with these same terms.
constexpr int kTerms = int(kPointingTerms);
// Terms whose columns are this close to dependent cannot be told apart by the sources given.
constexpr double kSmallestConditionReciprocal = 1e-5;

// A unique_ptr with GSL's free function as its deleter, so every GSL object is freed when a throw
// leaves the function.
template <typename M, typename F>
using Owned = std::unique_ptr<M, F>;

void CheckMeasurements(const std::vector<PointingMeasurement>& ms) {
    for (const PointingMeasurement& m : ms) {
        if (!std::isfinite(m.position.az_deg) || !std::isfinite(m.position.el_deg) ||
            !std::isfinite(m.crossElevation_deg) || !std::isfinite(m.elevation_deg))
            throw PointingModelError("Every source's position and offsets must be numbers.");
        // The interval also rejects an elevation of exactly -90, and the finite check above has
        // already rejected NaN.
        if (!(m.position.el_deg > -90 && m.position.el_deg < 89))
            throw PointingModelError("A source within a degree of the zenith has no defined azimuth offset.");
    }
    // The count is checked only after every measurement's values, so a bad value is reported even
    // when there are too few sources.
    if (ms.size() < kPointingTerms)
        throw PointingModelError("A pointing model of 6 terms needs cross scans of at least 6 sources; " +
                                 std::to_string(ms.size()) + (ms.size() == 1 ? " was" : " were") + " measured.");
}

}  // namespace

PointingModelFit FitPointingModel(const std::vector<PointingMeasurement>& measurements) {
    CheckMeasurements(measurements);
    // Rows interleave per source: row 2i is the cross-elevation offset, row 2i + 1 the elevation
    // offset. Six sources give 12 rows for six terms.
    const std::size_t n = 2 * measurements.size();
    const Owned<gsl_matrix, decltype(&gsl_matrix_free)> X(gsl_matrix_alloc(n, kTerms), &gsl_matrix_free);
    const Owned<gsl_vector, decltype(&gsl_vector_free)> y(gsl_vector_alloc(n), &gsl_vector_free);
    const Owned<gsl_vector, decltype(&gsl_vector_free)> c(gsl_vector_alloc(kTerms), &gsl_vector_free);
    const Owned<gsl_matrix, decltype(&gsl_matrix_free)> cov(gsl_matrix_alloc(kTerms, kTerms), &gsl_matrix_free);
    double before = 0;
    for (std::size_t i = 0; i < measurements.size(); ++i) {
        const PointingMeasurement& m = measurements[i];
        // Each term's coefficient in the two offsets at this position; its row in the design
        // matrix.
        const pointing::TermShares s = pointing::TermSharesAt(m.position);
        for (int k = 0; k < kTerms; ++k) {
            gsl_matrix_set(X.get(), 2 * i, std::size_t(k), s.crossElevation[std::size_t(k)]);
            gsl_matrix_set(X.get(), 2 * i + 1, std::size_t(k), s.elevation[std::size_t(k)]);
        }
        gsl_vector_set(y.get(), 2 * i, m.crossElevation_deg);
        gsl_vector_set(y.get(), 2 * i + 1, m.elevation_deg);
        // Sums both squared offsets of every source, normalised per source below.
        before += m.crossElevation_deg * m.crossElevation_deg + m.elevation_deg * m.elevation_deg;
    }
    const Owned<gsl_multifit_linear_workspace, decltype(&gsl_multifit_linear_free)> work(
        gsl_multifit_linear_alloc(n, kTerms), &gsl_multifit_linear_free);
    double chisq = 0;
    // GSL's default handler aborts the program on an error; turning it off makes the fit return a
    // status instead, and the previous handler is restored right after.
    gsl_error_handler_t* previous = gsl_set_error_handler_off();
    const int status = gsl_multifit_linear(X.get(), y.get(), c.get(), cov.get(), &chisq, work.get());
    // The reciprocal condition number from the fit's decomposition; near zero, some column is
    // almost a combination of others.
    const double rcond = gsl_multifit_linear_rcond(work.get());
    gsl_set_error_handler(previous);
    if (status != GSL_SUCCESS || !(rcond > kSmallestConditionReciprocal))
        throw PointingModelError(
            "The sources cannot tell the pointing terms apart: spread them in azimuth and elevation (at least three "
            "azimuths and two elevations).");

    PointingModelFit fit;
    fit.degreesOfFreedom = int(n) - kTerms;
    for (int k = 0; k < kTerms; ++k) {
        // Each entry of kPointingTermsInOrder holds a member pointer, so coefficient k lands in
        // the model field of column k.
        fit.model.*kPointingTermsInOrder[std::size_t(k)].value = gsl_vector_get(c.get(), std::size_t(k));
        // The square root of the covariance diagonal, which gsl_multifit_linear scales by the
        // residuals' variance per degree of freedom.
        fit.error.*kPointingTermsInOrder[std::size_t(k)].value =
            std::sqrt(gsl_matrix_get(cov.get(), std::size_t(k), std::size_t(k)));
    }
    const double count = double(measurements.size());
    // Divided by sources, not rows, so this is the rms of each source's total offset. Offsets
    // (0.03, 0.04) and (0, 0) give sqrt(0.0025 / 2), about 0.035 degrees.
    fit.rmsBefore_deg = std::sqrt(before / count);
    // chisq is the unweighted sum of squared residuals over both rows of each source, so it is
    // normalised the same way as before.
    fit.rmsAfter_deg = std::sqrt(chisq / count);
    return fit;
}

PointingMeasurement Residual(const PointingModel& model, const PointingMeasurement& m) {
    const pointing::PredictedOffsets o = PredictOffsets(model, m.position);
    return {m.position, m.crossElevation_deg - o.crossElevation_deg, m.elevation_deg - o.elevation_deg};
}

}  // namespace corvane::analysis
