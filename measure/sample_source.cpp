/*
 * Default behaviour for sources: Retune throws MeasureError naming the source, and RecordedStart_s
 * gives NaN, meaning not known.
 */
#include "measure/sample_source.h"

#include <limits>

#include "measure/measure_error.h"

namespace corvane::measure {

void SampleSource::Retune(double) {
    throw MeasureError(Describe() + " cannot be retuned: a recording holds the frequencies it was made at");
}

double SampleSource::RecordedStart_s() const { return std::numeric_limits<double>::quiet_NaN(); }

}  // namespace corvane::measure
