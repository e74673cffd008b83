// Catching errors at a handler's boundary.
#include "error_boundary.h"

#include <exception>
#include <string>

#include "model/exceptions.h"

namespace corvane {

bool RunGuarded(ErrorPresenter* errors, const std::function<void()>& handler) {
    try {
        handler();
        return true;
    } catch (const Exception& e) {
        if (errors) errors->ShowError(e.Message());
    } catch (const std::exception& e) {
        // Not one of ours: a fault in the program, said as one with what it says.
        if (errors) errors->ShowError(std::string("Internal error: ") + e.what());
    } catch (...) {
        if (errors) errors->ShowError("Internal error: the action failed for a reason it did not say");
    }
    return false;
}

}  // namespace corvane
