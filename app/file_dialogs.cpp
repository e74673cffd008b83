// File choosers, the save question, the notes editor and remarks, as Qt shows them.
#include "file_dialogs.h"

#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>
#include <QPushButton>

#include "shell_texts.h"

namespace corvane {
namespace {

// QtFileDialogs::OpenPath: an empty result means the user cancelled.
QString Q(const std::string& s) { return QString::fromStdString(s); }

}  // namespace

std::string QtFileDialogs::OpenPath(QWidget* parent, const std::string& title, const std::string& filter) {
    return QFileDialog::getOpenFileName(parent, Q(title), QString(), Q(filter)).toStdString();
}

std::string QtFileDialogs::SavePath(QWidget* parent, const std::string& title, const std::string& suggested,
                                    const std::string& filter) {
    // The chooser itself never warns about an existing file; that question is left to AskReplace.
    return QFileDialog::getSaveFileName(parent, Q(title), Q(suggested), Q(filter), nullptr,
                                        QFileDialog::DontConfirmOverwrite)
        .toStdString();
}

bool QtFileDialogs::AskReplace(QWidget* parent, const std::string& name) {
    // The file name is quoted with its control characters made visible and shown as plain text, so
    // a name cannot carry markup.
    QMessageBox box(QMessageBox::Warning, QObject::tr("Replace File"),
                    QObject::tr("\"%1\" already exists. Replace it?").arg(VisibleControls(Q(name))),
                    QMessageBox::Yes | QMessageBox::No, parent);
    box.setTextFormat(Qt::PlainText);
    // Enter or a hasty click keeps the existing file.
    box.setDefaultButton(QMessageBox::No);
    return box.exec() == QMessageBox::Yes;
}

FileDialogs::Answer QtFileDialogs::AskSaveChanges(QWidget* parent, const std::string& name) {
    QMessageBox box(QMessageBox::Warning, QObject::tr("Save Changes"),
                    QObject::tr("Save the changes to %1 before they are lost?").arg(Q(name)),
                    QMessageBox::Save | QMessageBox::Discard | QMessageBox::Cancel, parent);
    box.setDefaultButton(QMessageBox::Save);
    switch (box.exec()) {
        case QMessageBox::Save: return Answer::Save;
        case QMessageBox::Discard: return Answer::Discard;
        // Closing the box or pressing Escape counts as Cancel.
        default: return Answer::Cancel;
    }
}

// notes are changed only when the dialog is accepted; the return says which.
bool QtFileDialogs::EditNotes(QWidget* parent, std::string& notes) {
    bool ok = false;
    const QString text = QInputDialog::getMultiLineText(
        parent, QObject::tr("Setup Notes"), QObject::tr("Notes kept with this setup (station, feed, date, weather):"),
        Q(notes), &ok);
    // Nothing is written back when the dialog is cancelled, so the caller keeps its old notes.
    if (ok) notes = text.toStdString();
    return ok;
}

void QtFileDialogs::Inform(QWidget* parent, const std::string& text) {
    // The text is shown as plain text with control characters spelled out.
    QMessageBox box(QMessageBox::Information, QObject::tr("Setup Opened"), VisibleControls(Q(text)), QMessageBox::Ok,
                    parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

bool QtFileDialogs::AskStopRun(QWidget* parent, const std::string& what) {
    QMessageBox box(QMessageBox::Warning, QObject::tr("Stop the Run"),
                    QObject::tr("%1\n\nStop the run and close? Its recording is closed and kept.").arg(Q(what)),
                    QMessageBox::NoButton, parent);
    box.setTextFormat(Qt::PlainText);
    // Only this button stops the run; its handle is kept to compare against the clicked one.
    QPushButton* stop = box.addButton(QObject::tr("Stop and Close"), QMessageBox::DestructiveRole);
    box.addButton(QObject::tr("Keep Measuring"), QMessageBox::RejectRole);
    box.setDefaultButton(qobject_cast<QPushButton*>(box.buttons().back()));
    box.exec();
    // True only when Stop and Close was clicked; any other way out of the box keeps the run going.
    return box.clickedButton() == stop;
}

void QtFileDialogs::SayRunStopped(QWidget* parent, const std::string& text) {
    QMessageBox box(QMessageBox::Information, QObject::tr("Run Stopped"), Q(text), QMessageBox::Ok, parent);
    box.setTextFormat(Qt::PlainText);
    box.exec();
}

}  // namespace corvane
