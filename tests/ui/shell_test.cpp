// The application shell: the title rule, the error and notice boxes, and the sky picture decoder.
#include <QFile>
#include <QMessageBox>
#include <QtTest>
#include <stdexcept>

#include "error_boundary.h"
#include "recorders.h"

#include "jpeg_image.h"
#include "message_boxes.h"
#include "shell_texts.h"

using namespace corvane;

// Q_INIT_RESOURCE must be used outside any namespace, so it is wrapped in this file-scope
// function; it registers the compiled resources, which makes ":/radiosky.jpg" readable by the
// picture tests.
static void InitResources() { Q_INIT_RESOURCE(resources); }

class ShellTest : public QObject {
    Q_OBJECT

private slots:
    // initTestCase runs once before the first test, so both picture tests find the resource
    // already registered.
    void initTestCase() { InitResources(); }

    // The title is the last path part after either a slash or a backslash, cut at its first dot
    // and folded to one capital letter: "ABC.DEF.EXE" becomes "Abc", and "/opt/x\\y/CORVANE" shows
    // that both separators split the path.
    void title_data() {
        QTest::addColumn<QString>("path");
        QTest::addColumn<QString>("title");
        QTest::newRow("bare name") << "Corvane"
                                   << "Corvane";
        QTest::newRow("installed") << "/usr/bin/Corvane"
                                   << "Corvane";
        QTest::newRow("dots") << "ABC.DEF.EXE"
                              << "Abc";
        QTest::newRow("windows path") << "C:\\Program Files\\Radio\\Corvane.exe"
                                      << "Corvane";
        QTest::newRow("mixed separators") << "/opt/x\\y/CORVANE"
                                          << "Corvane";
        QTest::newRow("empty") << ""
                               << "";
    }

    void title() {
        QFETCH(QString, path);
        QFETCH(QString, title);
        QCOMPARE(ApplicationTitle(path), title);
    }

    // Unlike the title, the caption keeps the extension and the case, and in "C:Corvane.exe" the
    // drive colon ends the path just as a backslash does.
    void noticeCaption() {
        QCOMPARE(NoticeCaption("/usr/bin/Corvane"), QStringLiteral("Corvane"));
        QCOMPARE(NoticeCaption("C:\\APPS\\Corvane.exe"), QStringLiteral("Corvane.exe"));
        QCOMPARE(NoticeCaption("C:Corvane.exe"), QStringLiteral("Corvane.exe"));
    }

    // The rows show which endings get a period: a letter, a digit or a slash do, while a period, a
    // bang, a closing parenthesis, a trailing blank or an empty message are left as they are.
    void periodRule_data() {
        QTest::addColumn<QString>("message");
        QTest::addColumn<QString>("shown");
        QTest::newRow("letter") << "Floating point overflow"
                                << "Floating point overflow.";
        QTest::newRow("apostrophe-quoted text") << "'abc' is not a valid floating point value"
                                                << "'abc' is not a valid floating point value.";
        QTest::newRow("digit") << "code 7"
                               << "code 7.";
        QTest::newRow("slash") << "a/"
                               << "a/.";
        QTest::newRow("period") << "Done."
                                << "Done.";
        QTest::newRow("bang") << "Stop!"
                              << "Stop!";
        QTest::newRow("parenthesis") << "(x)"
                                     << "(x)";
        QTest::newRow("blank") << "trailing "
                               << "trailing ";
        QTest::newRow("empty") << ""
                               << "";
    }

    void periodRule() {
        QFETCH(QString, message);
        QFETCH(QString, shown);
        QCOMPARE(ErrorBoxText(message), shown);
    }

    // An error box gets the period rule, the critical icon, a single OK button, the given owner as
    // parent and application modality.
    void errorBox() {
        QWidget owner;
        const auto box = MakeErrorBox(&owner, "Corvane", "'abc' is not a valid floating point value");
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvane"));
        QCOMPARE(box->text(), QStringLiteral("'abc' is not a valid floating point value."));
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        QCOMPARE(box->parentWidget(), &owner);
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    }

    // Boxes quote what was typed: markup shows as typed, and a NUL does not end the text.
    void boxesShowPlainText() {
        // The NUL is appended as a QChar so that it sits inside the string; the expected text
        // shows the NUL and the escape byte as the escapes "\0" and "\x1b", the markup untouched,
        // and no period after the trailing escape.
        const QString typed = QStringLiteral("<b>bold</b> ") + QChar(0) + QStringLiteral("end\x1b");
        const auto error = MakeErrorBox(nullptr, "Corvane", typed);
        QCOMPARE(error->textFormat(), Qt::PlainText);
        QCOMPARE(error->text(), QStringLiteral("<b>bold</b> \\0end\\x1b"));
        const auto notice = MakeNoticeBox("Corvane", typed);
        QCOMPARE(notice->textFormat(), Qt::PlainText);
        QCOMPARE(notice->text(), QStringLiteral("<b>bold</b> \\0end\\x1b"));
    }

    // An exception that is not one of ours still says what it is.
    void foreignExceptionsAreSaid() {
        testing::RecordingErrors errors;
        // RunGuarded returns false when its body throws; a standard exception is shown with its
        // what() text after the "Internal error: " prefix.
        QVERIFY(!RunGuarded(&errors, [] { throw std::out_of_range("vector::at"); }));
        QVERIFY(!RunGuarded(&errors, [] { throw 42; }));
        QCOMPARE(errors.shown.size(), std::size_t(2));
        QCOMPARE(errors.shown[0], std::string("Internal error: vector::at"));
        // rfind with position 0 matches only at the start, so this checks the prefix while leaving
        // the rest of the text for a thrown int unchecked.
        QVERIFY(errors.shown[1].rfind("Internal error: ", 0) == 0);
    }

    void noticeBox() {
        const auto box = MakeNoticeBox("Corvane", "log10: SING error");
        QCOMPARE(box->windowTitle(), QStringLiteral("Corvane"));
        QCOMPARE(box->text(), QStringLiteral("log10: SING error"));  // no period added to notices
        QCOMPARE(box->icon(), QMessageBox::Critical);
        QCOMPARE(box->standardButtons(), QMessageBox::StandardButtons(QMessageBox::Ok));
        // A notice box has no parent, where an error box has its owner as parent.
        QVERIFY(!box->parentWidget());
        QCOMPARE(box->windowModality(), Qt::ApplicationModal);
    }

    void skyPictureDecodes() {
        QFile file(":/radiosky.jpg");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const JpegResult result = DecodeJpeg(file.readAll());
        QVERIFY2(!result.image.isNull(), qPrintable(result.error));
        QCOMPARE(result.image.size(), QSize(242, 163));
        // value() is the HSV brightness, out of 255, so below 20 means nearly black.
        QCOMPARE(result.image.pixelColor(0, 0).value() < 20, true);  // black outside the ellipse
        // (121, 81) is the middle of the 242 by 163 picture.
        const QColor centre = result.image.pixelColor(121, 81);      // the galactic centre glows red
        QVERIFY2(centre.red() > 200 && centre.blue() < 80, qPrintable(centre.name()));
    }

    void damagedPicturesFailCleanly_data() {
        QFile file(":/radiosky.jpg");
        QVERIFY(file.open(QIODevice::ReadOnly));
        const QByteArray good = file.readAll();
        QByteArray corrupt = good;
        // Flipping bits in every seventh byte from offset 200 leaves the start of the file intact,
        // so the data still begins as a JPEG but cannot be decoded.
        for (qsizetype i = 200; i < corrupt.size(); i += 7) corrupt[i] = char(corrupt[i] ^ 0x5a);
        QByteArray badHeader = good;
        // Byte 3 is the code byte of the first marker after the start-of-image bytes, so zeroing
        // it breaks the header itself.
        badHeader[3] = 0;
        QTest::addColumn<QByteArray>("data");
        QTest::newRow("empty") << QByteArray();
        QTest::newRow("not a jpeg") << QByteArray("GIF89a this is no JPEG at all");
        QTest::newRow("truncated") << good.left(good.size() / 2);
        QTest::newRow("header only") << good.left(20);
        QTest::newRow("corrupt data") << corrupt;
        QTest::newRow("corrupt marker") << badHeader;
    }

    // Every damaged input must give both a null image and a non-empty error, never a partial
    // picture.
    void damagedPicturesFailCleanly() {
        QFETCH(QByteArray, data);
        const JpegResult result = DecodeJpeg(data);
        QVERIFY(result.image.isNull());
        QVERIFY(!result.error.isEmpty());
    }
};

QTEST_MAIN(ShellTest)
#include "shell_test.moc"
