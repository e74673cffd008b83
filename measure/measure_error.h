// The measuring library's failures: one message a user can act on, in the Exception family.
#pragma once

#include "model/exceptions.h"

namespace corvane::measure {

// A source, a recording or a setting that cannot be used as asked.
class MeasureError : public Exception {
    using Exception::Exception;
};

// A live source that went away in the middle of a run (the server closed, the device was
// unplugged): the run reconnects rather than ends.
class SourceLost : public MeasureError {
    using MeasureError::MeasureError;
};

}  // namespace corvane::measure
