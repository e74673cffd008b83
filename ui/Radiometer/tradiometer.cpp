// The Radiometer window.
#include "tradiometer.h"

#include <QApplication>
#include <QChartView>
#include <QCheckBox>
#include <QComboBox>
#include <QElapsedTimer>
#include <QLabel>
#include <QMenu>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QTextDocumentFragment>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <filesystem>
#include <mutex>

#include "accessible_combo.h"
#include "analysis/pointed_run.h"
#include "analysis/recording_analysis.h"
#include "analysis/recording_format.h"
#include "analysis/utc_time.h"
#include "analysis_view.h"
#include "load_marks.h"
#include "long_texts.h"
#include "map_view.h"
#include "measure/measure_error.h"
#include "measure/radiometer_texts.h"
#include "measure/recording.h"
#include "measure/run_texts.h"
#include "measure/soapy_source.h"
#include "measure/tuner_gains.h"
#include "planning/lsr_frame.h"
#include "pointing/pointing_texts.h"
#include "pointing/where_to_point.h"
#include "radiometer_charts.h"
#include "radiometer_exports.h"
#include "revision.h"
#include "ui_radiometer.h"

namespace corvane {

using namespace measure;
using namespace analysis;

namespace {

// The interval at which Refresh polls the run for a new snapshot; the charts are redrawn only when
// the snapshot changed.
constexpr int kRefresh_ms = 50;  // twenty pictures a second

// Seconds of the steady clock, so the once-a-second readout throttle is not upset when the wall
// clock is set.
double SteadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

// Each entry is shown in the Span box with its seconds as item data; 0 stands for the whole run,
// as the charts' Show takes it.
const std::pair<const char*, double> kSpans[] = {
    {"the last minute", 60}, {"the last 10 minutes", 600}, {"the last hour", 3600}, {"the whole run", 0}};

}  // namespace

// The order matters: the charts exist before LoadFromSetup because setting the DC mask spin box
// there calls them, and the inputs are connected before loading, with loading_ keeping those
// changes from being stored back.
TRadiometer::TRadiometer(StationLink link, QWidget* parent)
    : QWidget(parent, Qt::Window),
      ui_(std::make_unique<Ui::TRadiometer>()),
      link_(std::move(link)),
      timer_(new QTimer(this)),
      scheduleTimer_(new QTimer(this)) {
    ui_->setupUi(this);
    KeepLongTexts(*this);
    // Each line edit and the setup key it is filled from by LoadFromSetup and written to by Store
    // on every change of its text.
    const std::pair<const char*, QLineEdit*> fields[] = {{"radiometer.host", ui_->Host},
                                                         {"radiometer.port", ui_->Port},
                                                         {"radiometer.device", ui_->Device},
                                                         {"radiometer.recording", ui_->Recording},
                                                         {"radiometer.start", ui_->ReplayStart},
                                                         {"radiometer.centre", ui_->Centre},
                                                         {"radiometer.rate", ui_->Rate},
                                                         {"radiometer.gain", ui_->Gain},
                                                         {"radiometer.ppm", ui_->Ppm},
                                                         {"radiometer.tau", ui_->Tau},
                                                         {"radiometer.spectrum", ui_->Spectrum},
                                                         {"radiometer.switchBy", ui_->SwitchBy},
                                                         {"radiometer.switchEvery", ui_->SwitchEvery},
                                                         {"radiometer.folder", ui_->Folder},
                                                         {"radiometer.analyse", ui_->AnalysePath},
                                                         {"radiometer.cold", ui_->Cold},
                                                         {"radiometer.hot", ui_->Hot},
                                                         {"radiometer.tCold", ui_->TCold},
                                                         {"radiometer.tHot", ui_->THot},
                                                         {"radiometer.scanSource", ui_->ScanSource},
                                                         {"radiometer.lineFree", ui_->LineFree},
                                                         {"radiometer.lineOrder", ui_->LineOrder},
                                                         {"radiometer.pointing", ui_->Pointing},
                                                         {"pointing.rotator", ui_->Rotator},
                                                         {"pointing.target", ui_->Target},
                                                         {"pointing.mapSize", ui_->MapSize},
                                                         {"pointing.mapStep", ui_->MapStep},
                                                         {"radiometer.dishAz", ui_->DishAz},
                                                         {"radiometer.dishEl", ui_->DishEl}};
    for (const auto& [key, edit] : fields) edits_[key] = edit;
    ui_->Source->addItems({kRtlTcp, kSoapy, kRecording});
    ui_->MapFrame->addItems({"az/el", "RA/Dec", "l/b"});
    // The item data is the untranslated mode that is stored, so a translated label never changes
    // what the setup holds; "nothing" stores an empty string.
    ui_->Observe->addItem(tr("nothing"), QString());
    for (const char* mode : {"track", "on/off", "cross scan", "map", "strip"})
        ui_->Observe->addItem(tr(mode), QString(mode));
    // The nine powers of two from 256 to 65536.
    for (int n = 256; n <= 65536; n *= 2) ui_->Channels->addItem(QString::number(n));
    for (const auto& [name, seconds] : kSpans) ui_->Span->addItem(tr(name), seconds);
    // Index 1 is the last 10 minutes.
    ui_->Span->setCurrentIndex(1);
    ui_->Gain->setPlaceholderText(tr("automatic"));
    ui_->SwitchBy->setPlaceholderText(tr("no switching"));
    ui_->ScanSource->setPlaceholderText(tr("the one transiting nearest the bump"));
    ui_->BrowsePower->hide();  // until there is a way to choose
    ui_->GainSteps->setMenu(new QMenu(ui_->GainSteps));
    ui_->FindDevices->setMenu(new QMenu(ui_->FindDevices));
    // Until a device says its own, the steps of the tuner most dongles have.
    ListGainSteps(RtlTunerGains_dB(5), tr("an R820T, the tuner of most RTL-SDR dongles"));
    charts_ = std::make_unique<RadiometerCharts>(ui_->Strip, ui_->SpectrumChart, ui_->Waterfall);
    exports_ =
        std::make_unique<RadiometerExports>(ui_->Export, *charts_, [this] { return ui_->Views->currentWidget(); });
    marks_ = std::make_unique<LoadMarks>(
        ui_->MarkCold, ui_->MarkHot, ui_->CalibrationGuide,
        [this](bool hot, const QString& interval, bool both) { MarkedLoad(hot, interval, both); });
    analysis_ = std::make_unique<AnalysisView>(ui_->FitChart, ui_->ResidualChart, ui_->LineChart, ui_->Comparison,
                                               ui_->AnalysisNotes);
    // The pages' contents follow their tab bar (pages are made before they are added to it).
    QWidget* order[] = {ui_->Span,          ui_->DcMask,        ui_->Export,     ui_->Views,
                        ui_->Strip,         ui_->SpectrumChart, ui_->Waterfall,  ui_->FitChart,
                        ui_->ResidualChart, ui_->LineChart,     ui_->Comparison, ui_->Map};
    // Each widget is tied to the next one, giving one chain in the order listed.
    for (std::size_t k = 1; k < std::size(order); ++k) setTabOrder(order[k - 1], order[k]);
    MakeAccessibleToolWindow(*this);
    FitControls();
    // The refresh timer is started only by StartRun and stopped when the run ends; the schedule
    // timer runs only while a drift scan is pending or recording.
    timer_->setInterval(kRefresh_ms);
    connect(timer_, &QTimer::timeout, this, &TRadiometer::Refresh);
    scheduleTimer_->setInterval(200);
    connect(scheduleTimer_, &QTimer::timeout, this, &TRadiometer::FollowSchedule);
    ConnectInputs();
    LoadFromSetup();
    auto* dishTimer = new QTimer(this);  // the sky turns under a fixed dish
    dishTimer->setInterval(1000);
    connect(dishTimer, &QTimer::timeout, this, &TRadiometer::ShowDishSees);
    dishTimer->start();
}

TRadiometer::~TRadiometer() = default;

void TRadiometer::SetStopQuestions(std::function<bool(const std::string&)> ask,
                                   std::function<void(const std::string&)> tell) {
    askStop_ = std::move(ask);
    tellStopped_ = std::move(tell);
}

// True when nothing runs. Otherwise the user is asked (without an asker the run is simply
// stopped); a scan still waiting is cancelled by StopRun and leaves no run, while a run is waited
// for and then taken through Refresh's usual ending, which sets shown_ to its last snapshot for
// the message.
bool TRadiometer::MayClose() {
    // A run or a waiting scan is in progress: build the text of what would be stopped.
    if (!run_ && !scan_) return true;
    std::string what = tr("A drift scan waits to record.").toStdString();
    if (run_) {
        // The newest status, for the source and whether a recording file is open.
        const RunStatus status = run_->Latest()->status;
        what = tr("A run is measuring %1").arg(QString::fromStdString(status.source)).toStdString() +
               (status.recordingPath.empty()
                    ? tr(", not yet recording.")
                    : tr(", recording into %1.").arg(QString::fromStdString(status.recordingPath)))
                   .toStdString();
    }
    if (askStop_ && !askStop_(what)) return false;
    StopRun();
    if (!run_) return true;
    run_->Wait();  // a stop is taken within a second, in every state of the source
    // After Wait the run has ended, so Refresh ends the observation, stores the analyse path and
    // releases the run.
    Refresh();
    const std::string& path = shown_->status.recordingPath;
    if (tellStopped_)
        tellStopped_(path.empty() ? tr("The run is stopped; nothing was recorded.").toStdString()
                                  : tr("The run is stopped; its recording is closed and kept in %1.")
                                        .arg(QString::fromStdString(path))
                                        .toStdString());
    return true;
}

void TRadiometer::closeEvent(QCloseEvent* event) {
    // The window closes only when MayClose allows it, so a close declined by the user leaves the
    // run going.
    if (MayClose())
        event->accept();
    else
        event->ignore();
}

// The settings scroll up and down beside the charts, never sideways: the column is as wide as
// the settings with the scroll bar beside them, and a control reached by the keyboard (Tab, or
// a label's shortcut) is scrolled into view.
void TRadiometer::FitControls() {
    QScrollArea* scroll = ui_->ControlsScroll;
    // The column's least width is the controls' own plus the scroll bar and the frame on both
    // sides, so no horizontal scroll bar is needed.
    scroll->setMinimumWidth(ui_->Controls->sizeHint().width() + scroll->verticalScrollBar()->sizeHint().width() +
                            2 * scroll->frameWidth());
    // The whole control with a little of what is round it, where QScrollArea::ensureWidgetVisible
    // would show no more of a line edit than its text cursor.
    connect(qApp, &QApplication::focusChanged, this, [scroll](QWidget*, QWidget* now) {
        // Only focus moving onto a widget inside the scrolled settings scrolls them.
        if (!now || !scroll->widget()->isAncestorOf(now)) return;
        const QPoint centre = now->mapTo(scroll->widget(), now->rect().center());
        const int around = now->fontMetrics().height();
        // The margins are half the widget plus one line height either way. Example: a
        // 200-pixel-wide edit with a 16-pixel font asks for 116 pixels each side of its centre.
        scroll->ensureVisible(centre.x(), centre.y(), now->width() / 2 + around, now->height() / 2 + around);
    });
}

void TRadiometer::SetRecordingChooser(std::function<std::string()> choose) {
    chooseRecording_ = std::move(choose);
    // The Browse button depends on a chooser being present, so the source fields are shown again.
    ShowSourceKind();
}

void TRadiometer::SetFileDialogs(FileDialogs* files) { exports_->SetFileDialogs(files); }

void TRadiometer::SetPowerRecordingChooser(std::function<std::string()> choose) {
    choosePowerRecording_ = std::move(choose);
    // BrowsePower is visible only with a chooser, so its click handler always has one to call.
    ui_->BrowsePower->setVisible(static_cast<bool>(choosePowerRecording_));
}

void TRadiometer::ConnectInputs() {
    // Every change of a field's text, however it came: typing, paste, undo, or a screen reader's
    // set-text through the accessibility interface (which only sets the text).
    for (const auto& [key, edit] : edits_)
        connect(edit, &QLineEdit::textChanged, this, [this, key = key](const QString& text) { Store(key, text); });
    connect(ui_->Source, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        Store("radiometer.source", text);
        // The fields for the chosen kind of source appear and the others are hidden.
        ShowSourceKind();
    });
    connect(ui_->Observe, &QComboBox::currentIndexChanged, this,
            [this] { Store("pointing.observe", ui_->Observe->currentData().toString()); });
    connect(ui_->MapFrame, &QComboBox::currentIndexChanged, this,
            [this] { Store("pointing.mapFrame", ui_->MapFrame->currentText()); });
    connect(ui_->Channels, &QComboBox::currentTextChanged, this,
            [this](const QString& text) { Store("radiometer.channels", text); });
    connect(ui_->Raw, &QCheckBox::toggled, this,
            [this](bool on) { Store("radiometer.raw", on ? QStringLiteral("yes") : QStringLiteral("no")); });
    connect(ui_->BiasTee, &QCheckBox::toggled, this,
            [this](bool on) { Store("radiometer.biasTee", on ? QStringLiteral("yes") : QStringLiteral("no")); });
    connect(ui_->FindDevices->menu(), &QMenu::aboutToShow, this, &TRadiometer::ListDevices);
    for (QLineEdit* dish : {ui_->DishAz, ui_->DishEl})
        connect(dish, &QLineEdit::textChanged, this, &TRadiometer::ShowDishSees);
    // The RA and Dec the fixed dish sees now, with three decimals, go into the Pointing field,
    // whose own change handler stores them and which ShowLsrk reads.
    connect(ui_->UseDishPointing, &QPushButton::clicked, this, [this] {
        if (dishSees_)
            ui_->Pointing->setText(
                QStringLiteral("%1 %2").arg(dishSees_->first, 0, 'f', 3).arg(dishSees_->second, 0, 'f', 3));
    });
    connect(ui_->CarryCalibration, &QCheckBox::toggled, this, [this](bool on) {
        Store("radiometer.carryCalibration", on ? QStringLiteral("yes") : QStringLiteral("no"));
    });
    // The raw size depends on the rate, so it is said again on every change.
    connect(ui_->Rate, &QLineEdit::textChanged, this, [this] { ShowRawSize(); });
    connect(ui_->Start, &QPushButton::clicked, this, &TRadiometer::StartRun);
    connect(ui_->Stop, &QPushButton::clicked, this, &TRadiometer::StopRun);
    // Redraws from the snapshot already shown, since Refresh redraws only on a new snapshot and no
    // longer runs once a run has ended.
    connect(ui_->Span, &QComboBox::currentIndexChanged, this, [this] {
        if (shown_) charts_->Show(*shown_, ui_->Span->currentData().toDouble());
    });
    // The mask changes the chart at once and is kept in the setup for the next session.
    connect(ui_->DcMask, &QSpinBox::valueChanged, this, [this](int channels) {
        charts_->SetDcMask(channels);
        Store("radiometer.dcMask", QString::number(channels));
    });
    connect(ui_->Analyse, &QPushButton::clicked, this, &TRadiometer::Analyse);
    connect(ui_->UseRise, &QPushButton::clicked, this, &TRadiometer::UseMeasuredRise);
    // Fills the analysis path from the chooser; a cancelled choice, returned as empty, changes
    // nothing.
    connect(ui_->BrowsePower, &QPushButton::clicked, this, [this] {
        const std::string path = choosePowerRecording_();
        if (path.empty()) return;
        ui_->AnalysePath->setText(QString::fromStdString(path));
        Store("radiometer.analyse", ui_->AnalysePath->text());
    });
    connect(ui_->Browse, &QPushButton::clicked, this, [this] {
        // Visible only when a chooser is set and the source is a recording, as ShowSourceKind
        // decides.
        const std::string path = chooseRecording_();
        if (path.empty()) return;
        ui_->Recording->setText(QString::fromStdString(path));
        Store("radiometer.recording", ui_->Recording->text());
    });
}

void TRadiometer::Store(const std::string& key, const QString& text) {
    // While LoadFromSetup fills the widgets their change signals fire; this keeps those values
    // from being written straight back.
    if (loading_) return;
    link_.setToolText(key, text.toStdString());
}

namespace {

// The kelvin per unit of power a new run's charts read: the last calibration's only when the
// user carries it over to other runs.
double CarriedKelvinPerPower(const ToolTexts& tools) {
    // Anything but "yes" gives 0, which takes the kelvin axes away; an unreadable stored number
    // gives 0 too.
    if (ToolText(tools, "radiometer.carryCalibration") != "yes") return 0;
    return DecimalNumber(ToolText(tools, "radiometer.kelvinPerPower")).value_or(0);
}

}  // namespace

void TRadiometer::LoadFromSetup() {
    // Every widget change from here until loading_ is cleared is kept out of the setup.
    loading_ = true;
    const Setup setup = link_.setup();
    const auto text = [&](const std::string& key) { return QString::fromStdString(ToolText(setup.tools, key)); };
    for (const auto& [key, edit] : edits_) edit->setText(text(key));
    ui_->Source->setCurrentText(text("radiometer.source"));
    ui_->Channels->setCurrentText(text("radiometer.channels"));
    // findData gives -1 for an unknown mode; the max turns that into index 0, "nothing".
    ui_->Observe->setCurrentIndex(std::max(0, ui_->Observe->findData(text("pointing.observe"))));
    // An unknown frame likewise falls back to the first, az/el.
    ui_->MapFrame->setCurrentIndex(std::max(0, ui_->MapFrame->findText(text("pointing.mapFrame"))));
    ui_->Raw->setChecked(text("radiometer.raw") == "yes");
    ui_->BiasTee->setChecked(text("radiometer.biasTee") == "yes");
    ui_->CarryCalibration->setChecked(text("radiometer.carryCalibration") == "yes");
    // An empty or unreadable text gives 0 through QString::toInt, which the spin box takes within
    // its own range.
    ui_->DcMask->setValue(text("radiometer.dcMask").toInt());
    loading_ = false;
    // Set after loading_ is cleared so the charts' kelvin axes follow the setup as loaded.
    kelvinPerPower_ = CarriedKelvinPerPower(setup.tools);
    charts_->SetKelvinPerPower(kelvinPerPower_);
    ShowSourceKind();
    Recompute();
}

void TRadiometer::Recompute() {
    // The placeholders show what an empty field will mean; the Folder's placeholder is also where
    // ShowReadout looks for free space before a recording exists.
    const std::string main = link_.setup().Text(InputField::OprFreq);
    ui_->Centre->setPlaceholderText(QString::fromStdString(main).trimmed());  // the tooltip says whence
    ui_->Folder->setPlaceholderText(QString::fromStdString(DefaultRecordingFolder(UtcNow_s())));
    ui_->TCold->setPlaceholderText(tr("the budget's sky"));
    ShowRawSize();
}

void TRadiometer::ShowSourceKind() {
    const QString kind = ui_->Source->currentText();
    for (QWidget* w : {static_cast<QWidget*>(ui_->Host), static_cast<QWidget*>(ui_->HostLabel),
                       static_cast<QWidget*>(ui_->Port), static_cast<QWidget*>(ui_->PortLabel)})
        w->setVisible(kind == kRtlTcp);
    for (QWidget* w : {static_cast<QWidget*>(ui_->Device), static_cast<QWidget*>(ui_->DeviceLabel),
                       static_cast<QWidget*>(ui_->FindDevices)})
        w->setVisible(kind == kSoapy);
    for (QWidget* w : {static_cast<QWidget*>(ui_->Recording), static_cast<QWidget*>(ui_->RecordingLabel),
                       static_cast<QWidget*>(ui_->ReplayStart), static_cast<QWidget*>(ui_->ReplayStartLabel)})
        w->setVisible(kind == kRecording);
    ui_->Browse->setVisible(kind == kRecording && static_cast<bool>(chooseRecording_));
    // A recording holds what its receiver was set to.
    for (QWidget* w :
         {static_cast<QWidget*>(ui_->Ppm), static_cast<QWidget*>(ui_->PpmLabel), static_cast<QWidget*>(ui_->PpmUnit),
          static_cast<QWidget*>(ui_->BiasTee), static_cast<QWidget*>(ui_->GainSteps)})
        w->setVisible(kind != kRecording);
}

// Says how much raw I/Q an hour takes at the rate typed in MHz, with a comma taken as the decimal
// point. Example: "2,4" becomes 2.4e6 samples a second. The text is empty when the rate is
// unreadable or not positive, or when the source's sample type cannot be found.
void TRadiometer::ShowRawSize() {
    bool ok = false;
    const double rate = ui_->Rate->text().trimmed().replace(',', '.').toDouble(&ok) * 1e6;
    RadiometerPlan plan;
    plan.source = ui_->Source->currentText().toStdString();
    plan.recording = ui_->Recording->text().trimmed().toStdString();
    std::optional<SigmfType> type;
    // NativeTypeOf may throw for a recording source whose file is not yet readable.
    try {
        type = NativeTypeOf(plan);
    } catch (const MeasureError&) {
        // A recording not yet chosen or not readable: its size is said once it is.
    }
    ui_->RawSize->setText(ok && rate > 0 && type
                              ? tr("Raw I/Q takes %1 an hour at this rate.")
                                    .arg(QString::fromStdString(SizeText(RawBytesPerHour(rate, *type))))
                              : QString());
}

// Stop is always the opposite of the rest, so either a run can be started or it can be stopped,
// never both.
void TRadiometer::EnableInputs(bool enabled) {
    for (QWidget* group : {static_cast<QWidget*>(ui_->SourceGroup), static_cast<QWidget*>(ui_->ReceiverGroup),
                           static_cast<QWidget*>(ui_->RecordingGroup), static_cast<QWidget*>(ui_->RotatorGroup)})
        group->setEnabled(enabled);
    ui_->Start->setEnabled(enabled);
    ui_->Record->setEnabled(enabled);
    ui_->Stop->setEnabled(!enabled);
}

// Plans the run from the stored tool texts (every field is stored as it changes) and starts
// nothing when they have problems. A pointing observation is set up before the run is made, so a
// refused rotator plan stops the start too; if the run cannot be made, the observation is dropped
// before it ever moved. The charts are cleared only once the run exists, so a failed start leaves
// the last run on them.
void TRadiometer::StartRun() {
    if (run_) return;
    const Setup setup = link_.setup();
    std::vector<TextProblem> problems;
    RadiometerPlan plan = RadiometerOf(setup.tools, setup.Text(InputField::OprFreq), UtcNow_s(), problems);
    if (!problems.empty()) return ShowProblems(problems);
    ui_->Problems->hide();
    // The Record check box is not stored, so it is read here, where a scheduled scan has just
    // ticked it.
    plan.run.recording.enabled = ui_->Record->isChecked();
    // A replay has no present moment, which the load marks need.
    liveRun_ = plan.source != kRecording;
    plan.run.recorder = std::string("Corvane ") + kVersion;
    if (!StartObservation(plan)) return;
    try {
        // The source is made through a callable holding its own copy of the plan, because `plan`
        // is local to this method.
        run_ = std::make_unique<RadiometerRun>([plan] { return MakeSource(plan); }, plan.run);
    } catch (const MeasureError& e) {
        ui_->Problems->setText(QString::fromStdString(e.Message()));
        ui_->Problems->show();
        // The observation and its pointing file were made but never started.
        observation_.reset();  // never started: the rotator was not moved
        pointingRecorder_.reset();
        return;
    }
    charts_->Clear();
    kelvinPerPower_ = CarriedKelvinPerPower(setup.tools);
    charts_->SetKelvinPerPower(kelvinPerPower_);
    // A negative time makes ShowReadout fill the readout on the first snapshot.
    readoutAt_s_ = -1;
    shown_.reset();
    ui_->Banner->hide();
    run_->Start();
    if (observation_) observation_->Start();
    EnableInputs(false);
    timer_->start();
}

// Each problem's key is looked up in the three input lists for its label; the last match wins, and
// an unknown key is shown as it stands.
void TRadiometer::ShowProblems(const std::vector<TextProblem>& problems) {
    QStringList lines;
    for (const TextProblem& p : problems) {
        QString label = QString::fromStdString(p.key);
        for (const auto* list : {&RadiometerInputTexts(), &PlannerInputTexts(), &BudgetInputTexts()})
            for (const ToolInput& input : *list)
                if (input.key == p.key) label = QString::fromStdString(input.label);
        lines << label + ": " + QString::fromStdString(p.message);
    }
    ui_->Problems->setText(lines.join('\n'));
    ui_->Problems->show();
}

// Analyses the recording named in the setup and shows the result on the analysis tab, or on the
// map tab for a map. The measured rise and the last result are cleared first, so a failed analysis
// leaves nothing of an earlier one to use.
void TRadiometer::Analyse() {
    ui_->Problems->hide();
    rise_.reset();
    analysed_.reset();
    ui_->UseRise->setEnabled(false);
    ui_->Views->setCurrentWidget(ui_->AnalysisTab);
    const Setup setup = link_.setup();
    const std::string path = ToolText(setup.tools, "radiometer.analyse");
    // No answer: said on the page shown, and on the map's page for a rotator's run.
    bool pointed = false;
    // Once the recording is known to be a rotator's run, its failure is said on the map page as
    // well.
    const auto fail = [this, &pointed](const QString& why) {
        if (pointed) ui_->Map->ShowEmpty(tr("No map: %1").arg(why));
        analysis_->ShowFailure(why);
    };
    // A path of only blanks or tabs counts as none.
    if (path.find_first_not_of(" \t") == std::string::npos)
        return fail(tr("Choose a power recording to analyse: a run fills in its own."));
    try {
        const PowerRecording recording = ReadPowerRecording(path);
        const auto run = recording.header.find(std::string(format::kRun));
        // A run with a rotator: its pointing recording says whether it was a cross scan or a map.
        if (const auto pointing = PointingFor(path, recording)) {
            pointed = true;
            const PointedRunAnalysis result =
                AnalysePointedRun(recording, *pointing, StationOf(CalculateStation(link_)).hpbw_deg);
            analysis_->Show(result);
            analysed_.emplace();
            analysed_->rows = result.rows;
            analysedPath_ = path;
            analysedRun_ = run == recording.header.end() ? std::string() : run->second;
            // A map is shown and its tab made current; a cross scan's results stay on the analysis
            // page.
            if (result.map) {
                ui_->Map->Show(*result.map, tr("LSB\u00b2"));
                ui_->Views->setCurrentWidget(ui_->MapTab);
            } else {
                ui_->Map->ShowEmpty(tr("No map: the run analysed is a %1, its results are on the Measured "
                                       "beside predicted page.")
                                        .arg(QString::fromStdString(
                                            pointing->header.count("mode") ? pointing->header.at("mode") : "")));
            }
            return;
        }
        // Without a pointing recording the map page says why, and the recording goes through the
        // ordinary analysis with its spectra when any are found.
        ui_->Map->ShowEmpty(
            tr("No map: the recording analysed is not of a map run (no pointing recording of its "
               "run lies beside it)."));
        std::vector<TextProblem> problems;
        const auto spectra = SpectraFor(path, setup.tools);
        const auto analysis =
            AnalyseRecording(recording, spectra ? &*spectra : nullptr, setup.tools, CalculateStation(link_), problems);
        // Problems with the inputs are listed beside them, and the analysis page says only that it
        // could not run.
        if (!analysis) {
            ShowProblems(problems);
            return analysis_->ShowFailure(tr("Not analysed: the inputs at the left cannot be used."));
        }
        analysis_->Show(*analysis);
        analysed_ = *analysis;
        analysedPath_ = path;
        analysedRun_ = run == recording.header.end() ? std::string() : run->second;
        const auto& sources = YFactorSources();
        // A measured rise is offered only for the Y-factor sources and when the host can take it;
        // the button is enabled only for Y above 1, since its dB, 10 log10 Y, would otherwise be
        // zero or negative.
        if (analysis->scan && link_.useMeasuredRise &&
            std::find(sources.begin(), sources.end(), analysis->scan->source) != sources.end()) {
            rise_ = {analysis->scan->source, analysis->scan->y};
            ui_->UseRise->setEnabled(analysis->scan->y > 1);
        }
        // A hot and cold calibration found in the recording is stored and read by the charts at
        // once.
        if (analysis->calibration)
            UseCalibration(*analysis->calibration, path,
                           OriginOfRecording(recording, spectra ? &*spectra : nullptr, UtcNow_s()));
    } catch (const Exception& e) {
        fail(QString::fromStdString(e.Message()));
    }
}

// The analysed file's name, with its run identifier when the header gave one.
QString TRadiometer::AnalysedRecording() const {
    const QString name = QString::fromStdString(std::filesystem::path(analysedPath_).filename().string());
    return analysedRun_.empty() ? name : tr("%1, run %2").arg(name, QString::fromStdString(analysedRun_));
}

// The analysis charts always; the live charts are added only when the shown run recorded into the
// very file analysed. equivalent follows links and different spellings of a path, and its
// error_code form gives false instead of throwing when a file is missing.
std::vector<QChartView*> TRadiometer::ReportCharts() const {
    std::vector<QChartView*> charts{ui_->FitChart, ui_->ResidualChart, ui_->LineChart};
    // The live charts only when they show the run analysed, never another.
    std::error_code error;
    if (shown_ && !analysedPath_.empty() && !shown_->status.recordingPath.empty() &&
        std::filesystem::equivalent(shown_->status.recordingPath, analysedPath_, error))
        charts.insert(charts.end(), {ui_->Strip, ui_->SpectrumChart});
    return charts;
}

void TRadiometer::UseMeasuredRise() {
    if (!rise_ || !link_.useMeasuredRise) return;
    // Example: Y = 2 gives 3.010 dB after formatting to three decimals.
    const double dB = 10 * std::log10(rise_->second);
    // The host's decimal separator, or a point when it gives none.
    const char separator = link_.decimalSeparator ? link_.decimalSeparator() : '.';
    link_.useMeasuredRise(rise_->first, WithSeparator(QString::number(dB, 'f', 3).toStdString(), separator));
}

// The calibration is kept in the setup with the run it was made on; the charts read kelvin by it
// while that run is shown (another run takes it only when it is carried over).
void TRadiometer::UseCalibration(const HotColdCalibration& calibration, const std::string& from,
                                 const CalibrationOrigin& origin) {
    // Only the file name goes into the calibration text, not the folder.
    const std::string name = std::filesystem::path(from).filename().string();
    Store("radiometer.calibration", QString::fromStdString(CalibrationText(calibration, origin.madeUtc_s, name)));
    // Ten significant digits, so CarriedKelvinPerPower reads back nearly the value computed.
    Store("radiometer.kelvinPerPower", QString::number(calibration.KelvinPerPower(), 'g', 10));
    Store("radiometer.calibrationOf", QString::fromStdString(OriginText(origin)));
    charts_->SetKelvinPerPower(calibration.KelvinPerPower());
}

// A load marked on the live run fills its interval and names the run's recording for the analysis;
// once both are marked in it, the run is calibrated from what is recorded so far.
void TRadiometer::MarkedLoad(bool hot, const QString& interval, bool both) {
    (hot ? ui_->Hot : ui_->Cold)->setText(interval);
    // The interval typed into the field is stored under the key of that load.
    Store(hot ? "radiometer.hot" : "radiometer.cold", interval);
    // The run shown names the recording, so CalibrateMarked reads what it has written so far.
    if (shown_) {
        ui_->AnalysePath->setText(QString::fromStdString(shown_->status.recordingPath));
        Store("radiometer.analyse", ui_->AnalysePath->text());
    }
    // Calibrating only once both loads are marked, since a hot and cold calibration needs both
    // intervals.
    if (both) CalibrateMarked();
}

// Reads the recording named in the setup, which MarkedLoad has just set to the run's, and
// calibrates from the marked intervals. Input problems are listed beside the inputs and said at
// the marks; a calibration that comes back empty without problems says nothing.
void TRadiometer::CalibrateMarked() {
    const Setup setup = link_.setup();
    const std::string path = ToolText(setup.tools, "radiometer.analyse");
    try {
        std::vector<TextProblem> problems;
        const PowerRecording recording = ReadPowerRecording(path);
        const auto calibration = CalibrationOf(recording, setup.tools, CalculateStation(link_), problems);
        if (!problems.empty()) {
            ShowProblems(problems);
            return marks_->Say(tr("Not calibrated: the inputs at the left cannot be used."));
        }
        if (!calibration) return;
        UseCalibration(*calibration, path, OriginOfRecording(recording, nullptr, UtcNow_s()));
        // The calibration text is read back from the setup, where UseCalibration has just stored
        // it, and noted in the running run.
        if (run_) run_->NoteCalibration(ToolText(link_.setup().tools, "radiometer.calibration"));
        QStringList said{tr("Calibrated from this run: Y = %1 \u00b1 %2, T_rx = %3 \u00b1 %4 K, Tsys %5 K on the cold "
                            "load (%6 K). The strip chart and the spectrum read kelvin from now on.")
                             .arg(calibration->y, 0, 'f', 4)
                             .arg(calibration->yError, 0, 'f', 4)
                             .arg(calibration->receiver_K, 0, 'f', 1)
                             .arg(calibration->receiverError_K, 0, 'f', 1)
                             .arg(calibration->tsys_K, 0, 'f', 1)
                             .arg(calibration->tCold_K, 0, 'f', 1)};
        // The calibration's warnings follow the summary, one to a line.
        for (const std::string& warning : calibration->warnings) said << QString::fromStdString(warning);
        marks_->Say(said.join('\n'));
    } catch (const Exception& e) {
        // A failure to read the recording or calibrate is said at the marks, and nothing is
        // stored.
        marks_->Say(tr("Not calibrated: %1").arg(QString::fromStdString(e.Message())));
    }
}

void TRadiometer::StopRun() {
    // A scan that has not begun has no run to stop, so it is dropped here and the inputs are given
    // back.
    if (scan_ && !scanStarted_) {  // cancels a scan still waiting
        scan_.reset();
        scheduleTimer_->stop();
        ui_->Schedule->setText(ui_->Schedule->text() + "\n" + tr("Cancelled."));
        EnableInputs(true);
    }
    // EndObservation reports a scan as done only while this is set, so a run stopped by hand is
    // not fitted as a finished cross scan or map.
    observedScan_ = false;                          // stopped by hand: cut short, not analysed at its end
    if (observation_) observation_->RequestStop();  // the rotator stops (S) within a reading
    // Both stops are requests; Refresh sees the run end on a later tick and does the rest.
    if (run_) run_->RequestStop();
}

// Refused while anything runs or waits. Otherwise records the scan's source, builds the schedule
// text from the times of day (characters 11 to 18 of the ISO 8601 text), ticks Record so the run
// records, and locks the inputs with Stop left on so the wait can be cancelled. FollowSchedule
// runs at once, so a start time already past begins without waiting for the timer.
void TRadiometer::ScheduleDriftScan(const DriftScanTimes& times) {
    if (run_ || scan_) {
        ui_->Problems->setText(tr("A run is under way or a scan waits: stop it before another scan is recorded."));
        ui_->Problems->show();
        return;
    }
    ui_->Problems->hide();
    scan_ = times;
    scanStarted_ = false;
    ui_->ScanSource->setText(QString::fromStdString(times.source));
    Store("radiometer.scanSource", ui_->ScanSource->text());
    const auto clock = [](double utc_s) { return QString::fromStdString(FormatUtc(utc_s, 0).substr(11, 8)); };
    scheduleText_ = tr("Drift scan of %1: recording from %2 to %3 UTC, transit at %4 UTC (a drift of %5 s).")
                        .arg(QString::fromStdString(times.source), clock(times.startUtc_s), clock(times.stopUtc_s),
                             clock(times.transitUtc_s))
                        .arg(times.drift_s, 0, 'f', 1);
    TrackScanSource(times);
    ui_->Schedule->setText(scheduleText_ + "\n" + ScheduleCountdown(UtcNow_s()));
    ui_->Schedule->show();
    ui_->Record->setChecked(true);
    EnableInputs(false);
    ui_->Stop->setEnabled(true);
    scheduleTimer_->start();
    FollowSchedule();
}

// The planner's track of the scan's source over the local day of its transit; none when the
// station or the source cannot be planned (the countdown then goes without the elevation).
void TRadiometer::TrackScanSource(const DriftScanTimes& times) {
    // Cleared first so a failed plan leaves no track of an earlier scan.
    scanTrack_.reset();
    try {
        std::vector<TextProblem> ignored;
        PlannerSettings settings = PlannerOf(link_.setup().tools, ignored);
        // The planner's day becomes the local day of the transit, so the track covers the scan.
        settings.day = DayOf(times.transitUtc_s, settings.day.utcOffset_h);
        for (const SourceRow& row : PlanSources(StationOf(CalculateStation(link_)), settings))
            if (row.name == times.source) scanTrack_ = row.track;
        // Track samples are counted from this local midnight when the elevation is interpolated.
        scanMidnightUtc_s = UtcOfLocalHour(settings.day, 0);
    } catch (const Exception&) {
        scanTrack_.reset();
    }
}

// "Starts in 1 min 20 s, ends in 4 min 10 s · Cas A at 62.3° elevation now"
QString TRadiometer::ScheduleCountdown(double nowUtc_s) const {
    const auto span = [](double s) {
        // Rounded up, and never below zero. Example: 80.2 s gives 81, "1 min 21 s"; a time already
        // past reads "0 s".
        const long long whole = std::max(0LL, static_cast<long long>(std::ceil(s)));
        return whole >= 60 ? tr("%1 min %2 s").arg(whole / 60).arg(whole % 60) : tr("%1 s").arg(whole);
    };
    QString text =
        scanStarted_
            ? tr("Recording; ends in %1").arg(span(scan_->stopUtc_s - nowUtc_s))
            : tr("Starts in %1, ends in %2").arg(span(scan_->startUtc_s - nowUtc_s), span(scan_->stopUtc_s - nowUtc_s));
    // The elevation is interpolated linearly between the two samples around now. Example: with
    // 5-minute steps and now 62.5 minutes after midnight, `at` is 12.5, halfway between samples 12
    // and 13. k is held to the last pair so that `at` equal to the last sample still has a next
    // one.
    if (scanTrack_ && scanTrack_->elevation_deg.size() > 1) {
        const std::vector<double>& el = scanTrack_->elevation_deg;
        const double at = (nowUtc_s - scanMidnightUtc_s) / 60 / scanTrack_->stepMinutes;
        // Outside the day the track covers, the elevation is left out.
        if (at >= 0 && at <= static_cast<double>(el.size() - 1)) {
            const std::size_t k = std::min(static_cast<std::size_t>(at), el.size() - 2);
            const double e = el[k] + (el[k + 1] - el[k]) * (at - static_cast<double>(k));
            text +=
                tr(" \u00b7 %1 at %2\u00b0 elevation now").arg(QString::fromStdString(scan_->source)).arg(e, 0, 'f', 1);
        }
    }
    return text;
}

// Starts the run at the scan's start time and stops it at its stop time, updating the countdown on
// each tick; with no scan the timer stops itself.
void TRadiometer::FollowSchedule() {
    if (!scan_) return scheduleTimer_->stop();
    const double now = UtcNow_s();
    if (!scanStarted_ && now >= scan_->startUtc_s) {
        scanStarted_ = true;
        // The inputs are freed first so that, when StartRun refuses, they stay usable for the user
        // to correct; a run that starts locks them again.
        EnableInputs(true);  // StartRun takes them again
        StartRun();
        if (!run_) {  // its inputs were refused: said beside them
            scan_.reset();
            ui_->Schedule->setText(ui_->Schedule->text() + "\n" + tr("Not started: see below."));
            return scheduleTimer_->stop();
        }
    }
    // The stop is only requested; Refresh analyses the scan once the run has ended.
    if (scanStarted_ && run_ && now >= scan_->stopUtc_s) StopRun();
    ui_->Schedule->setText(scheduleText_ + "\n" + ScheduleCountdown(now));
}

// On each tick: redraws when the run has a new snapshot, shows the rotator, and when the run has
// ended, ends the observation, waits for the run, releases it, and analyses what the run recorded
// when it was a scan or map.
void TRadiometer::Refresh() {
    if (!run_) return;
    const auto snapshot = run_->Latest();
    // Snapshots are compared by pointer, so an unchanged latest snapshot costs no drawing.
    if (snapshot != shown_) {
        QElapsedTimer frame;
        frame.start();
        shown_ = snapshot;
        const auto changed = charts_->Show(*snapshot, ui_->Span->currentData().toDouble());
        ShowStatus(*snapshot);
        const RunStatus& status = snapshot->status;  // a replay has no present moment to mark
        // The marks follow only a live run that records with a known start; an empty path tells
        // them there is nothing to mark.
        marks_->Follow(liveRun_ && status.recording && std::isfinite(status.startUtc_s) ? status.recordingPath : "",
                       status.startUtc_s);
        // Drawn now, within this tick, so that a frame is one piece of work that can be timed.
        if (isVisible() && changed.strip) ui_->Strip->viewport()->repaint();
        if (isVisible() && changed.spectrum) {
            ui_->SpectrumChart->viewport()->repaint();
            ui_->Waterfall->repaint();
        }
        // The frame times are held between 5000 and 10000: when full, the older half is dropped.
        if (frameTimes_.size() == 10000) frameTimes_.erase(frameTimes_.begin(), frameTimes_.begin() + 5000);
        frameTimes_.push_back(static_cast<float>(frame.nsecsElapsed() / 1e6));
    }
    ShowRotator();
    // A scan or map that has finished asks the run to stop; the run's end is handled on a later
    // tick.
    if (observation_ && observation_->Ended()) run_->RequestStop();  // a scan or map done: so is the run
    if (run_->Ended()) {
        // The observation is ended before the run is waited for, so the rotator is stopped first.
        const bool scanned = EndObservation();
        run_->Wait();  // its threads have finished: this only joins them
        // The last snapshot, taken after Wait, has the final state and message.
        shown_ = run_->Latest();
        ShowStatus(*shown_);
        run_.reset();
        timer_->stop();
        EnableInputs(true);
        marks_->Ended();
        if (const std::string& path = shown_->status.recordingPath; !path.empty()) {
            ui_->AnalysePath->setText(QString::fromStdString(path));  // the run just made is the one to analyse
            Store("radiometer.analyse", ui_->AnalysePath->text());
        }
        // Only a cross scan or map that ran to its end without error is analysed here.
        if (scanned && !shown_->status.recordingPath.empty()) Analyse();  // a cross scan or map: fitted at once
        // A scheduled scan is analysed whether it ended at its stop time or was stopped by hand,
        // once its recording exists.
        if (scan_ && scanStarted_) {  // a scheduled scan: fitted and compared at once
            scan_.reset();
            scheduleTimer_->stop();
            if (shown_->status.recordingPath.empty())
                analysis_->ShowFailure(
                    tr("The drift scan was not recorded: %1").arg(QString::fromStdString(shown_->status.message)));
            else
                Analyse();
        }
    }
}

// Builds the banner from a reconnecting or failed state's message, a recording error and a level
// warning, one to a line, and hides it when all are empty; then the status line and the readout.
void TRadiometer::ShowStatus(const Snapshot& s) {
    const RunStatus& status = s.status;
    QString banner;
    if (status.state == RunState::kReconnecting || status.state == RunState::kFailed)
        banner = QString::fromStdString(status.message);
    if (!status.recordingError.empty())
        banner += (banner.isEmpty() ? "" : "\n") +
                  tr("Not recording: %1. The measurement goes on.").arg(QString::fromStdString(status.recordingError));
    if (const std::string level = LevelWarningText(status); !level.empty())
        banner += (banner.isEmpty() ? "" : "\n") + QString::fromStdString(level);
    ui_->Banner->setText(banner);
    ui_->Banner->setVisible(!banner.isEmpty());
    QString line =
        QString::fromStdString(status.source) + " \u00b7 " + QString::fromStdString(RunStateName(status.state));
    if (status.state == RunState::kFinished && !status.message.empty())
        line += " (" + QString::fromStdString(status.message) + ")";
    ui_->Status->setText(line + " \u00b7 " + QString::fromStdString(StatusText(status)));
    ShowReadout(s);
}

// Once a second, and at the end: the free space is asked of the file system.
void TRadiometer::ShowReadout(const Snapshot& s) {
    const double now = SteadySeconds();
    const bool ended = s.status.state == RunState::kFinished || s.status.state == RunState::kFailed;
    // At most once a second while running, but always on an ended run so the last values are
    // shown; a negative readoutAt_s_ forces the first.
    if (!ended && readoutAt_s_ >= 0 && now - readoutAt_s_ < 1) return;
    readoutAt_s_ = now;
    std::optional<double> freeBytes;
    std::error_code error;
    // The recording's own folder, or before a recording exists the default folder offered as the
    // Folder placeholder.
    const std::filesystem::path where = s.status.recordingPath.empty()
                                            ? std::filesystem::path(ui_->Folder->placeholderText().toStdString())
                                            : std::filesystem::path(s.status.recordingPath).parent_path();
    // Walks up the parents until one reports its space, so a folder not yet made gives the free
    // space of its nearest existing ancestor; the root, whose parent is itself, ends the walk.
    for (std::filesystem::path p = where; !p.empty(); p = p.parent_path()) {
        const auto space = std::filesystem::space(p, error);
        if (!error) {
            freeBytes = static_cast<double>(space.available);
            break;
        }
        if (p == p.parent_path()) break;
    }
    QStringList cells;
    // Labels and values are HTML-escaped before the values are put in bold.
    for (const ReadoutItem& item : ReadoutOf(s, kelvinPerPower_, freeBytes))
        cells << QStringLiteral("%1 <b>%2</b>")
                     .arg(QString::fromStdString(item.label).toHtmlEscaped(),
                          QString::fromStdString(item.value).toHtmlEscaped());
    if (const QString lsrk = ShowLsrk(s); !lsrk.isEmpty())
        cells << QStringLiteral("%1 <b>%2</b>").arg(tr("LSRK").toHtmlEscaped(), lsrk.toHtmlEscaped());
    ui_->Readout->setText(cells.join(QStringLiteral(" &nbsp;\u00b7&nbsp; ")));
    // Screen readers get the same text without the markup.
    ui_->Readout->setAccessibleDescription(QTextDocumentFragment::fromHtml(ui_->Readout->text()).toPlainText());
    ui_->Readout->show();
    // Only a live receiver that reports its gain steps replaces the menu's list.
    if (s.status.live && !s.status.receiver.gainSteps_dB.empty())
        ListGainSteps(s.status.receiver.gainSteps_dB,
                      QString::fromStdString(s.status.receiver.tuner.empty() ? "the device" : s.status.receiver.tuner));
}

// The live spectrum's velocities in the LSRK frame when the pointing is given (RA Dec), for the
// moment of the newest spectrum, at the Planner's site; topocentric otherwise. What the readout
// says of it, or nothing.
QString TRadiometer::ShowLsrk(const Snapshot& s) {
    const auto direction = DirectionOf(ui_->Pointing->text().toStdString());
    const double utc = s.status.startUtc_s + s.status.elapsed_s;
    // Without pointing, a finite time of the newest spectrum and a known centre, the charts go
    // back to topocentric velocities.
    if (!direction || !std::isfinite(utc) || !s.centreKnown) {
        charts_->SetLsrkCorrection(std::nullopt, {});
        // The hint is given only when the pointing is missing; for the other two reasons the
        // readout says nothing of LSRK.
        return direction ? QString() : tr("give the Pointing (RA Dec) for v_LSRK");
    }
    std::vector<TextProblem> ignored;
    const Site site = PlannerOf(link_.setup().tools, ignored).site;
    // The time is split into whole days and the fraction of the day. Example: 129600 s gives day 1
    // and fraction 0.5; the day count is passed with 2440587.5 added.
    const double days = std::floor(utc / 86400);
    const hi::LsrCorrection c =
        hi::LsrkCorrection(direction->first, direction->second, site, 2440587.5 + days, (utc - days * 86400) / 86400);
    const QString toward =
        QStringLiteral("RA %1 Dec %2").arg(direction->first, 0, 'f', 2).arg(direction->second, 0, 'f', 2);
    charts_->SetLsrkCorrection(c.total_kms, toward);
    return tr("%1 km/s added toward %2").arg(c.total_kms, 0, 'f', 2).arg(toward);
}

// What the window shows of the dish: the newest reading, written by the observation's control
// thread, read on the window's timer.
struct PointingShown {
    // The sink writes `last` and `writeError` under this lock, and ShowRotator and EndObservation
    // read them under it.
    std::mutex mutex;
    std::optional<pointing::PointingReading> last;
    std::string writeError;
};

// The observation the Rotator group asks for, ready to start beside the run: its plan checked
// against the limits and the rotator reached (or the reason shown and nothing started), its
// readings recorded beside the run's others with the run's identifier.
bool TRadiometer::StartObservation(RadiometerPlan& plan) {
    const Setup setup = link_.setup();
    std::vector<TextProblem> problems;
    // Problems in the planner's settings are dropped; only the site is taken, and only the
    // observation's own problems stop the start.
    const Site site = PlannerOf(setup.tools, problems).site;
    problems.clear();
    const std::optional<pointing::ObservationRequest> request = pointing::ObservationOf(setup.tools, site, problems);
    if (!problems.empty()) {
        ShowProblems(problems);
        return false;
    }
    // Nothing to observe: the run goes ahead without a rotator.
    if (!request) return true;
    // A replay has no dish, so asking for an observation with it is refused as a problem of the
    // observe field.
    if (plan.source == kRecording) {
        ShowProblems({{"pointing.observe", "a replay has no dish to move: choose nothing to observe"}});
        return false;
    }
    try {
        // The identifier goes into the caller's plan, so the run's recording and the pointing
        // recording carry the same one.
        plan.run.run = NewRunIdentifier();
        // The pointing file is opened before the run creates the folder, so the folder is made
        // here.
        std::filesystem::create_directories(plan.run.recording.folder);
        pointingRecorder_ = std::make_unique<analysis::PointingRecorder>(
            plan.run.recording.folder + "/" + FormatUtcCompact(UtcNow_s()) + "-pointing.csv", plan.run.recorder,
            plan.run.run, pointing::PointingHeader(request->plan, request->host, request->port, UtcNow_s()));
        // Shared by the sink on the control thread and by the window, so it lives as long as
        // either holds it.
        auto shown = std::make_shared<PointingShown>();
        pointingShown_ = shown;
        // A raw pointer for the sink: the recorder must outlive the observation, which is why
        // EndObservation waits for it before releasing the recorder.
        analysis::PointingRecorder* recorder = pointingRecorder_.get();
        // On the observation's control thread.
        auto sink = [shown, recorder](const pointing::PointingReading& r) {
            std::lock_guard lock(shown->mutex);
            shown->last = r;
            try {
                recorder->Write({r.utc_s, r.reported.az_deg, r.reported.el_deg, r.commanded.az_deg, r.commanded.el_deg,
                                 r.source.az_deg, r.source.el_deg, r.mark, r.beam.icrs.ra_deg, r.beam.icrs.dec_deg,
                                 r.beam.galactic.l_deg, r.beam.galactic.b_deg});
            } catch (const Exception& e) {
                // A failed write is kept, not thrown on the control thread, and said when the
                // observation ends.
                shown->writeError = e.Message();
            }
        };
        observation_ =
            std::make_unique<pointing::Observation>(request->plan, request->host, request->port, sink, UtcNow_s);
    } catch (const std::exception& e) {
        // The project's exceptions give their own message; any other gives what().
        const auto* ours = dynamic_cast<const Exception*>(&e);
        ui_->Problems->setText(QString::fromStdString(ours ? ours->Message() : std::string(e.what())));
        ui_->Problems->show();
        observation_.reset();
        pointingRecorder_.reset();
        return false;
    }
    // The rotator has said its range as the observation connected: with the user's, in force.
    observedScan_ = request->plan.mode != pointing::ObservingMode::kTrack;
    rotatorLimits_ =
        tr("Limits in force: %1").arg(QString::fromStdString(pointing::LimitsText(observation_->Limits())));
    ui_->RotatorState->setText(tr("%1 of %2: connecting to the rotator")
                                   .arg(QString::fromStdString(pointing::ModeName(request->plan.mode)),
                                        QString::fromStdString(request->plan.targetName)) +
                               "\n" + rotatorLimits_);
    ui_->RotatorState->setToolTip(rotatorLimits_);
    ui_->RotatorGroup->setToolTip(rotatorLimits_);
    ui_->RotatorState->show();
    return true;
}

// The rotator's state under the readout: what the dish does, where it is and where the source is.
void TRadiometer::ShowRotator() {
    if (!observation_ || !pointingShown_) return;
    std::lock_guard lock(pointingShown_->mutex);
    if (!pointingShown_->last) return;
    const pointing::PointingReading& r = *pointingShown_->last;
    // The azimuth error is turned into an angle across the sky at the dish's elevation.
    const double error = pointing::CrossElevation_deg(r.reported.az_deg - r.commanded.az_deg, r.reported.el_deg);
    ui_->RotatorState->setText(
        tr("Rotator: %1 · at az %2° el %3° · sent to az %4° el %5° (off by %6° across, %7° in el) · source at az "
           "%8° el %9°")
            .arg(QString::fromStdString(r.mark))
            .arg(r.reported.az_deg, 0, 'f', 2)
            .arg(r.reported.el_deg, 0, 'f', 2)
            .arg(r.commanded.az_deg, 0, 'f', 2)
            .arg(r.commanded.el_deg, 0, 'f', 2)
            .arg(error, 0, 'f', 2)
            .arg(r.reported.el_deg - r.commanded.el_deg, 0, 'f', 2)
            .arg(r.source.az_deg, 0, 'f', 2)
            .arg(r.source.el_deg, 0, 'f', 2) +
        "\n" + rotatorLimits_);
}

// The run has ended: the observation too (the rotator stopped if it still moved), and why it
// ended early, if it did, said in the banner.
bool TRadiometer::EndObservation() {
    if (!observation_) return false;
    const bool scanned = observedScan_ && observation_->Ended() && observation_->Message().empty();
    observedScan_ = false;
    observation_->RequestStop();
    observation_->Wait();
    std::string why = observation_->Message();
    if (why.empty() && pointingShown_) {
        std::lock_guard lock(pointingShown_->mutex);
        why = pointingShown_->writeError;
    }
    const QString path = QString::fromStdString(pointingRecorder_->Path());
    observation_.reset();
    pointingRecorder_.reset();
    ui_->RotatorState->setText(ui_->RotatorState->text() + "\n" +
                               (why.empty() ? tr("Done; the dish's readings are in %1.").arg(path)
                                            : tr("Ended early: %1").arg(QString::fromStdString(why))));
    if (!why.empty()) {
        ui_->Banner->setText(tr("The rotator: %1").arg(QString::fromStdString(why)));
        ui_->Banner->show();
    }
    // True only for a finished cross scan or map with neither an observation message nor a write
    // error.
    return scanned && why.empty();
}

// The gain steps offered beside the Gain field: the device's own once a run has met it.
void TRadiometer::ListGainSteps(const std::vector<double>& steps_dB, const QString& device) {
    QMenu* menu = ui_->GainSteps->menu();
    // The menu property names the device listed; the same device keeps the menu as it is.
    if (menu->property("steps").toString() == device) return;
    menu->setProperty("steps", device);
    menu->clear();
    // Automatic empties the Gain field, which its placeholder reads as automatic.
    menu->addAction(tr("automatic"), this, [this] { ui_->Gain->clear(); });
    for (const double step : steps_dB) {
        const QString text = QString::number(step, 'f', 1);
        menu->addAction(text + " dB", this, [this, text] { ui_->Gain->setText(text); });
    }
    ui_->GainSteps->setToolTip(
        tr("The gain steps of %1: %2").arg(device, QString::fromStdString(GainStepsText(steps_dB))));
}

// RA/Dec and l/b under a fixed dish's beam at this moment, at the Planner's site.
void TRadiometer::ShowDishSees() {
    // Reset first, so the Use button is enabled only by a position just computed.
    dishSees_.reset();
    const auto az = DecimalNumber(ui_->DishAz->text().toStdString());
    const auto el = DecimalNumber(ui_->DishEl->text().toStdString());
    QString text = tr("Give the dish's azimuth and an elevation from 0 to 90 deg.");
    // Both numbers must parse and the elevation lie from 0 to 90 degrees, else the hint stays and
    // nothing is offered.
    if (az && el && *el >= 0 && *el <= 90) {
        std::vector<TextProblem> ignored;
        const PlannerSettings planner = PlannerOf(link_.setup().tools, ignored);
        try {
            const double now = UtcNow_s();
            const pointing::SkySeen seen = pointing::SkyAt({*az, *el}, planner.site, now);
            dishSees_ = {seen.icrs.ra_deg, seen.icrs.dec_deg};
            text = tr("RA %1° Dec %2° (ICRS)\nl %3° b %4° (Galactic)\nat %5 UTC")
                       .arg(seen.icrs.ra_deg, 0, 'f', 2)
                       .arg(seen.icrs.dec_deg, 0, 'f', 2)
                       .arg(seen.galactic.l_deg, 0, 'f', 2)
                       .arg(seen.galactic.b_deg, 0, 'f', 2)
                       .arg(QString::fromStdString(FormatUtc(now, 0).substr(11, 8)));
        } catch (const Exception& e) {
            text = QString::fromStdString(e.Message());
        }
    }
    ui_->DishSees->setText(text);
    ui_->UseDishPointing->setEnabled(dishSees_.has_value());
}

// SoapySDR's devices attached now, each a choice that fills in the device's arguments.
void TRadiometer::ListDevices() {
    // Rebuilt each time the menu is about to show, so devices plugged in since are listed.
    QMenu* menu = ui_->FindDevices->menu();
    menu->clear();
    const std::vector<std::string> devices = SoapyDevices();
    if (devices.empty())
        menu->addAction(tr("No SoapySDR device is attached (is its module installed?)"))->setEnabled(false);
    for (const std::string& device : devices) {
        // "driver=rtlsdr, label=..., serial=..." as arguments: the keys that pick this one device.
        QStringList args;
        // Only the driver and serial keys are kept. Example: "driver=rtlsdr, label=Generic,
        // serial=1" fills the field with "driver=rtlsdr,serial=1".
        for (const QString& pair : QString::fromStdString(device).split(QStringLiteral(", ")))
            if (pair.startsWith(QStringLiteral("driver=")) || pair.startsWith(QStringLiteral("serial="))) args << pair;
        menu->addAction(QString::fromStdString(device), this, [this, args] { ui_->Device->setText(args.join(',')); });
    }
}

}  // namespace corvane
