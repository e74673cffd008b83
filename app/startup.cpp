// Start-up in its fixed order: numbers, application, main window, about box, detector help,
// equation list, then the event loop.
#include "startup.h"

#include <QApplication>
#include <QLocale>

#include "error_boundary.h"
#include "message_boxes.h"
#include "numeric_environment.h"
#include "print_dialog.h"
#include "shell_texts.h"
#include "sky_picture.h"
#include "taboutbox.h"
#include "tdetectorform.h"
#include "tequationlist.h"
#include "tmainform.h"

namespace corvane {
namespace {

// The last line of defence: an error that escapes a handler reaches the error box here
// instead of unwinding through Qt's event dispatch.
class CorvaneApplication : public QApplication {
public:
    CorvaneApplication(int& argc, char** argv) : QApplication(argc, argv) {}
    ErrorPresenter* errors = nullptr;

    bool notify(QObject* receiver, QEvent* event) override {
        bool handled = false;
        RunGuarded(errors, [&] { handled = QApplication::notify(receiver, event); });
        return handled;
    }
};

int RunWindows(CorvaneApplication& app, MessageBoxErrors& errors, const QString& noticeCaption) {
    MessageBoxNotices notices(noticeCaption);
    QtPrintService printing;
    TMainForm mainForm({&errors, &notices, &ReadDecimalSeparator, &printing});
    errors.SetOwner(&mainForm);
    TAboutBox aboutBox(&mainForm);
    TDetectorForm detectorForm(&mainForm);
    TEquationList equationList(&mainForm);
    mainForm.SetInformationWindows(&aboutBox, &detectorForm, &equationList);

    mainForm.move(216, 151);
    mainForm.show();
    app.exec();
    return 0;
}

}  // namespace

char ReadDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.isEmpty() || point.front().unicode() > 127) return '.';
    return static_cast<char>(point.front().unicode());
}

int RunCorvane(int argc, char** argv) {
    SetNumericEnvironment();
    CorvaneApplication app(argc, argv);
    const QString path = QCoreApplication::applicationFilePath().isEmpty() ? QString::fromLocal8Bit(argv[0])
                                                                           : QCoreApplication::applicationFilePath();
    const QString title = ApplicationTitle(path);
    QApplication::setApplicationName(title);
    RegisterWindowResources();
    QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvane.png")));
    MessageBoxErrors errors(title);
    app.errors = &errors;
    RunGuarded(&errors, [&] { RunWindows(app, errors, NoticeCaption(path)); });
    return 0;
}

}  // namespace corvane
