// The main window's frame: the menu bar, the setup file it shows, and a scrolling client area
// that holds the calculator form unchanged.
#pragma once

#include <QMainWindow>
#include <QString>
#include <QStringList>
#include <functional>
#include <map>
#include <memory>

#include "exports.h"
#include "model/setup.h"
#include "presenters.h"
#include "station_link.h"
#include "tmainform.h"

class QMenu;
class QScrollArea;

namespace corvane {

class TPlanner;
class TRadiometer;
class TSystemBudget;

class TMainWindow : public QMainWindow {
    Q_OBJECT

public:
    struct Services {
        TMainForm::Services form;
        FileDialogs* files = nullptr;
    };
    static constexpr int kRecentFiles = 8;

    explicit TMainWindow(Services services, QWidget* parent = nullptr);
    ~TMainWindow() override;

    TMainForm& Form() { return *form_; }

    // The whole setup: the form's texts and the notes.
    Setup CurrentSetup() const;
    const QString& FilePath() const { return path_; }
    bool IsModified() const { return CurrentSetup() != saved_; }
    QStringList RecentFiles() const;

    // File menu actions. Each reports its failures through the error box and returns false.
    bool OpenFile(const QString& path);
    bool SaveTo(const QString& path);
    void NewSetup();
    void Open();
    bool Save();
    bool SaveAs();
    void EditNotes();
    void ExportResultsCsv();
    void ExportSweepCsv();
    void ExportChartsPng();
    void ExportChartsSvg();
    void ExportReportPdf();

    // The tool windows, made when first opened and then kept.
    TSystemBudget& SystemBudget();
    TPlanner& Planner();
    TRadiometer& Radiometer();
    StationLink Link();

    // A tool window within the screen, where it would not fit as laid out.
    void FitOnScreen(QWidget& window) const;

    // Fits the window on the screen: the client area scrolls where the screen is too small.
    void PlaceOnScreen(QPoint preferred);

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    void BuildMenus();
    void UpdateCaption();
    template <typename Tool>
    Tool& MadeTool(std::unique_ptr<Tool>& tool);
    void ShowTool(QWidget& tool);
    // Asks before changes would be lost; false when the user cancels (or a save fails).
    bool MaySetAside();
    void RememberRecent(const QString& path);
    void FillRecentMenu();
    // Writes bytes through a temporary file that replaces the target only when complete.
    bool WriteFileAtomically(const QString& path, const std::function<bool(QIODevice&)>& write);
    std::vector<ReportSection> ToolSections();
    ReportSection MeasuredSection(TRadiometer& radiometer);
    QString AskSavePath(const QString& title, const QString& suggested, const QString& suffix, const QString& filter);
    QString AskExportPath(const QString& title, const QString& suffix, const QString& filter);
    void Guarded(const std::function<void()>& action);

    Services services_;
    TMainForm* form_ = nullptr;  // owned by the scroll area
    QScrollArea* scroll_ = nullptr;
    QMenu* recentMenu_ = nullptr;
    QString path_;
    QString notes_;
    std::map<std::string, std::string> tools_;  // the tool windows' texts
    std::unique_ptr<TSystemBudget> systemBudget_;
    std::unique_ptr<TPlanner> planner_;
    std::unique_ptr<TRadiometer> radiometer_;
    Setup saved_;  // what the file holds, or the initial setup for a new one
};

}  // namespace corvane
