// Catching errors at a handler's boundary.
#include "error_boundary.h"

#include "exceptions.h"

namespace corvane {

bool RunGuarded(ErrorPresenter* errors, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const Exception& e) {
        if (errors) errors->ShowError(e.Message());
    } catch (...) {
        // Anything else has no message of its own; the box still tells that the action failed.
        if (errors) errors->ShowError("");
    }
    return false;
}

}  // namespace corvane
