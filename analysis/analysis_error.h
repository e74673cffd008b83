// The analysis library's failures: a recording, a text or a fit that cannot give the result
// asked for, with one message a user can act on, in the Exception family.
#pragma once

#include "model/exceptions.h"

namespace corvane::analysis {

class AnalysisError : public Exception {
    using Exception::Exception;
};

// A scan or a map that gives no answer: too short, no source, a fit that does not converge.
class FitError : public AnalysisError {
    using AnalysisError::AnalysisError;
};

}  // namespace corvane::analysis
