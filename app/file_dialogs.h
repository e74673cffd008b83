// The Qt file choosers and questions of the File menu.
#pragma once

#include "presenters.h"

namespace corvane {

// Implements FileDialogs with Qt's modal dialogs: each method blocks until the user answers and no
// state is kept between calls.
class QtFileDialogs : public FileDialogs {
public:
    std::string OpenPath(QWidget* parent, const std::string& title, const std::string& filter) override;
    std::string SavePath(QWidget* parent, const std::string& title, const std::string& suggested,
                         const std::string& filter) override;
    bool AskReplace(QWidget* parent, const std::string& name) override;
    // Returns Save, Discard or Cancel, with Cancel for any way of leaving the box other than the
    // first two buttons.
    Answer AskSaveChanges(QWidget* parent, const std::string& name) override;
    bool EditNotes(QWidget* parent, std::string& notes) override;
    void Inform(QWidget* parent, const std::string& text) override;
    bool AskStopRun(QWidget* parent, const std::string& what) override;
    void SayRunStopped(QWidget* parent, const std::string& text) override;
};

}  // namespace corvane
