// Where the tool windows' tests start: a main window on the reference 3 m station of the
// examples, its message boxes recorded.
#pragma once

#include <memory>

#include "recorders.h"
#include "tmainwindow.h"

namespace corvane::testing {

// The window with the station open, or nothing when the example would not open.
inline std::unique_ptr<TMainWindow> ReferenceStationWindow(RecordingErrors& errors, RecordingNotices& notices,
                                                           FileDialogs* files = nullptr) {
    auto window =
        std::make_unique<TMainWindow>(TMainWindow::Services{{&errors, &notices, [] { return '.'; }, nullptr}, files});
    if (!window->OpenFile(QStringLiteral(CORVANE_EXAMPLES "/reference-3m-station.corvane"))) return nullptr;
    return window;
}

}  // namespace corvane::testing
