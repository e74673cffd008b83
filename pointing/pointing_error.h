// The pointing library's failures: one message a user can act on, in the Exception family.
#pragma once

#include "model/exceptions.h"

namespace corvane::pointing {

// A rotator that cannot be reached, an answer that cannot be used, a target that cannot be
// computed: the message says which and why.
class PointingError : public Exception {
    using Exception::Exception;
};

}  // namespace corvane::pointing
