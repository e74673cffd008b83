// Stand-ins for the message boxes and the file choosers: they record what would have been shown
// and return at once.
#pragma once

#include <QProcess>
#include <QString>
#include <string>
#include <vector>

#include "presenters.h"

namespace corvane::testing {

struct RecordingErrors : ErrorPresenter {
    std::vector<std::string> shown;
    void ShowError(const std::string& message) override { shown.push_back(message); }
};

struct RecordingNotices : NoticePresenter {
    std::vector<std::string> shown;
    void ShowNotice(const std::string& text) override { shown.push_back(text); }
};

// Answers every file chooser and question from a script, at once.
struct ScriptedFileDialogs : FileDialogs {
    std::string openPath, savePath;
    Answer answer = Answer::Cancel;
    bool replace = false;
    std::string notes;
    std::vector<std::string> asked, informed, askedToReplace;
    std::string OpenPath(QWidget*, const std::string&, const std::string&) override { return openPath; }
    std::string SavePath(QWidget*, const std::string&, const std::string&, const std::string&) override {
        return savePath;
    }
    bool AskReplace(QWidget*, const std::string& name) override {
        askedToReplace.push_back(name);
        return replace;
    }
    Answer AskSaveChanges(QWidget*, const std::string& name) override {
        asked.push_back(name);
        return answer;
    }
    bool EditNotes(QWidget*, std::string& text) override {
        text = notes;
        return true;
    }
    void Inform(QWidget*, const std::string& text) override { informed.push_back(text); }
    bool stopRun = false;
    std::vector<std::string> askedToStop, toldStopped;
    bool AskStopRun(QWidget*, const std::string& what) override {
        askedToStop.push_back(what);
        return stopRun;
    }
    void SayRunStopped(QWidget*, const std::string& text) override { toldStopped.push_back(text); }
};

// The text of a PDF as pdftotext lays it out.
inline QString PdfText(const QString& path) {
    QProcess text;
    text.start("pdftotext", {"-layout", path, "-"});
    text.waitForFinished();
    return QString::fromUtf8(text.readAllStandardOutput());
}

}  // namespace corvane::testing
