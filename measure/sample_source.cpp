#include "sample_source.h"

#include <limits>

namespace corvane::measure {

double SampleSource::RecordedStart_s() const { return std::numeric_limits<double>::quiet_NaN(); }

}  // namespace corvane::measure
