// The main window's creation, the calculation cycle and the buttons' handlers.
#include "tmainform.h"

#include <QComboBox>
#include <QEvent>
#include <QPrinter>
#include <QPushButton>

#include "accessible_combo.h"
#include "error_boundary.h"
#include "long_texts.h"
#include "model/exceptions.h"
#include "result_edit.h"
#include "revision.h"
#include "sensitivity_charts.h"
#include "sky_picture.h"
#include "taboutbox.h"
#include "tdetectorform.h"
#include "tequationlist.h"
#include "ui_mainform.h"
#include "window_printing.h"

namespace corvane {
namespace {

// An input field holds one line: a pasted text keeps what comes before its first line break,
// without tabs or other control characters.
QString SingleLine(const QString& text) {
    // Characters are copied one at a time, and the copy stops at the first line break of any kind.
    // For example, a paste of "12.5\t\n3" becomes "12.5": the tab is dropped as a control
    // character and the loop ends at the line feed.
    QString line;
    for (const QChar c : text) {
        if (c == '\n' || c == '\r' || c == QChar::LineSeparator || c == QChar::ParagraphSeparator) break;
        // Format characters (category Cf), such as a zero-width space, are dropped along with
        // control characters, so a pasted number holds nothing invisible.
        if (c.category() != QChar::Other_Control && c.category() != QChar::Other_Format) line += c;
    }
    return line;
}

// The window's type: Liberation Sans, 11 pixels and 13 on the buttons; boldness comes from the
// layout. Given to the widgets directly: a style sheet would route every control of the window
// through Qt's style-sheet style, which cost a tenth of start-up.
constexpr int kFontPixels = 11;
// Both sizes are set in pixels rather than points, so the text keeps the same pixel height
// whatever the screen's resolution.
constexpr int kButtonFontPixels = 13;

// Only the family and the pixel size are set here. The other font attributes keep their defaults
// unless the layout overrides them.
QFont FormFont() {
    QFont font(QStringLiteral("Liberation Sans"));
    font.setPixelSize(kFontPixels);
    return font;
}

}  // namespace

// Hands each result of the calculation cycle to its widget as soon as it is ready, and when
// the cycle ends, by success or by error, marks what it did not reach as out of date.
class TMainForm::FieldWriter : public CalculationSink {
public:
    // One writer lives on AnalyzeClick's stack for one cycle only, holding a reference to the form
    // that outlives it.
    explicit FieldWriter(TMainForm& form) : form_(form) {}
    // This runs when AnalyzeClick's scope ends, whether the cycle returned or threw. A result
    // field that this cycle did not write but that still shows older text is greyed. A field that
    // is empty stays as it is.
    ~FieldWriter() override {
        for (const ResultFieldInfo& info : ResultFields()) {
            corvane::ResultEdit* edit = form_.ResultEdit(info.field);
            if (!written_[static_cast<std::size_t>(info.field)] && !edit->text().isEmpty()) edit->SetOutOfDate(true);
        }
        // swept_ is false when the cycle never reached ShowSweep, for example after an input
        // error. The earlier curves stay on screen, greyed.
        if (!swept_) form_.charts_->SetOutOfDate(true);
    }

    // The captions are converted once and used twice: as the row labels, and as the accessible
    // names of the two source result fields.
    void ShowCaptions(const CaptionPair& captions) override {
        const QString top = QString::fromStdString(captions.InputTop);
        const QString bottom = QString::fromStdString(captions.InputBot);
        form_.ui_->InputTop->setText(top);
        form_.ui_->InputBot->setText(bottom);
        // The result fields are known to screen readers by their labels.
        form_.ui_->InputSrcTop->setAccessibleName(top);
        form_.ui_->InputSrcBot->setAccessibleName(bottom);
    }
    void ShowField(ResultField field, const std::string& text) override {
        // Recording the field as written keeps the destructor from greying it when the cycle ends.
        form_.ResultEdit(field)->ShowResult(QString::fromStdString(text));
        written_[static_cast<std::size_t>(field)] = true;
    }
    // The button's label changes once the antenna figures of a cycle have been shown; it is not
    // changed back here.
    void AntennaFiguresShown() override { form_.ui_->Analyze->setText("Re-Calculate"); }
    void ShowNotice(const std::string& text) override {
        // The notice is kept even when no notice presenter is set, so LastNotices and the report
        // can still list it.
        form_.lastNotices_.push_back(text);
        if (form_.services_.notices) form_.services_.notices->ShowNotice(text);
    }
    void ShowSweep(const SweepGrid& grid) override {
        // The grid is plotted first and then kept whole, so a later sweep CSV export writes the
        // same figures the charts show.
        form_.charts_->PlotSweep(grid);
        form_.lastSweep_ = grid;
        swept_ = true;
    }

private:
    TMainForm& form_;
    // This array is indexed by the ResultField value and starts all false for each cycle.
    std::array<bool, kResultFieldCount> written_{};
    bool swept_ = false;
};

TMainForm::TMainForm(Services services, QWidget* parent)
    : QWidget(parent), ui_(std::make_unique<Ui::TMainForm>()), services_(std::move(services)) {
    // This call is made before setupUi, ahead of the layout's controls being created.
    InstallAccessibleComboBoxes();
    setFont(FormFont());  // before the controls are made, so that they are made with it
    ui_->setupUi(this);
    KeepLongTexts(*this);
    // Each button takes the form font it inherited and changes only its pixel size, so the weight
    // the layout gave it survives.
    for (QPushButton* button : findChildren<QPushButton*>()) {
        QFont font = button->font();
        font.setPixelSize(kButtonFontPixels);
        button->setFont(font);
    }
    // The charts object can only be made after setupUi, because it takes the chart views and
    // cursor labels that the layout creates.
    charts_ = std::make_unique<SensitivityCharts>(ui_->DeltaJyChart, ui_->DeltaJyCursor, ui_->RMSnoiseChart,
                                                  ui_->RMSnoiseCursor);
    // When the picture cannot be loaded, Image1 keeps whatever the layout gave it.
    if (const QImage sky = LoadSkyPicture(); !sky.isNull()) ui_->Image1->setPixmap(QPixmap::fromImage(sky));
    // The fields are looked up by object name. findChild gives null when no child of that type has
    // the name.
    for (const ResultFieldInfo& info : ResultFields())
        resultEdits_[static_cast<std::size_t>(info.field)] =
            findChild<corvane::ResultEdit*>(QString::fromUtf8(info.name));
    // findChild<QLineEdit*> gives null for the names of the two lists, because they are combo
    // boxes; hence the null checks below.
    for (const InputFieldInfo& info : InputFields())
        inputEdits_[static_cast<std::size_t>(info.field)] = findChild<QLineEdit*>(QString::fromUtf8(info.name));
    // Without the service, the separator stays '.', its default in the header.
    if (services_.readDecimalSeparator) decimalSeparator_ = services_.readDecimalSeparator();

    for (QLineEdit* edit : inputEdits_) {
        if (!edit) continue;
        // textEdited fires only for the user's own typing and pasting, not for setText. Text
        // filled in by ApplySetup therefore passes through unchanged, and the setText below does
        // not call this lambda again.
        connect(edit, &QLineEdit::textEdited, this, [edit](const QString& text) {
            const QString line = SingleLine(text);
            // setText would move the cursor and reset the field's undo history, so it is called
            // only when something was removed.
            if (line == text) return;
            // The cursor is clamped to the shortened text. Pasting "1.5\n2" with the cursor at 5
            // leaves "1.5" with the cursor at 3.
            const int cursor = std::min(edit->cursorPosition(), static_cast<int>(line.size()));
            edit->setText(line);
            edit->setCursorPosition(cursor);
        });
        // textChanged fires for both edits and setText, so ApplySetup also emits SetupEdited. The
        // main window relies on this to refresh its caption and its open tools.
        connect(edit, &QLineEdit::textChanged, this, &TMainForm::SetupEdited);
    }
    connect(ui_->AntennaCombo, &QComboBox::currentIndexChanged, this, &TMainForm::SetupEdited);
    connect(ui_->SourceCombo, &QComboBox::currentIndexChanged, this, &TMainForm::SetupEdited);
    // The units beside the antenna value and the source level follow the lists at once.
    connect(ui_->AntennaCombo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        ui_->AntennaUnit->setText(QString::fromUtf8(AntennaUnit(AntennaModeFromText(text.toStdString()))));
    });
    connect(ui_->SourceCombo, &QComboBox::currentTextChanged, this, [this](const QString& text) {
        ui_->SourceUnit->setText(QString::fromUtf8(SourceUnit(SourceModeFromText(text.toStdString()))));
    });
    // Each handler runs through Guarded, so exceptions are passed to RunGuarded with the error
    // presenter. This includes the errors that AnalyzeClick rethrows after noting them.
    connect(ui_->Analyze, &QPushButton::clicked, this, [this] { Guarded([this] { AnalyzeClick(); }); });
    connect(ui_->PrintBtn, &QPushButton::clicked, this, [this] { Guarded([this] { PrintBtnClick(); }); });
    connect(ui_->BitBtn1, &QPushButton::clicked, this, [this] { Guarded([this] { AboutButtonClick(); }); });
    connect(ui_->RFdetectorHelpBtn, &QPushButton::clicked, this,
            [this] { Guarded([this] { RFdetectorHelpBtnClick(); }); });
    connect(ui_->EquationBtn, &QPushButton::clicked, this, [this] { Guarded([this] { EquationBtnClick(); }); });
    // FormCreate comes after the connections. Filling the empty lists makes their current text
    // change, which sets AntennaUnit and SourceUnit through the lambdas above.
    FormCreate();
}

TMainForm::~TMainForm() = default;

void TMainForm::FormCreate() {
    // The title is set on the form; the main window builds its own caption from it.
    setWindowTitle(QStringLiteral("Amateur Radio Astronomy -- Corvane        ") + QString::fromUtf8(kRevisionText));

    for (std::string_view item : kAntennaItems) ui_->AntennaCombo->addItem(QString::fromUtf8(item));
    for (std::string_view item : kSourceItems) ui_->SourceCombo->addItem(QString::fromUtf8(item));
    // The first calculation uses what the lists show: a dish and a flux density.
    ui_->AntennaCombo->setCurrentIndex(0);
    ui_->SourceCombo->setCurrentIndex(0);

    // Each pair is a control and its tooltip text. The tooltips are set first, so the loop below
    // can append to them.
    const std::pair<QWidget*, const char*> hints[] = {
        {ui_->OprFreq, "Center operating freqeuncy of reciever"},
        {ui_->AntennaCombo, "Choose either dish or generic antenna"},
        {ui_->AntennaInput, "Diameter of parabolic dish or 3dB beamwidth of generic antenna"},
        {ui_->NoiseFigure, "System Noise figure of entire system"},
        {ui_->Efficiency, "Antenna and feed efficiency"},
        {ui_->SensitivityConstant, "From Orlen"},
        {ui_->WaveLength, "WaveLength in air at operating freqeuncy"},
        {ui_->AntennaAperature, "Equivalent antenna area for size and efficiency"},
        {ui_->DishGain, "Antenna Gain including efficiency"},
        {ui_->BeamWidth, "3 dB beam width of antenna"},
        {ui_->SystemTemp, "Temperature from system noise figure"},
        {ui_->GoverT, "Capability metric of antenna gain over Tsys"},
        {ui_->SourceCombo, "Choose type of rxternal antenna source, or the detector output voltage"},
        {ui_->RFGainEdit, "Net system RF gain"},
        {ui_->IntTimeEdit, "Detector RF integration time"},
        {ui_->NumRecordsEdit, "Number or measurement records averaged"},
        {ui_->DetectSlopeEdit, "Slope of RF Detector"},
        {ui_->DetIntercept, "RF detector o dBm intercept point"},
        {ui_->DetectBW, "RF bandwidth at detector "},
    };
    for (const auto& [control, hint] : hints) control->setToolTip(QString::fromUtf8(hint));
    // Gain and G/T take a fixed 50 % aperture efficiency; the effective area and the System
    // Budget take the typed one. Said where the figures appear, so two G/T values never puzzle.
    const QString fixed =
        tr("Computed with a fixed 50 % aperture efficiency, whatever the Efficiency field says; "
           "the System Budget's G/T uses the typed efficiency.");
    // The fixed-efficiency note is appended after a line break to the hints set just above.
    // Reversing the two loops would lose it.
    for (QWidget* control : {static_cast<QWidget*>(ui_->DishGain), static_cast<QWidget*>(ui_->GoverT)})
        control->setToolTip(control->toolTip() + '\n' + fixed);
    ui_->AntennaAperature->setToolTip(ui_->AntennaAperature->toolTip() + '\n' +
                                      tr("Uses the typed efficiency, as the System Budget does."));
}

namespace {

// The window is made on the first call with the owner as its Qt parent, and is kept by the
// unique_ptr. Later calls return the same object.
template <typename Window>
Window& MadeOnce(std::unique_ptr<Window>& window, QWidget* owner) {
    if (!window) window = std::make_unique<Window>(owner);
    return *window;
}

}  // namespace

TAboutBox& TMainForm::AboutBox() { return MadeOnce(aboutBox_, this); }
TDetectorForm& TMainForm::DetectorForm() { return MadeOnce(detectorForm_, this); }
TEquationList& TMainForm::EquationList() { return MadeOnce(equationList_, this); }

void TMainForm::AnalyzeClick() {
    // lastRead follows the reader, so after a conversion error it names the last field the cycle
    // asked for. It starts at OprFreq.
    InputField lastRead = InputField::OprFreq;
    const auto read = [&](InputField field) {
        lastRead = field;
        return InputText(field).toStdString();
    };
    lastNotices_.clear();
    // The inputs are recorded before the run, so a failed cycle still counts as the last
    // calculation. ResultsOutOfDate then reports the failure rather than changed inputs.
    lastCalculated_ = CurrentSetup();
    lastFailure_.clear();
    // The writer is declared outside the try, so its destructor runs after the catch blocks have
    // set lastFailure_. It still runs while the rethrown exception leaves the method.
    FieldWriter writer(*this);
    try {
        RunCalculationCycle(InputReader{read, {}, decimalSeparator_}, writer);
    } catch (const EConvertError& e) {
        lastFailure_ = e.Message();
        // The field whose text is not a number, ready to be typed over once the box is closed.
        if (QLineEdit* edit = inputEdits_[static_cast<std::size_t>(lastRead)]) {
            edit->setFocus();
            edit->selectAll();
        }
        // The exception is rethrown so that Guarded's error presenter still shows the message.
        throw;
    } catch (const Exception& e) {
        lastFailure_ = e.Message();
        throw;
    }
}

std::string TMainForm::ResultsOutOfDate() const {
    // The checks go in order: no calculation yet, then a failed one, then inputs changed since.
    if (!lastCalculated_) return "there are no results yet: press Calculate first";
    if (!lastFailure_.empty()) {
        std::string failure = lastFailure_;
        while (!failure.empty() && failure.back() == '.') failure.pop_back();
        return "the last calculation stopped: " + failure;
    }
    // Only the input texts and list items enter this comparison, because CurrentSetup here fills
    // nothing else.
    if (CurrentSetup() != *lastCalculated_) return "the inputs were changed after the last calculation";
    return {};
}

Setup TMainForm::CurrentSetup() const {
    Setup setup;
    // The two lists are included too, through InputText's switch.
    for (const InputFieldInfo& info : InputFields()) setup.Text(info.field) = InputText(info.field).toStdString();
    return setup;
}

void TMainForm::ApplySetup(const Setup& setup) {
    const auto pick = [](QComboBox* list, const std::string& item) {
        // findText gives -1 when the item is not in the list, and setCurrentIndex(-1) leaves the
        // list with no selection and an empty current text.
        list->setCurrentIndex(list->findText(QString::fromStdString(item), Qt::MatchExactly | Qt::MatchCaseSensitive));
    };
    pick(ui_->AntennaCombo, setup.Text(InputField::AntennaCombo));
    pick(ui_->SourceCombo, setup.Text(InputField::SourceCombo));
    // This loop also visits the list fields, but their entries in inputEdits_ are null and are
    // skipped.
    for (const InputFieldInfo& info : InputFields())
        if (QLineEdit* edit = inputEdits_[static_cast<std::size_t>(info.field)])
            edit->setText(QString::fromStdString(setup.Text(info.field)));
}

ShownResults TMainForm::Shown() const {
    ShownResults shown;
    for (const ResultFieldInfo& info : ResultFields()) {
        // Each field's text and its greyed state are stored by the same index, so the two arrays
        // line up.
        shown.texts[static_cast<std::size_t>(info.field)] = ResultEdit(info.field)->text().toStdString();
        shown.outOfDate[static_cast<std::size_t>(info.field)] = ResultEdit(info.field)->IsOutOfDate();
    }
    shown.captions = {ui_->InputTop->text().toStdString(), ui_->InputBot->text().toStdString()};
    return shown;
}

QString TMainForm::InputText(InputField field) const {
    switch (field) {
        case InputField::AntennaCombo: return ui_->AntennaCombo->currentText();
        case InputField::SourceCombo: return ui_->SourceCombo->currentText();
        // Every field other than the two lists is expected to have a line edit here. This branch
        // does not check for null.
        default: return inputEdits_[static_cast<std::size_t>(field)]->text();
    }
}

corvane::ResultEdit* TMainForm::ResultEdit(ResultField field) const {
    return resultEdits_[static_cast<std::size_t>(field)];
}

void TMainForm::AboutButtonClick() { AboutBox().exec(); }
void TMainForm::RFdetectorHelpBtnClick() { DetectorForm().exec(); }
void TMainForm::EquationBtnClick() { EquationList().exec(); }

void TMainForm::PrintBtnClick() {
    // Without a printing service, the button does nothing.
    if (!services_.printing) return;
    // The printer is made once and then reused, so later prints start from the settings confirmed
    // last time.
    if (!printer_) {
        const std::string name = services_.printing->DefaultPrinterName();
        // The EPrinter goes to Guarded's error presenter, and no printer is kept, so the next
        // click asks again.
        if (name.empty()) throw EPrinter("There is no default printer currently selected");
        printer_ = std::make_unique<QPrinter>(QPrinter::HighResolution);
        printer_->setPrinterName(QString::fromStdString(name));
        printer_->setCollateCopies(false);
    }
    if (!services_.printing->ConfirmPrint(*printer_, this)) return;
    // grab() renders the whole form as it is now and prints that picture.
    PrintPicture(*printer_, grab());
}

void TMainForm::Guarded(const std::function<void()>& handler) { RunGuarded(services_.errors, handler); }

void TMainForm::changeEvent(QEvent* event) {
    // A locale change re-reads the separator used for the next calculation. The event is always
    // passed on to QWidget.
    if (event->type() == QEvent::LocaleChange && services_.readDecimalSeparator)
        decimalSeparator_ = services_.readDecimalSeparator();
    QWidget::changeEvent(event);
}

}  // namespace corvane
