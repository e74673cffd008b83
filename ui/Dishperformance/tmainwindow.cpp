// The menu bar, setup files, exports and the scrolling client area of the main window.
#include "tmainwindow.h"

#include <QAction>
#include <QApplication>
#include <QCloseEvent>
#include <QFileInfo>
#include <QMenuBar>
#include <QScreen>
#include <QScrollArea>
#include <QSettings>

#include <algorithm>

#include "analysis/recording_analysis.h"
#include "error_boundary.h"
#include "exports.h"
#include "files/setup_file.h"
#include "files/tool_tables.h"
#include "planning/station_budget.h"
#include "planning/station_texts.h"
#include "revision.h"
#include "sensitivity_charts.h"
#include "tplanner.h"
#include "tradiometer.h"
#include "tsystembudget.h"
#include "ui_mainform.h"

namespace corvane {
namespace {

// This is Qt's file-dialog filter syntax: a name with its patterns, with entries separated by
// ";;".
const char* const kSetupFilter = "Corvane setups (*.corvane);;All files (*)";
// This is the QSettings key under which the recent-file list is stored.
const char* const kRecentKey = "recentFiles";

// encodeName converts the path to the local 8-bit file-name encoding, for the loaders that take a
// std::string.
std::string Local(const QString& path) { return QFile::encodeName(path).toStdString(); }

}  // namespace

TMainWindow::TMainWindow(Services services, QWidget* parent) : QMainWindow(parent), services_(services) {
    scroll_ = new QScrollArea(this);
    scroll_->setFrameShape(QFrame::NoFrame);
    // The form keeps its own size rather than following the viewport, so a window smaller than the
    // form gets scroll bars.
    scroll_->setWidgetResizable(false);
    // Made in its final place: moving a whole form into a new parent polishes every control again.
    form_ = new TMainForm(services_.form, scroll_->viewport());
    scroll_->setWidget(form_);
    setCentralWidget(scroll_);
    setWindowIcon(form_->windowIcon());
    // The setup as it stands right after construction is the baseline the modified state is judged
    // against.
    saved_ = CurrentSetup();
    BuildMenus();
    // Both connections go to UpdateCaption, so every input edit and every change of the form's
    // title refresh the caption.
    connect(form_, &TMainForm::SetupEdited, this, &TMainWindow::UpdateCaption);
    connect(form_, &QWidget::windowTitleChanged, this, &TMainWindow::UpdateCaption);
    UpdateCaption();
}

TMainWindow::~TMainWindow() = default;

void TMainWindow::BuildMenus() {
    // Each menu entry calls its handler with this window through Guarded, so its exceptions reach
    // the error presenter. An empty key sequence gives an action with no shortcut.
    const auto add = [this](QMenu* menu, const QString& text, auto handler, QKeySequence keys = {}) {
        QAction* action = menu->addAction(text);
        action->setShortcut(keys);
        connect(action, &QAction::triggered, this, [this, handler] { Guarded([this, handler] { handler(this); }); });
        return action;
    };
    QMenu* file = menuBar()->addMenu(tr("&File"));
    add(file, tr("&New"), std::mem_fn(&TMainWindow::NewSetup), QKeySequence::New);
    add(file, tr("&Open\u2026"), std::mem_fn(&TMainWindow::Open), QKeySequence::Open);
    recentMenu_ = file->addMenu(tr("Open &Recent"));
    // The recent menu is rebuilt each time it is about to open, so it always shows what QSettings
    // holds at that moment.
    connect(recentMenu_, &QMenu::aboutToShow, this, &TMainWindow::FillRecentMenu);
    add(
        file, tr("&Save"), [](TMainWindow* w) { w->Save(); }, QKeySequence::Save);
    add(
        file, tr("Save &As\u2026"), [](TMainWindow* w) { w->SaveAs(); }, QKeySequence::SaveAs);
    add(file, tr("Setup &Notes\u2026"), std::mem_fn(&TMainWindow::EditNotes));
    file->addSeparator();
    QMenu* exports = file->addMenu(tr("&Export"));
    add(exports, tr("&Results as CSV\u2026"), std::mem_fn(&TMainWindow::ExportResultsCsv));
    add(exports, tr("&Sweep grid as CSV\u2026"), std::mem_fn(&TMainWindow::ExportSweepCsv));
    add(exports, tr("Charts as &PNG\u2026"), std::mem_fn(&TMainWindow::ExportChartsPng));
    add(exports, tr("Charts as S&VG\u2026"), std::mem_fn(&TMainWindow::ExportChartsSvg));
    add(file, tr("Report as P&DF\u2026"), std::mem_fn(&TMainWindow::ExportReportPdf));
    add(
        file, tr("&Print\u2026"), [](TMainWindow* w) { w->form_->PrintBtnClick(); }, QKeySequence::Print);
    file->addSeparator();
    add(
        file, tr("&Quit"), [](TMainWindow* w) { w->close(); }, QKeySequence::Quit);

    QMenu* tools = menuBar()->addMenu(tr("&Tools"));
    add(tools, tr("System &Budget\u2026"), [](TMainWindow* w) { w->ShowTool(w->SystemBudget()); });
    add(tools, tr("&Planner\u2026"), [](TMainWindow* w) { w->ShowTool(w->Planner()); });
    add(tools, tr("&Radiometer\u2026"), [](TMainWindow* w) { w->ShowTool(w->Radiometer()); });

    QMenu* help = menuBar()->addMenu(tr("&Help"));
    add(
        help, tr("RF &Detector Help"), [](TMainWindow* w) { w->form_->RFdetectorHelpBtnClick(); },
        QKeySequence(Qt::Key_F1));
    add(help, tr("&Equation List"), [](TMainWindow* w) { w->form_->EquationBtnClick(); });
    add(help, tr("&About"), [](TMainWindow* w) { w->form_->AboutButtonClick(); });
}

Setup TMainWindow::CurrentSetup() const {
    // The main form's texts are combined with the window's notes and tool texts, so saving, the
    // modified state and the exports all see the whole setup.
    Setup setup = form_->CurrentSetup();
    setup.notes = notes_.toStdString();
    setup.tools = tools_;
    return setup;
}

void TMainWindow::UpdateCaption() {
    QString caption = form_->windowTitle();
    if (!path_.isEmpty()) caption += QStringLiteral(" - ") + QFileInfo(path_).fileName();
    // Qt replaces "[*]" with an asterisk while the window is marked modified, and drops it
    // otherwise. "… - dish.corvane[*]" shows as "… - dish.corvane*" when there are unsaved
    // changes.
    setWindowTitle(caption + QStringLiteral("[*]"));
    setWindowModified(IsModified());
}

bool TMainWindow::MaySetAside() {
    // True means the caller may go on. Without a file service, nothing can be asked, so unsaved
    // changes do not block.
    if (!IsModified() || !services_.files) return true;
    const std::string name = path_.isEmpty() ? "the untitled setup" : QFileInfo(path_).fileName().toStdString();
    switch (services_.files->AskSaveChanges(this, name)) {
        // Choosing Save returns Save's own result, so cancelling its file chooser also cancels the
        // step that asked.
        case FileDialogs::Answer::Save: return Save();
        case FileDialogs::Answer::Discard: return true;
        case FileDialogs::Answer::Cancel: return false;
    }
    // Only reached for an answer the switch does not list, which is treated like Cancel.
    return false;
}

void TMainWindow::closeEvent(QCloseEvent* event) {
    bool close = true;
    // The Radiometer is asked first. If it refuses, the && skips the save question.
    Guarded([&] { close = (!radiometer_ || radiometer_->MayClose()) && MaySetAside(); });
    if (close)
        event->accept();
    else
        event->ignore();
}

void TMainWindow::NewSetup() {
    if (!MaySetAside()) return;
    // The form is filled with the initial setup before the tool texts are cleared.
    form_->ApplySetup(Setup::Initial());
    notes_.clear();
    tools_.clear();
    // Tool windows that are already open reload from the now empty tool texts. Tools not yet made
    // read them when they are created.
    if (systemBudget_) systemBudget_->LoadFromSetup();
    if (planner_) planner_->LoadFromSetup();
    if (radiometer_) radiometer_->LoadFromSetup();
    path_.clear();
    // The baseline is taken after all the resets, so a new setup starts unmodified.
    saved_ = CurrentSetup();
    UpdateCaption();
}

void TMainWindow::Open() {
    if (!services_.files || !MaySetAside()) return;
    const std::string path = services_.files->OpenPath(this, "Open Setup", kSetupFilter);
    if (!path.empty()) OpenFile(QString::fromStdString(path));
}

bool TMainWindow::OpenFile(const QString& path) {
    SetupFileContents contents;
    try {
        contents = LoadSetupFile(Local(path));
    } catch (const Exception& e) {
        if (services_.form.errors) services_.form.errors->ShowError(e.Message());
        return false;  // the window stays as it was
    }
    // The number fields as this window reads them, whatever separator they were typed with.
    ConvertDecimalSeparator(contents.setup, contents.decimalSeparator, form_->DecimalSeparator());
    form_->ApplySetup(contents.setup);
    notes_ = QString::fromStdString(contents.setup.notes);
    tools_ = contents.setup.tools;
    // Open tool windows reload from the file's tool texts, which tools_ now holds.
    if (systemBudget_) systemBudget_->LoadFromSetup();
    if (planner_) planner_->LoadFromSetup();
    if (radiometer_) radiometer_->LoadFromSetup();
    // The path is stored in absolute form, so the recent list matches the same file however it was
    // reached.
    path_ = QFileInfo(path).absoluteFilePath();
    saved_ = CurrentSetup();
    RememberRecent(path_);
    UpdateCaption();
    // The remarks are shown after the caption is updated, so the window already names the opened
    // file.
    if (!contents.remarks.empty() && services_.files) {
        std::string text = "Opened " + FileNameOf(Local(path)) + ", with remarks:";
        for (const std::string& remark : contents.remarks) text += "\n- " + remark;
        services_.files->Inform(this, text);
    }
    // What the window shows belongs to the file: its results, not the previous setup's.
    Guarded([this] { form_->AnalyzeClick(); });
    return true;
}

// A setup with no file yet goes through Save As.
bool TMainWindow::Save() { return path_.isEmpty() ? SaveAs() : SaveTo(path_); }

bool TMainWindow::SaveAs() {
    // An untitled setup is offered "untitled.corvane"; a saved one is offered its own path.
    const QString suggested = path_.isEmpty() ? QStringLiteral("untitled.corvane") : path_;
    const QString path =
        AskSavePath(tr("Save Setup As"), suggested, QString::fromUtf8(kSetupFileExtension), kSetupFilter);
    return !path.isEmpty() && SaveTo(path);
}

QString TMainWindow::AskSavePath(const QString& title, const QString& suggested, const QString& suffix,
                                 const QString& filter) {
    if (!services_.files) return {};
    const QString path = WithSuffix(QString::fromStdString(services_.files->SavePath(
                                        this, title.toStdString(), suggested.toStdString(), filter.toStdString())),
                                    suffix);
    // An empty path means the chooser was cancelled, and nothing is written.
    if (path.isEmpty()) return {};
    // Asked here, about the file that will really be written, not by the chooser about the name typed.
    if (QFileInfo::exists(path) && !services_.files->AskReplace(this, QFileInfo(path).fileName().toStdString()))
        return {};
    return path;
}

bool TMainWindow::SaveTo(const QString& path) {
    // The setup is taken once, so the baseline stored below is exactly what was written.
    const Setup setup = CurrentSetup();
    const std::string json = WriteSetupJson(setup, form_->DecimalSeparator());
    if (!WriteFileAtomically(path, [&](QIODevice& d) {
            // The write counts as done only when every byte of the JSON was written.
            return d.write(json.data(), static_cast<qint64>(json.size())) == static_cast<qint64>(json.size());
        }))
        return false;
    // The path, the baseline and the recent list change only after a successful write. A failed
    // save leaves the window as it was.
    path_ = QFileInfo(path).absoluteFilePath();
    saved_ = setup;
    RememberRecent(path_);
    UpdateCaption();
    return true;
}

bool TMainWindow::WriteFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write) {
    QString why;
    // why receives WriteAtomically's reason, which is shown with the file name when the write
    // fails.
    if (WriteAtomically(path, write, &why)) return true;
    if (services_.form.errors)
        services_.form.errors->ShowError(QStringLiteral("The file \"%1\" could not be written: %2")
                                             .arg(QFileInfo(path).fileName(), why)
                                             .toStdString());
    return false;
}

void TMainWindow::EditNotes() {
    if (!services_.files) return;
    std::string notes = notes_.toStdString();
    if (!services_.files->EditNotes(this, notes)) return;
    notes_ = QString::fromStdString(notes);
    // Notes belong to the setup, so editing them can change the modified mark in the caption.
    UpdateCaption();
}

QString TMainWindow::AskExportPath(const QString& title, const QString& suffix, const QString& filter) {
    // The suggested name follows the setup file. For "dish.corvane" and "-results.csv" it is
    // "dish-results.csv", and it is "corvane-results.csv" before any save.
    const QString base = path_.isEmpty() ? QStringLiteral("corvane") : QFileInfo(path_).completeBaseName();
    // section('.', -1) takes the text after the last dot. "-results.csv" gives "csv", which
    // becomes ".csv" as the required suffix.
    return AskSavePath(title, base + suffix, suffix.section('.', -1).prepend('.'), filter);
}

void TMainWindow::ExportResultsCsv() {
    // A table of figures carries no greying: figures that do not belong to its inputs stay out.
    if (const std::string why = form_->ResultsOutOfDate(); !why.empty())
        throw Exception("The results were not exported: " + why + ".");
    const QString path = AskExportPath(tr("Export Results"), "-results.csv", "CSV files (*.csv)");
    if (path.isEmpty()) return;
    const std::string csv = ResultsCsv(InputRows(CurrentSetup()), ResultRows(form_->Shown()));
    WriteFileAtomically(path,
                        [&](QIODevice& d) { return d.write(csv.data(), qint64(csv.size())) == qint64(csv.size()); });
}

void TMainWindow::ExportSweepCsv() {
    // A missing grid is checked before the out-of-date test, so the message names the real cause.
    if (!form_->LastSweep()) throw Exception("There is no sweep grid yet: press Calculate first");
    if (const std::string why = form_->ResultsOutOfDate(); !why.empty())
        throw Exception("The sweep grid was not exported: " + why + ".");
    const QString path = AskExportPath(tr("Export Sweep Grid"), "-sweep.csv", "CSV files (*.csv)");
    if (path.isEmpty()) return;
    const std::string csv = SweepCsv(*form_->LastSweep());
    WriteFileAtomically(path,
                        [&](QIODevice& d) { return d.write(csv.data(), qint64(csv.size())) == qint64(csv.size()); });
}

void TMainWindow::ExportChartsPng() {
    const QString path = AskExportPath(tr("Export Charts"), "-charts.png", "PNG pictures (*.png)");
    if (path.isEmpty()) return;
    const QImage image = ChartsImage(form_->Form().DeltaJyChart, form_->Form().RMSnoiseChart, 2.0);
    WriteFileAtomically(path, [&](QIODevice& d) { return image.save(&d, "PNG"); });
}

void TMainWindow::ExportChartsSvg() {
    const QString path = AskExportPath(tr("Export Charts"), "-charts.svg", "SVG drawings (*.svg)");
    if (path.isEmpty()) return;
    WriteFileAtomically(path, [&](QIODevice& d) {
        // The caption without the placeholder Qt marks unsaved changes with.
        QString title = windowTitle();
        // The modified placeholder is removed so that it does not appear in the drawing's caption.
        title.remove(QStringLiteral("[*]"));
        return WriteChartsSvg(&d, form_->Form().DeltaJyChart, form_->Form().RMSnoiseChart, title);
    });
}

void TMainWindow::ExportReportPdf() {
    const QString path = AskExportPath(tr("Report as PDF"), "-report.pdf", "PDF documents (*.pdf)");
    if (path.isEmpty()) return;
    ReportContent c;
    c.fileName = path_.isEmpty() ? QString() : QFileInfo(path_).fileName();
    // The report is written even when the setup is unsaved or the results are out of date; both
    // states are recorded in the report.
    c.unsavedChanges = IsModified();
    c.outOfDate = QString::fromStdString(form_->ResultsOutOfDate());
    c.when = QDateTime::currentDateTime();
    c.version = QString::fromUtf8(kVersion);
    c.notes = notes_;
    c.inputs = InputRows(CurrentSetup());
    c.results = ResultRows(form_->Shown());
    c.notices = form_->LastNotices();
    c.charts[0] = form_->Form().DeltaJyChart;
    c.charts[1] = form_->Form().RMSnoiseChart;
    c.tools = ToolSections();
    // The measured section is added only after the Radiometer has run an analysis.
    if (radiometer_ && radiometer_->LastAnalysis()) c.tools.push_back(MeasuredSection(*radiometer_));
    WriteFileAtomically(path, [&](QIODevice& d) { return WriteReportPdf(&d, c) > 0; });
}

namespace {

bool HasToolTexts(const std::map<std::string, std::string>& tools, const std::string& prefix) {
    // rfind(prefix, 0) == 0 is a starts-with test on each tool-text key.
    return std::any_of(tools.begin(), tools.end(),
                       [&](const auto& entry) { return entry.first.rfind(prefix, 0) == 0; });
}

QStringList Notes(const std::vector<std::string>& texts) {
    QStringList notes;
    for (const std::string& t : texts) notes << QString::fromStdString(t);
    return notes;
}

QStringList Problems(const std::vector<TextProblem>& problems) {
    QStringList notes;
    for (const TextProblem& p : problems) notes << QString::fromStdString(p.key + ": " + p.message);
    return notes;
}

}  // namespace

// The Radiometer's last analysis: the table of measured beside predicted, the scan with its fit
// and residuals, the strip chart and the spectrum, and how it was all made.
ReportSection TMainWindow::MeasuredSection(TRadiometer& radiometer) {
    const analysis::RecordingAnalysis& a = *radiometer.LastAnalysis();
    ReportSection s{
        tr("Measured beside predicted"), {}, {}, {}, {}, {}, {0.21, 0.11, 0.11, 0.12, 0.12, 0.06, 0.27}, 0b0011110};
    const auto [header, rows] = analysis::ComparisonTexts(a.rows);
    s.gridHeader = header;
    s.grid = rows;
    // The recording's path comes first, followed by the analysis's own notes.
    s.notes << tr("Recording: %1").arg(QString::fromStdString(radiometer.AnalysedPath())) << Notes(a.notes);
    for (QChartView* chart : radiometer.ReportCharts()) s.charts.push_back(chart);
    s.chartCaption = tr("From %1").arg(radiometer.AnalysedRecording());
    return s;
}

// The System Budget and the Planner as far as they have been set up: their tables for the
// setup's texts, with their charts when their windows are open.
std::vector<ReportSection> TMainWindow::ToolSections() {
    // A tool gets a section when its window has been made or when the setup holds texts under its
    // key prefix.
    const bool budget = systemBudget_ || HasToolTexts(tools_, "budget.");
    const bool planner = planner_ || HasToolTexts(tools_, "planner.");
    if (!budget && !planner) return {};
    Station station;
    double diameter = 0;
    // Both tools are computed from the station the main window's inputs give. If that fails, there
    // is one section that carries only the error.
    try {
        const CalculationFigures f = CalculateStation(Link());
        station = StationOf(f);
        diameter = f.antenna.Dia;
    } catch (const Exception& e) {
        ReportSection failed{tr("System Budget and Planner"), {}, {}, {}, {}, {}, {}};
        failed.notes << tr("The main window's inputs do not calculate (%1).").arg(QString::fromStdString(e.Message()));
        return {failed};
    }
    std::vector<ReportSection> sections;
    std::vector<TextProblem> plannerProblems;
    // The planner's settings are read once. The budget receives them only when they parsed without
    // problems, and otherwise gets none.
    const PlannerSettings settings = PlannerOf(tools_, plannerProblems);
    if (budget) {
        ReportSection s{tr("System Budget"), {}, {}, {}, {}, {}, {}};
        if (systemBudget_ && systemBudget_->isVisible()) s.charts.push_back(systemBudget_->ContributionsChart());
        const StationBudget sb = StationBudgetOf(tools_, station, diameter,
                                                 plannerProblems.empty() ? std::optional(settings) : std::nullopt);
        if (!sb.budget) {
            s.notes << tr("Not computed: its inputs are not usable.") << Problems(sb.problems);
            // A chart is dropped when the budget was not computed, so the report never shows
            // figures without their table.
            s.charts.clear();
        } else {
            const Budget& b = *sb.budget;
            s.rows = BudgetRows(b);
            s.notes << Notes(b.warnings) << Notes(b.assumptions);
            // Measured G/T rows are added after the budget rows when there is a measurement.
            // Otherwise the Y-factor problems explain why there are none.
            if (sb.measuredGOverT) {
                const std::vector<TextRow> measured = GOverTRows(*sb.measuredGOverT, sb.yFactor->source, b, b.gain_dBi);
                s.rows.insert(s.rows.end(), measured.begin(), measured.end());
                s.notes << Notes(sb.measuredGOverT->warnings);
            } else {
                s.notes << Problems(sb.yFactorProblems);
            }
        }
        sections.push_back(s);
    }
    if (planner) {
        ReportSection s{tr("Planner"), {}, {}, {}, {}, {}, {}};
        if (planner_ && planner_->isVisible()) s.charts.push_back(planner_->ElevationChart());
        if (!plannerProblems.empty()) {
            s.notes << tr("Not computed: its inputs are not usable.") << Problems(plannerProblems);
            s.charts.clear();
        } else {
            const SourceTable table = SourcesTable(PlanSources(station, settings), settings.snr);
            // The columns a page has room for; every source's notes follow the table.
            for (const std::size_t column : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11})
                s.gridHeader.push_back(table.header[column]);
            for (const auto& row : table.rows) {
                std::vector<std::string> cells;
                for (const std::size_t column : {0, 1, 4, 5, 6, 7, 8, 9, 10, 11}) cells.push_back(row[column]);
                s.grid.push_back(cells);
                // The last cell holds the source's notes, which go below the table, labelled with
                // the first cell.
                if (!row.back().empty()) s.notes << QString::fromStdString(row.front() + ": " + row.back());
            }
            // The times note is put before the per-source notes added in the loop.
            s.notes.prepend(QString::fromStdString(TimesNoteText(settings)));
        }
        sections.push_back(s);
    }
    return sections;
}

// A default QSettings uses the application's organisation and name, so the list is shared by every
// window of the application.
QStringList TMainWindow::RecentFiles() const { return QSettings().value(kRecentKey).toStringList(); }

// An existing entry moves to the front rather than appearing twice. Remembering b in [a, b, c]
// gives [b, a, c], which is then cut to kRecentFiles entries.
void TMainWindow::RememberRecent(const QString& path) {
    QStringList recent = RecentFiles();
    recent.removeAll(path);
    recent.prepend(path);
    while (recent.size() > kRecentFiles) recent.removeLast();
    QSettings().setValue(kRecentKey, recent);
}

void TMainWindow::FillRecentMenu() {
    recentMenu_->clear();
    const QStringList recent = RecentFiles();
    for (int i = 0; i < recent.size(); ++i) {
        const QString path = recent[i];
        // The "&1", "&2"… prefixes make the entry numbers keyboard accelerators. Each action
        // captures its own copy of the path.
        QAction* action = recentMenu_->addAction(QStringLiteral("&%1 %2").arg(i + 1).arg(QFileInfo(path).fileName()));
        action->setToolTip(path);
        connect(action, &QAction::triggered, this, [this, path] {
            Guarded([this, path] {
                // The save question is asked at the click, not when the menu is built.
                if (MaySetAside()) OpenFile(path);
            });
        });
    }
    if (recent.isEmpty()) recentMenu_->addAction(tr("(none)"))->setEnabled(false);
}

void TMainWindow::PlaceOnScreen(QPoint preferred) {
    // The window wants the form's size plus the menu bar's height.
    const QSize wanted = form_->size() + QSize(0, menuBar()->sizeHint().height());
    const QRect available = screen() ? screen()->availableGeometry() : QRect(QPoint(0, 0), wanted);
    // A frame is known once the window has been shown; without a window manager there is none.
    const QSize frame = frameGeometry().size() - geometry().size();
    // The size is kept within the screen's free area, less the frame.
    const QSize size = wanted.boundedTo(available.size() - frame);
    resize(size);
    QPoint at = preferred;
    // The window is kept inside the free area. With right = 1919, a width of 1000 and no frame, x
    // is at most 920, so the window ends at pixel 1919.
    at.setX(std::clamp(at.x(), available.left(), available.right() - size.width() - frame.width() + 1));
    at.setY(std::clamp(at.y(), available.top(), available.bottom() - size.height() - frame.height() + 1));
    move(at);
}

StationLink TMainWindow::Link() {
    // Each callback captures this window, so the tools read and change the main window's state
    // through it.
    StationLink link;
    link.setup = [this] { return CurrentSetup(); };
    link.decimalSeparator = [this] { return form_->DecimalSeparator(); };
    link.setToolText = [this](const std::string& key, const std::string& text) {
        // Each tool text lands in the setup, which updates the modified mark in the caption.
        tools_[key] = text;
        UpdateCaption();
        // The tools read each other's texts (the budget's measured G/T the planner's Sun flux and
        // day, the planner's Moon the budget's sky): an open one follows the other's edits at once.
        if (key.rfind("planner.", 0) == 0 && systemBudget_ && systemBudget_->isVisible()) systemBudget_->Recompute();
        if (key.rfind("budget.", 0) == 0 && planner_ && planner_->isVisible()) planner_->Recompute();
    };
    link.useNoiseFigure = [this](const std::string& text) {
        form_->Form().NoiseFigure->setText(QString::fromStdString(text));
        form_->Form().NoiseFigure->setCursorPosition(0);  // shown from its first digit
        // The main results are recalculated at once with the figure the tool supplied.
        Guarded([this] { form_->AnalyzeClick(); });
    };
    link.recordDriftScan = [this](const DriftScanTimes& times) {
        TRadiometer& radiometer = Radiometer();
        ShowTool(radiometer);
        radiometer.ScheduleDriftScan(times);
    };
    link.observeWithRotator = [this](const std::string& source, const std::string& mode) {
        tools_["pointing.target"] = source;
        tools_["pointing.observe"] = mode;
        UpdateCaption();
        TRadiometer& radiometer = Radiometer();
        // A running Radiometer is not reloaded, so the new target does not disturb its current
        // settings.
        if (!radiometer.Running()) radiometer.LoadFromSetup();
        ShowTool(radiometer);
    };
    link.useMeasuredRise = [this](const std::string& source, const std::string& rise_dB) {
        tools_["budget.ySource"] = source;
        tools_["budget.yRise"] = rise_dB;
        tools_["budget.yFlux"] = "";  // the catalogue's, for the Planner's day
        UpdateCaption();
        TSystemBudget& budget = SystemBudget();
        // The budget reloads from the tool texts just set before it is shown.
        budget.LoadFromSetup();
        ShowTool(budget);
    };
    link.useSourceFlux = [this](const std::string& text) {
        form_->Form().SourceCombo->setCurrentIndex(0);  // " Flux (Jy)"
        form_->Form().SourceLevelEdit->setText(QString::fromStdString(text));
        form_->Form().SourceLevelEdit->setCursorPosition(0);
        Guarded([this] { form_->AnalyzeClick(); });
    };
    return link;
}

// Made when first asked for, then kept; it follows the main window's texts as they are typed.
template <typename Tool>
Tool& TMainWindow::MadeTool(std::unique_ptr<Tool>& tool) {
    if (!tool) {
        // Each tool gets its own Link and this window as its Qt parent. The connection is made
        // only once, when the tool is created.
        tool = std::make_unique<Tool>(Link(), this);
        connect(form_, &TMainForm::SetupEdited, tool.get(), [t = tool.get()] {
            // A hidden tool is not recomputed; it recomputes on edits again once it is shown.
            if (t->isVisible()) t->Recompute();
        });
    }
    return *tool;
}

TSystemBudget& TMainWindow::SystemBudget() { return MadeTool(systemBudget_); }
TPlanner& TMainWindow::Planner() { return MadeTool(planner_); }

TRadiometer& TMainWindow::Radiometer() {
    // Whether the Radiometer existed is checked before MadeTool, so its file callbacks are
    // installed only when it is first made.
    const bool made = radiometer_ != nullptr;
    TRadiometer& r = MadeTool(radiometer_);
    if (!made && services_.files)
        r.SetRecordingChooser([this] {
            // The dialogs open over the Radiometer's window rather than the main one.
            return services_.files->OpenPath(radiometer_.get(), "Replay a Recording",
                                             "SigMF recordings (*.sigmf-meta)");
        });
    if (!made && services_.files)
        r.SetStopQuestions(
            [this](const std::string& what) { return services_.files->AskStopRun(radiometer_.get(), what); },
            [this](const std::string& text) { services_.files->SayRunStopped(radiometer_.get(), text); });
    if (!made && services_.files) r.SetFileDialogs(services_.files);
    if (!made && services_.files)
        r.SetPowerRecordingChooser([this] {
            return services_.files->OpenPath(radiometer_.get(), "Analyse a Power Recording",
                                             "Power recordings (*-power.csv);;All files (*)");
        });
    return r;
}

void TMainWindow::ShowTool(QWidget& tool) {
    // The window is fitted before it is shown, so it does not first appear partly off the screen.
    FitOnScreen(tool);
    tool.show();
    tool.raise();
    tool.activateWindow();
}

void TMainWindow::FitOnScreen(QWidget& window) const {
    if (!screen()) return;
    const QRect available = screen()->availableGeometry();
    window.resize(window.size().boundedTo(available.size() - QSize(0, 40)));  // room for a title bar
    // A window whose frame does not fit inside the free area is moved to its top-left corner.
    if (!available.contains(window.frameGeometry())) window.move(available.topLeft());
}

// Guarded uses the same error presenter as the form's own handlers.
void TMainWindow::Guarded(const std::function<void()>& action) { RunGuarded(services_.form.errors, action); }

}  // namespace corvane
