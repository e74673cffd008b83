// The one place where an error leaving a handler is caught and handed to the error box.
#pragma once

#include <functional>

#include "presenters.h"

namespace corvane {

// Runs `handler`; an error that leaves it is shown by `errors` (when there is one) and goes
// no further. Returns false when an error was caught.
bool RunGuarded(ErrorPresenter* errors, const std::function<void()>& handler);

}  // namespace corvane
