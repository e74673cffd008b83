// Start-up in its fixed order: numbers, application, main window, then the event loop. The
// information windows are made when first opened.
#include "startup.h"

#include <QApplication>
#include <QLocale>
#include <QTimer>
#include <cstdio>
#include <string_view>

#include "error_boundary.h"
#include "file_dialogs.h"
#include "message_boxes.h"
#include "model/numeric_environment.h"
#include "print_dialog.h"
#include "shell_texts.h"
#include "sky_picture.h"
#include "tmainwindow.h"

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

// The setup file named on the command line, if any: the first argument Qt left alone.
QString SetupFileArgument() {
    const QStringList args = QCoreApplication::arguments();
    for (qsizetype i = 1; i < args.size(); ++i)
        if (!args[i].startsWith('-')) return args[i];
    return {};
}

int RunWindows(CorvaneApplication& app, MessageBoxErrors& errors, const QString& noticeCaption) {
    MessageBoxNotices notices(noticeCaption);
    QtPrintService printing;
    QtFileDialogs files;
    TMainWindow mainWindow({{&errors, &notices, &ReadDecimalSeparator, &printing}, &files});
    errors.SetOwner(&mainWindow);
    if (const QString path = SetupFileArgument(); !path.isEmpty()) mainWindow.OpenFile(path);

    mainWindow.PlaceOnScreen(QPoint(216, 151));
    mainWindow.show();
    app.exec();
    return 0;
}

}  // namespace

char ReadDecimalSeparator() {
    const QString point = QLocale::system().decimalPoint();
    if (point.isEmpty() || point.front().unicode() > 127) return '.';
    return static_cast<char>(point.front().unicode());
}

// Qt would abort with advice about reinstalling when it finds no display to connect to; say
// what is missing instead.
bool HasDisplay(int argc, char** argv) {
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) return true;
    for (int i = 1; i < argc; ++i)
        if (std::string_view(argv[i]) == "-platform") return true;
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

int RunCorvane(int argc, char** argv) {
    if (!HasDisplay(argc, argv)) {
        std::fputs("Corvane: no display to show its window on: set DISPLAY, or run it under xvfb-run\n", stderr);
        return 2;
    }
    SetNumericEnvironment();
    CorvaneApplication app(argc, argv);
    const QString path = QCoreApplication::applicationFilePath().isEmpty() ? QString::fromLocal8Bit(argv[0])
                                                                           : QCoreApplication::applicationFilePath();
    const QString title = ApplicationTitle(path);
    QApplication::setApplicationName(title);
    QApplication::setOrganizationName(QStringLiteral("Corvane"));
    RegisterWindowResources();
    // The icon's decoding loads Qt's image plugins: that waits until the window has painted.
    QTimer::singleShot(500, &app, [] { QApplication::setWindowIcon(QIcon(QStringLiteral(":/corvane.png"))); });
    MessageBoxErrors errors(title);
    app.errors = &errors;
    RunGuarded(&errors, [&] { RunWindows(app, errors, NoticeCaption(path)); });
    return 0;
}

}  // namespace corvane
