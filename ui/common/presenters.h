// What the windows need from the outside: the error box, the math-library notice and printing.
// The program installs Qt message boxes and the print dialog; tests install recorders.
#pragma once

#include <string>

class QPrinter;
class QWidget;

namespace corvane {

class ErrorPresenter {
public:
    virtual ~ErrorPresenter() = default;
    // Shows the application error box for an error's message; returns when it is closed.
    virtual void ShowError(const std::string& message) = 0;
};

class NoticePresenter {
public:
    virtual ~NoticePresenter() = default;
    // Shows one math-library notice ("log10: SING error"); returns after OK.
    virtual void ShowNotice(const std::string& text) = 0;
};

class PrintService {
public:
    virtual ~PrintService() = default;
    // The system's default printer, empty when there is none.
    virtual std::string DefaultPrinterName() = 0;
    // Shows the print dialog preset to `printer`; true when the user confirms, with the
    // chosen printer and settings (copies, orientation, paper) stored in `printer`.
    virtual bool ConfirmPrint(QPrinter& printer, QWidget* parent) = 0;
};

}  // namespace corvane

namespace corvane {

// The questions and file choosers of the main window's File menu.
class FileDialogs {
public:
    enum class Answer { Save, Discard, Cancel };
    virtual ~FileDialogs() = default;
    // A path to open or to save to; empty when the user cancels. The save chooser does not ask
    // about replacing a file: the window asks with AskReplace about the file it will really write.
    virtual std::string OpenPath(QWidget* parent, const std::string& title, const std::string& filter) = 0;
    virtual std::string SavePath(QWidget* parent, const std::string& title, const std::string& suggested,
                                 const std::string& filter) = 0;
    // "NAME already exists. Replace it?"; true to replace.
    virtual bool AskReplace(QWidget* parent, const std::string& name) = 0;
    // "Save the changes to NAME?" before they would be lost.
    virtual Answer AskSaveChanges(QWidget* parent, const std::string& name) = 0;
    // The setup's notes, edited; nothing when the user cancels.
    virtual bool EditNotes(QWidget* parent, std::string& notes) = 0;
    // A remark that needs no answer (what an opened file held that was left out).
    virtual void Inform(QWidget* parent, const std::string& text) = 0;
    // "A run is measuring: WHAT. Stop it?" before a window that shows it closes; true to stop.
    virtual bool AskStopRun(QWidget* parent, const std::string& what) = 0;
    // Where a run stopped so has left its recording.
    virtual void SayRunStopped(QWidget* parent, const std::string& text) = 0;
};

}  // namespace corvane
