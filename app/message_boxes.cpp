// Qt message boxes for errors and math-library notices.
#include "message_boxes.h"

#include <QApplication>

#include "shell_texts.h"

namespace corvane {

// The caller owns the box; owner places it, and application modality blocks every window until it
// is dismissed.
std::unique_ptr<QMessageBox> MakeErrorBox(QWidget* owner, const QString& title, const QString& message) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, title, VisibleControls(ErrorBoxText(message)),
                                             QMessageBox::Ok, owner);
    box->setTextFormat(Qt::PlainText);  // a message quotes what was typed: never markup
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

// The notice box has no parent, so it is a top-level window of its own.
std::unique_ptr<QMessageBox> MakeNoticeBox(const QString& caption, const QString& text) {
    auto box = std::make_unique<QMessageBox>(QMessageBox::Critical, caption, VisibleControls(text), QMessageBox::Ok);
    box->setTextFormat(Qt::PlainText);
    box->setWindowModality(Qt::ApplicationModal);
    return box;
}

void MessageBoxErrors::ShowError(const std::string& message) {
    // The box lives only until exec returns.
    MakeErrorBox(owner_, title_, QString::fromStdString(message))->exec();
}

void MessageBoxNotices::ShowNotice(const std::string& text) {
    const auto box = MakeNoticeBox(caption_, QString::fromStdString(text));
    // Shown, raised and activated before exec so that a parentless box comes in front of the other
    // windows.
    box->show();
    box->raise();
    box->activateWindow();
    box->exec();
}

}  // namespace corvane
