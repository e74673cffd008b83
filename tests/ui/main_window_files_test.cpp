// The main window's frame: setup files, the question before changes are lost, recent files,
// exports, the report and the fit on a small screen.
#include <sys/stat.h>
#include <QAction>
#include <QElapsedTimer>
#include <QImage>
#include <QMenuBar>
#include <QProcess>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QSettings>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QtTest>

#include "error_boundary.h"
#include "exports.h"
#include "files/setup_file.h"
#include "recorders.h"
#include "tmainwindow.h"
#include "ui_mainform.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Gives the file's bytes, or an empty array when the file cannot be opened, so a missing file and
// an empty one compare alike and a failed read only makes the comparison fail.
QByteArray ReadAll(const QString& path) {
    QFile f(path);
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
}

// Replaces the whole file with the bytes given; the file is closed when it goes out of scope. A
// failed open ends only this helper, though the test is still marked failed.
void WriteRaw(const QString& path, const QByteArray& bytes) {
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(bytes);
}

}  // namespace

// Each slot gets a fresh main window from init(), whose services report into the recorders below,
// so a slot checks what the window said or asked by reading them afterwards. The scripted dialogs
// stand in for every file, notes and question dialog: a slot sets their answers before the call
// that opens one.
class MainWindowFilesTest : public QObject {
    Q_OBJECT

private:
    // Collects each error the window shows; init() empties it, so counts in a slot start from
    // zero.
    RecordingErrors errors;
    // Collects notices; init() does not empty it.
    RecordingNotices notices;
    // Holds the scripted answers (save path, notes, replace or not) and records what was asked or
    // told; init() assigns a fresh one, so nothing carries over between slots.
    ScriptedFileDialogs files;
    // Made once for the whole test object, so files written by one slot or data row are still
    // there for the next.
    QTemporaryDir dir;
    // Reassigned in init(), which destroys the previous slot's window.
    std::unique_ptr<TMainWindow> window;

    // The generated form inside the window's form object, for reaching its fields by name.
    Ui::TMainForm& ui() { return window->Form().Form(); }
    // Joins a name onto the temporary folder, reading the name as UTF-8.
    QString Path(const char* name) { return dir.filePath(QString::fromUtf8(name)); }

private slots:
    // Test mode sends settings and standard locations to test folders, so recent files and other
    // settings never touch the user's own.
    void initTestCase() { QStandardPaths::setTestModeEnabled(true); }

    void init() {
        // Settings persist across slots; clearing them keeps, for example, the recent-file list of
        // an earlier slot out of this one.
        QSettings().clear();
        errors.shown.clear();
        files = ScriptedFileDialogs();
        // The separator function returns '.', the decimal separator this window reads and writes
        // numbers with; setupsTravelBetweenLocales builds a second window with ','.
        window = std::make_unique<TMainWindow>(
            TMainWindow::Services{{&errors, &notices, [] { return '.'; }, nullptr}, &files});
    }

    void saveThenOpenGivesEveryTextBack() {
        // Blanks and a comma are kept to show the file stores texts as typed, not parsed numbers.
        ui().OprFreq->setText(" 1420,405 ");
        ui().SourceCombo->setCurrentIndex(3);
        ui().SourceLevelEdit->setText("");
        // The scripted notes dialog returns this text when EditNotes asks, so the notes become
        // part of the setup and mark the window modified.
        files.notes = "3 m club dish\nfeed: W1GHZ";
        window->EditNotes();
        const Setup typed = window->CurrentSetup();
        QVERIFY(window->isWindowModified());

        files.savePath = Path("club").toStdString();  // the extension is added
        // SaveAs takes the scripted path, adds ".corvane" and names the window after the file.
        QVERIFY(window->SaveAs());
        QCOMPARE(window->FilePath(), Path("club.corvane"));
        QVERIFY(!window->isWindowModified());
        // "[*]" is Qt's placeholder for the modified mark, so it stays in the title even when
        // nothing is modified.
        QVERIFY(window->windowTitle().endsWith(" - club.corvane[*]"));
        QVERIFY(window->windowTitle().startsWith(window->Form().windowTitle()));

        window->NewSetup();  // nothing changed since the save: no question
        QVERIFY(files.asked.empty());
        QCOMPARE(window->CurrentSetup(), Setup::Initial());

        // Opening replaces the fresh initial setup with the saved one; no informing message means
        // nothing in the file was unknown or duplicated.
        QVERIFY(window->OpenFile(Path("club.corvane")));
        QCOMPARE(window->CurrentSetup(), typed);
        QCOMPARE(ui().OprFreq->text(), QStringLiteral(" 1420,405 "));
        QVERIFY(files.informed.empty());
        // Opening calculates as Calculate would: here it stops at the frequency, as typed.
        QCOMPARE(errors.shown.size(), std::size_t(1));
        QVERIFY2(errors.shown[0].find("1420,405") != std::string::npos, errors.shown[0].c_str());
    }

    // The question is about the file that will really be written, whether or not the name typed
    // had the extension; declining leaves the file alone.
    void saveAsOntoAnExistingFileAsks_data() {
        // Each row gives the name typed into the dialog and the path actually written; "foo."
        // becomes "foo.corvane", not "foo..corvane".
        QTest::addColumn<QString>("typed");
        QTest::addColumn<QString>("written");
        QTest::newRow("with suffix") << "foo.corvane"
                                     << "foo.corvane";
        QTest::newRow("without suffix") << "foo"
                                        << "foo.corvane";
        QTest::newRow("ending in a dot") << "foo."
                                         << "foo.corvane";
    }
    void saveAsOntoAnExistingFileAsks() {
        QFETCH(QString, typed);
        QFETCH(QString, written);
        // Rewritten for each row, because an earlier row's accepted save left a real setup under
        // this name.
        WriteRaw(Path("foo.corvane"), "kept");
        files.savePath = dir.filePath(typed).toStdString();
        // First pass declines the replace question: SaveAs must fail and the question must name
        // the resolved path exactly once.
        files.replace = false;
        QVERIFY(!window->SaveAs());
        QCOMPARE(files.askedToReplace, std::vector<std::string>{written.toStdString()});
        QCOMPARE(ReadAll(Path("foo.corvane")), QByteArray("kept"));
        files.replace = true;
        // Second pass accepts, so the file now holds a setup and the window takes the resolved
        // path.
        QVERIFY(window->SaveAs());
        QCOMPARE(window->FilePath(), dir.filePath(written));
        QVERIFY(ReadAll(Path("foo.corvane")).contains("corvane-setup"));
        QVERIFY(!QFile::exists(Path("foo..corvane")));
    }

    // A save never replaces what is not a file, and clears what an interrupted save left behind.
    void savesReplaceOnlyFilesAndClearLeftovers() {
        const QString fifo = Path("pipe.corvane");
        // Makes a named pipe with owner read and write permission; a save onto it must be refused
        // even though replacing is allowed.
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        files.replace = true;
        files.savePath = fifo.toStdString();
        QVERIFY(!window->SaveAs());
        QCOMPARE(errors.shown.size(), std::size_t(1));
        QVERIFY2(errors.shown[0].find("it is a pipe (FIFO), not a file") != std::string::npos, errors.shown[0].c_str());
        QFileInfo info(fifo);
        // The pipe is still there and still not a regular file.
        QVERIFY(!info.isFile() && info.exists());

        // A file named like an interrupted save's temporary; after a good save only "big.corvane"
        // may match the pattern, so the leftover must be gone. QDir::Hidden also counts
        // temporaries whose names start with a dot.
        WriteRaw(Path("big.corvane~saving-NMPsky"), "half a save");
        QVERIFY(window->SaveTo(Path("big.corvane")));
        QCOMPARE(QDir(dir.path()).entryList({"big.corvane*"}, QDir::Files | QDir::Hidden), QStringList{"big.corvane"});
    }

    // A text longer than a line edit's usual limit comes back whole from open and save.
    void longTextsAreKeptWhole() {
        Setup setup = Setup::Initial();
        // Text returns a reference, so this sets the stored text directly; 40000 characters is
        // more than a line edit's usual limit.
        setup.Text(InputField::NoiseFigure) = std::string(40000, '7');
        setup.tools["planner.user"] = std::string(40000, 'x');
        WriteRaw(Path("long.corvane"), QByteArray::fromStdString(WriteSetupJson(setup)));
        QVERIFY(window->OpenFile(Path("long.corvane")));
        QCOMPARE(ui().NoiseFigure->text().size(), 40000);
        // Loading a file does not count as a change.
        QVERIFY(!window->isWindowModified());
        window->Planner();  // a tool window that reads and writes its texts keeps them too
        QVERIFY(window->SaveTo(Path("long2.corvane")));
        // The whole setup, tool texts included, compares equal after one open and one save.
        QCOMPARE(LoadSetupFile(Path("long2.corvane").toStdString()).setup, setup);
    }

    // A file keeps the separator its numbers were typed with; a window with the other one reads
    // it converted, calculates the same and saves it in its own.
    void setupsTravelBetweenLocales() {
        // A second window whose separator function returns ',', sharing the same recorders and
        // dialogs.
        TMainWindow german({{&errors, &notices, [] { return ','; }, nullptr}, &files});
        const QString example = QStringLiteral(CORVANE_EXAMPLES "/worked-example.corvane");
        QVERIFY(german.OpenFile(example));
        QVERIFY(window->OpenFile(example));
        QVERIFY2(errors.shown.empty(), errors.shown.empty() ? "" : errors.shown[0].c_str());
        QVERIFY(german.Form().Form().NoiseFigure->text().contains(','));
        // Both windows show the same texts after opening one example file, so the separator
        // conversion on reading gives the same inputs and results.
        QCOMPARE(german.Form().Shown().texts, window->Form().Shown().texts);

        QVERIFY(german.SaveTo(Path("de.corvane")));
        // The file saved by the comma window records its separator in the JSON.
        QVERIFY(ReadAll(Path("de.corvane")).contains("\"decimalSeparator\": \",\""));
        QVERIFY(window->OpenFile(Path("de.corvane")));
        QVERIFY(errors.shown.empty());
        // Read back by the point window, the comma file gives the same setup as the example it
        // came from.
        QCOMPARE(window->CurrentSetup(), LoadSetupFile(example.toStdString()).setup);
    }

    void badFilesLeaveTheWindowAsItWas_data() {
        // Each message is appended to "The setup file \"bad.corvane\" " when checked. The
        // oversized row is 2 << 20 = 2097152 bytes, twice the 1 MiB limit; the missing row's empty
        // bytes mean no file is written at all.
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<QString>("message");
        QTest::newRow("syntax") << QByteArray("{\n\"format\": \"corvane-setup\" \"version\": 1}")
                                << "is not valid JSON at line 2, column 35.";
        QTest::newRow("not utf-8") << QByteArray("{\"notes\": \"\xff\"}") << "is not UTF-8 text (line 1, column 12).";
        QTest::newRow("newer") << QByteArray(R"({"format": "corvane-setup", "version": 2, "fields": {}})")
                               << "was written in format version 2; this Corvane reads version 1 and older.";
        QTest::newRow("oversized") << QByteArray(2 << 20, ' ') << "is larger than 1 MiB: it cannot be a setup.";
        QTest::newRow("missing") << QByteArray() << "cannot be opened: No such file or directory.";
        QTest::newRow("version 1.5")
            << QByteArray(R"({"format": "corvane-setup", "version": 1.5, "fields": {}})")
            << "gives its format version as 1.5; a format version is a whole number, such as 1.";
        QTest::newRow("version \"1\"") << QByteArray(R"({"format": "corvane-setup", "version": "1", "fields": {}})")
                                       << "gives its format version as \"1\"; a format version is a whole number, such "
                                          "as 1.";
    }

    // A FIFO would wait for a writer for ever, a folder or a device is no setup: each is refused
    // at once and the window stays as it was.
    void notFilesAreRefusedAtOnce() {
        const QString fifo = Path("fifo.corvane"), folder = Path("folder.corvane");
        QVERIFY(::mkfifo(fifo.toLocal8Bit().constData(), 0600) == 0);
        QVERIFY(QDir(dir.path()).mkpath("folder.corvane"));
        // Each case pairs a path with the part of the message expected; /dev/zero is a character
        // device on the system.
        const std::pair<QString, QString> cases[] = {{fifo, "\"fifo.corvane\" is a pipe (FIFO), not a file"},
                                                     {folder, "\"folder.corvane\" is a folder, not a file"},
                                                     {"/dev/zero", "\"zero\" is a device, not a file"}};
        for (const auto& [path, message] : cases) {
            // Cleared for each case so each refusal is counted alone.
            errors.shown.clear();
            // Opening a pipe with no writer would block; finishing under 1000 ms shows it was
            // refused without reading.
            QElapsedTimer t;
            t.start();
            QVERIFY(!window->OpenFile(path));
            QVERIFY(t.elapsed() < 1000);
            QCOMPARE(errors.shown.size(), std::size_t(1));
            QVERIFY2(QString::fromStdString(errors.shown[0]).contains(message), errors.shown[0].c_str());
        }
    }

    void duplicatesAndUnknownListItemsAreSaid() {
        // The raw string holds a key twice and a list item the list does not have; a JSON object
        // with a repeated key is still valid JSON, so the file opens.
        WriteRaw(Path("twice.corvane"), R"({"format": "corvane-setup", "version": 1,
            "fields": {"OprFreq": "1296", "OprFreq": "1420", "AntennaCombo": "Bogus"}})");
        QVERIFY(window->OpenFile(Path("twice.corvane")));
        // Both remarks come in one informing message, not one each.
        QCOMPARE(files.informed.size(), std::size_t(1));
        const QString said = QString::fromStdString(files.informed[0]);
        QVERIFY2(said.contains("\"OprFreq\" was given more than once; the last was kept"), qPrintable(said));
        QVERIFY2(said.contains("\"Bogus\" is not an item of \"AntennaCombo\""), qPrintable(said));
    }
    void badFilesLeaveTheWindowAsItWas() {
        QFETCH(QByteArray, bytes);
        QFETCH(QString, message);
        // A changed text makes the state before the open differ from the initial one, so a partly
        // applied bad file would show.
        ui().NoiseFigure->setText("0.7");
        const Setup before = window->CurrentSetup();
        const QString path = Path("bad.corvane");
        // Removed first because the folder outlives rows: the "missing" row needs no file, and the
        // others write their own.
        QFile::remove(path);
        if (!bytes.isEmpty()) WriteRaw(path, bytes);
        QVERIFY(!window->OpenFile(path));
        QCOMPARE(errors.shown.size(), std::size_t(1));
        QCOMPARE(QString::fromStdString(errors.shown[0]), "The setup file \"bad.corvane\" " + message);
        QCOMPARE(window->CurrentSetup(), before);
        // A failed open leaves the window without a file name.
        QVERIFY(window->FilePath().isEmpty());
    }

    void unknownEntriesAreSaidOnce() {
        // "sky" is an unknown top-level entry; it is reported once, and the known fields are still
        // applied.
        WriteRaw(Path("extra.corvane"),
                 R"({"format": "corvane-setup", "version": 1, "sky": 3, "fields": {"OprFreq": "1296"}})");
        QVERIFY(window->OpenFile(Path("extra.corvane")));
        QCOMPARE(ui().OprFreq->text(), QStringLiteral("1296"));
        QCOMPARE(files.informed.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(files.informed[0]).contains("\"sky\" was left out"));
    }

    void failedWriteKeepsTheEarlierFile() {
        QVERIFY(QDir(dir.path()).mkpath("kept"));
        const QString path = Path("kept/kept.corvane");
        WriteRaw(path, "earlier");
        QString why;
        // The write succeeds (4 bytes), so the lambda returns false, and WriteAtomically must
        // return false and keep "earlier" in place.
        QVERIFY(!WriteAtomically(
            path, [](QIODevice& d) { return d.write("half") < 0; }, &why));
        QCOMPARE(ReadAll(path), QByteArray("earlier"));
        QCOMPARE(QDir(Path("kept")).entryList(QDir::Files | QDir::Hidden).size(), 1);  // no temporary left

        // A folder that does not exist: the save fails with one error and the window keeps no file
        // name.
        QVERIFY(!window->SaveTo(dir.filePath("no/such/folder/x.corvane")));
        QCOMPARE(errors.shown.size(), std::size_t(1));
        QVERIFY(QString::fromStdString(errors.shown[0]).startsWith("The file \"x.corvane\" could not be written"));
        QVERIFY(window->FilePath().isEmpty());
    }

    void closingWithChangesAsks() {
        window->show();
        ui().Efficiency->setText("55");
        // Cancel stops the close; the question names the untitled setup, the first entry recorded
        // in asked.
        files.answer = FileDialogs::Answer::Cancel;
        QVERIFY(!window->close());
        QCOMPARE(files.asked, std::vector<std::string>{"the untitled setup"});
        // Save as the answer makes closing write the file first; that close asks again, so asked
        // has two entries.
        files.answer = FileDialogs::Answer::Save;
        files.savePath = Path("asked.corvane").toStdString();
        QVERIFY(window->close());
        QVERIFY(QFile::exists(Path("asked.corvane")));

        auto fresh = std::make_unique<TMainWindow>(
            TMainWindow::Services{{&errors, &notices, [] { return '.'; }, nullptr}, &files});
        fresh->show();
        // The fresh window shares the dialogs; closing it with no changes asks nothing, so asked
        // stays at two.
        QVERIFY(fresh->close());  // nothing changed: no question
        QCOMPARE(files.asked.size(), std::size_t(2));
    }

    void recentFilesKeepTheLastEight() {
        // Ten saves, s0 to s9; the list keeps the newest first and drops the oldest.
        for (int i = 0; i < 10; ++i) {
            files.savePath = Path(qPrintable(QStringLiteral("s%1.corvane").arg(i))).toStdString();
            QVERIFY(window->SaveAs());
        }
        const QStringList recent = window->RecentFiles();
        QCOMPARE(recent.size(), TMainWindow::kRecentFiles);
        // With kRecentFiles at eight, s9 is first, s2 last, and s0 and s1 have been dropped.
        QCOMPARE(recent.first(), Path("s9.corvane"));
        QCOMPARE(recent.last(), Path("s2.corvane"));
    }

    void exportsHoldWhatTheWindowShows() {
        // Export needs a calculation first: the exports hold the results the click produced.
        ui().Analyze->click();
        files.savePath = Path("results.csv").toStdString();
        window->ExportResultsCsv();
        const QString csv = QString::fromUtf8(ReadAll(Path("results.csv")));
        // Lines end in CRLF; the column text keeps the field as shown, so a result with a leading
        // blank is quoted.
        QVERIFY(csv.startsWith("kind,name,label,text,unit\r\n"));
        QVERIFY(csv.contains("input,NoiseFigure,Noise Figure (dB),.5,dB\r\n"));
        QVERIFY(csv.contains("result,InputSrcTop,Added Temp. from Source (mK),30.1069,mK\r\n"));
        QVERIFY(csv.contains("result,DeltaFluxV,Delta (mV),\" 0.09155542\",mV\r\n"));

        files.savePath = Path("sweep.csv").toStdString();
        window->ExportSweepCsv();
        QVERIFY(ReadAll(Path("sweep.csv")).contains("\r\n1,11.7532"));

        files.savePath = Path("charts.png").toStdString();
        window->ExportChartsPng();
        const QImage png(Path("charts.png"));
        // Both charts side by side with a 16-pixel gap, doubled: twice the sum of the two widths
        // and 16.
        QCOMPARE(png.width(), 2 * (ui().DeltaJyChart->width() + 16 + ui().RMSnoiseChart->width()));

        // No extension given, so the SVG export adds ".svg".
        files.savePath = Path("charts").toStdString();
        window->ExportChartsSvg();
        const QByteArray svg = ReadAll(Path("charts.svg"));
        QVERIFY(svg.contains("<svg") && svg.contains("Detectable"));
        // The SVG title is the window title without Qt's "[*]" placeholder.
        QVERIFY(svg.contains("<title>Amateur Radio Astronomy") && !svg.contains("[*]"));
        QVERIFY(errors.shown.empty());
    }

    // After a failed calculation no export passes the old results off as the new inputs'.
    void exportsAfterAFailedCalculationSaySo() {
        ui().Analyze->click();
        // A bandwidth of 0 makes the second calculation fail, so the shown results still belong to
        // the first.
        ui().DetectBW->setText("0");
        ui().Analyze->click();
        QCOMPARE(errors.shown.size(), std::size_t(1));
        files.replace = true;
        files.savePath = Path("stale.csv").toStdString();
        // RunGuarded turns what an export throws into a message in the error recorder, so the slot
        // goes on to check it.
        RunGuarded(&errors, [&] { window->ExportResultsCsv(); });
        RunGuarded(&errors, [&] { window->ExportSweepCsv(); });
        QVERIFY(!QFile::exists(Path("stale.csv")));
        // The calculation failure plus one refusal per export: three messages, and no CSV written.
        QCOMPARE(errors.shown.size(), std::size_t(3));
        QVERIFY2(errors.shown[1].starts_with("The results were not exported: the last calculation stopped: "),
                 errors.shown[1].c_str());
        QVERIFY(errors.shown[2].starts_with("The sweep grid was not exported: the last calculation stopped: "));

        // Saving over a written initial setup gives the window a file name, so the report can name
        // it.
        WriteRaw(Path("named.corvane"), QByteArray::fromStdString(WriteSetupJson(Setup::Initial())));
        QVERIFY(window->SaveTo(Path("named.corvane")));
        // "00" changes the text again (so the window is modified) and fails again, so the report
        // must mark its results as stale.
        ui().DetectBW->setText("00");
        ui().Analyze->click();
        files.savePath = Path("stale.pdf").toStdString();
        window->ExportReportPdf();
        const QString out = PdfText(Path("stale.pdf"));
        QVERIFY2(out.contains("named.corvane (unsaved changes)"), qPrintable(out));
        QVERIFY(out.contains("do not all belong to the inputs above: the last calculation stopped"));
        QVERIFY(out.contains("(out of date)"));
        QVERIFY(!out.contains("None."));
    }

    // Long notes, a word wider than the page and a value in blanks: every section and every
    // text is in the report, over as many pages as it takes.
    void reportKeepsEverySectionOfLongTexts() {
        QString notes;
        // 63 lines of 78 letters, cycling a to z, fill more than one page on their own.
        for (int i = 0; i < 63; ++i) notes += QString(78, QChar('a' + i % 26)) + '\n';
        // The 5000-letter word is wider than any page, and the clef lies outside the Basic
        // Multilingual Plane.
        notes += "Z" + QString(5000, 'w') + "Z\nA clef the report's own face lacks: \U0001D11E";
        files.notes = notes.toStdString();
        window->EditNotes();
        // Fifty blanks on each side of the frequency; the report must still show "1420".
        ui().OprFreq->setText(QString(50, ' ') + "1420" + QString(50, ' '));
        ui().Analyze->click();
        files.savePath = Path("long.pdf").toStdString();
        window->ExportReportPdf();
        const QString out = PdfText(Path("long.pdf"));
        for (const char* expected :
             {"Inputs", "Noise Figure (dB)", "Results", "-136.03", "Notices of the last", "1420", "Page 3"})
            QVERIFY2(out.contains(expected), expected);
        QProcess fonts;  // the clef comes from a face that has it, not as a box
        // pdffonts lists the fonts embedded in the PDF; Symbola must be among them.
        fonts.start("pdffonts", {Path("long.pdf")});
        QVERIFY(fonts.waitForFinished());
        QVERIFY(fonts.readAllStandardOutput().contains("Symbola"));
        QString flat = out;
        // Removes the footer lines and all whitespace, so the long word, broken over lines and
        // pages, can be found whole.
        flat.remove(QRegularExpression("Made with Corvane[^\\n]*")).remove(QRegularExpression("\\s"));
        QVERIFY(flat.contains("Z" + QString(5000, 'w') + "Z"));
    }

    // With the System Budget and the Planner set up, the report tells the whole plan: the budget
    // with its G/T and measured G/T, the day's sources with the clock they are on, and charts.
    void reportAddsTheToolsThatAreSetUp() {
        QVERIFY(window->OpenFile(QStringLiteral(CORVANE_EXAMPLES "/reference-3m-station.corvane")));
        // Opening both tool windows is what puts their sections into the report.
        window->SystemBudget();
        window->Planner();
        files.savePath = Path("plan.pdf").toStdString();
        window->ExportReportPdf();
        const QString out = PdfText(Path("plan.pdf"));
        for (const char* expected : {"System Budget", "Tsys at the antenna port", "73.2", "G/T", "Planner", "Cas A",
                                     "Times local in America/Denver", "Spillover is added", "Page 4"})
            QVERIFY2(out.contains(expected), expected);
        QVERIFY(errors.shown.empty());
    }

    void reportHasTwoPagesWithTheInputs() {
        files.notes = "Pinned up at the club";
        window->EditNotes();
        ui().Analyze->click();
        files.savePath = Path("report.pdf").toStdString();
        window->ExportReportPdf();
        QProcess info;
        // pdfinfo prints "Pages:" padded with blanks to a column, hence the exact spacing.
        info.start("pdfinfo", {Path("report.pdf")});
        QVERIFY(info.waitForFinished());
        QVERIFY(info.readAllStandardOutput().contains("Pages:           2"));
        QProcess text;
        // "-layout" keeps the page layout, and "-" sends the text to standard output.
        text.start("pdftotext", {"-layout", Path("report.pdf"), "-"});
        QVERIFY(text.waitForFinished());
        const QString out = QString::fromUtf8(text.readAllStandardOutput());
        for (const char* expected : {"Pinned up at the club", "Noise Figure (dB)", "0.024788", "Dish Dia. (m)",
                                     "-136.03", "Notices of the last calculation"})
            QVERIFY2(out.contains(expected), expected);
    }

    void menusReachEveryActionByKeyboard() {
        QStringList texts;
        for (QAction* menu : window->menuBar()->actions()) {
            // Each top-level menu has a mnemonic, and so does each item other than separators.
            QVERIFY(menu->text().contains('&'));
            for (QAction* a : menu->menu()->actions()) {
                if (a->isSeparator()) continue;
                QVERIFY2(a->text().contains('&'), qPrintable(a->text()));
                texts << a->text().remove('&');
            }
        }
        for (const char* t : {"New", "Open\u2026", "Save", "Save As\u2026", "Report as PDF\u2026", "Print\u2026",
                              "Quit", "RF Detector Help", "Equation List", "About"})
            QVERIFY2(texts.contains(QString::fromUtf8(t)), t);
        // Searches every action of the window by text without "&"; with no match it gives an empty
        // sequence, so the comparison fails instead of using a null action.
        const auto shortcut = [&](const char* text) {
            for (QAction* a : window->findChildren<QAction*>())
                if (a->text().remove('&') == QString::fromUtf8(text)) return a->shortcut();
            return QKeySequence();
        };
        QCOMPARE(shortcut("Open\u2026"), QKeySequence(QKeySequence::Open));
        QCOMPARE(shortcut("Quit"), QKeySequence(QKeySequence::Quit));
        QCOMPARE(shortcut("RF Detector Help"), QKeySequence(Qt::Key_F1));
    }

    void smallScreenScrollsTheClientArea() {
        const QRect screen = window->screen()->availableGeometry();
        window->show();
        // Placed at a point that would push a large window off a small screen; its frame must end
        // up inside the available area.
        window->PlaceOnScreen(QPoint(216, 151));
        QVERIFY2(screen.contains(window->frameGeometry()),
                 qPrintable(QStringLiteral("%1,%2 %3x%4 on %5x%6")
                                .arg(window->x())
                                .arg(window->y())
                                .arg(window->width())
                                .arg(window->height())
                                .arg(screen.width())
                                .arg(screen.height()) +
                            QStringLiteral(" at %1,%2").arg(screen.x()).arg(screen.y())));
        auto* scroll = window->findChild<QScrollArea*>();
        // Only on screens shorter than 760 pixels must the scroll area have somewhere to scroll.
        if (screen.height() < 760) QVERIFY(scroll->verticalScrollBar()->maximum() > 0);
        QCOMPARE(window->Form().size(), QSize(897, 740));  // the client area itself is unchanged
    }
};

// Builds the application and runs each private slot in turn; the .moc include is needed because
// the Q_OBJECT class sits in this .cpp.
QTEST_MAIN(MainWindowFilesTest)
#include "main_window_files_test.moc"
