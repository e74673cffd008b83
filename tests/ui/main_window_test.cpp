// The main window: its initial state, the calculation cycle and what each failure leaves behind.
#include <QAbstractItemView>
#include <QAccessible>
#include <QClipboard>
#include <QComboBox>
#include <QEvent>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QtTest>
#include <map>

#include "recorders.h"
#include "result_edit.h"
#include "sensitivity_charts.h"
#include "tmainform.h"
#include "ui_mainform.h"

using namespace corvane;
using namespace corvane::testing;

namespace {

// Every text a calculation may change: result fields, the two captions and the button.
using Snapshot = std::map<QString, QString>;

}  // namespace

// Each slot gets a fresh TMainForm from init() with its recorders and separator reset. The form
// reads the separator through a lambda on this object, so a slot can change it later and tell the
// form with a locale change event.
class MainWindowTest : public QObject {
    Q_OBJECT

private:
    RecordingErrors errors;
    RecordingNotices notices;
    // Read by the form through the lambda each time it asks, not copied at construction.
    char separator = '.';
    std::unique_ptr<TMainForm> form;

    Ui::TMainForm& ui() { return form->Form(); }

    // Looks a line edit up by object name; the names used must match the form's.
    QLineEdit* Edit(const QString& name) { return form->findChild<QLineEdit*>(name); }

    // Clicking Analyze runs one calculation cycle.
    void Press() { ui().Analyze->click(); }

    // 16 result fields, the two captions and the button text: 19 entries, keyed by name.
    Snapshot Texts() {
        Snapshot s;
        for (const char* name : {"WaveLength", "AntennaAperature", "DishGain", "BeamWidth", "SystemTemp", "GoverT",
                                 "AntTemp", "InputSrcTop", "InputSrcBot", "DetInputEdit", "DetectorVoltage",
                                 "DetectorVoltageWO", "DeltaFluxV", "RXfloordBm", "RXfloorK", "DeltaTedit"})
            s[name] = Edit(name)->text();
        s["InputTop"] = ui().InputTop->text();
        s["InputBot"] = ui().InputBot->text();
        s["Analyze"] = ui().Analyze->text();
        return s;
    }

    // The names whose texts differ between two snapshots.
    static QStringList Changed(const Snapshot& before, const Snapshot& after) {
        QStringList names;
        for (const auto& [name, text] : before)
            if (after.at(name) != text) names << name;
        return names;
    }

    // The points of the first series in the Delta Jy chart, for telling whether a press redrew it.
    QList<QPointF> FirstCurve() { return form->Charts().DeltaJySeries(0)->points(); }

private slots:
    void init() {
        errors.shown.clear();
        notices.shown.clear();
        separator = '.';
        // The lambda captures this, so the form always sees the current separator.
        form = std::make_unique<TMainForm>(TMainForm::Services{&errors, &notices, [this] { return separator; }});
    }

    void initialTextsListsAndHints() {
        QCOMPARE(form->windowTitle(), QStringLiteral("Amateur Radio Astronomy -- Corvane        rev 2.2  "
                                                     "corvane.author@example.org 23 MAR 06"));
        const std::map<QString, QString> inputs{{"OprFreq", "1420"},
                                                {"AntennaInput", "4.6"},
                                                {"NoiseFigure", ".5"},
                                                {"Efficiency", "50"},
                                                {"SensitivityConstant", "1.000"},
                                                {"SourceLevelEdit", "10"},
                                                {"RFGainEdit", "85"},
                                                {"IntTimeEdit", "1"},
                                                {"NumRecordsEdit", "1"},
                                                {"DetectSlopeEdit", "0.024788"},
                                                {"DetIntercept", "1.20921"},
                                                {"DetectBW", "60"}};
        for (const auto& [name, text] : inputs) QCOMPARE(Edit(name)->text(), text);
        // Before any press every result field is empty and the captions and button show their
        // initial texts.
        for (const auto& [name, text] : Texts()) {
            if (name == "InputTop")
                QCOMPARE(text, QStringLiteral("Source Temperature (K)"));
            else if (name == "InputBot")
                QCOMPARE(text, QStringLiteral("source Power (dBm)"));
            else if (name == "Analyze")
                QCOMPARE(text, QStringLiteral("Calculate"));
            else
                QVERIFY2(text.isEmpty(), qPrintable(name));
        }
        // The lists start on a dish and a flux density, so the first calculation uses what they show.
        QCOMPARE(ui().AntennaCombo->currentText(), QStringLiteral("Dish Dia. (m)"));
        QCOMPARE(ui().SourceCombo->currentText(), QStringLiteral(" Flux (Jy)"));
        QStringList antenna, source;
        for (int i = 0; i < ui().AntennaCombo->count(); ++i) antenna << ui().AntennaCombo->itemText(i);
        for (int i = 0; i < ui().SourceCombo->count(); ++i) source << ui().SourceCombo->itemText(i);
        QCOMPARE(antenna, (QStringList{"Dish Dia. (m)", "3dB Beam (deg)"}));
        QCOMPARE(source, (QStringList{" Flux (Jy)", " Delta Temp. (K)", " Feed Power (dBm)", " Detector Output (V)"}));
        QVERIFY(!ui().AntennaCombo->isEditable());
        QCOMPARE(ui().DetectBW->toolTip(), QStringLiteral("RF bandwidth at detector "));
        QCOMPARE(ui().SourceCombo->toolTip(),
                 QStringLiteral("Choose type of rxternal antenna source, or the detector output voltage"));
        QCOMPARE(ui().Analyze->toolTip(), QStringLiteral("Estimate Performance"));
        QCOMPARE(ui().BitBtn1->text(), QStringLiteral("About "));
        // Exactly 20 widgets carry a tooltip; any added or removed hint changes the count.
        int hinted = 0;
        for (QWidget* w : form->findChildren<QWidget*>()) hinted += w->toolTip().isEmpty() ? 0 : 1;
        QCOMPARE(hinted, 20);
        QVERIFY(!ui().Analyze->isDefault() && !ui().Analyze->autoDefault());
    }

    void accessibleNamesFollowTheLabels() {
        QCOMPARE(ui().OprFreq->accessibleName(), QStringLiteral("Frequency (MHz)"));
        QCOMPARE(ui().AntennaAperature->accessibleName(), QStringLiteral("Effective  Area (m^2)"));
        QCOMPARE(ui().DeltaTedit->accessibleName(), QStringLiteral("Disernable Temperature Change (mK)"));
        QCOMPARE(ui().AntennaCombo->accessibleName(), QStringLiteral("Antenna"));
        QCOMPARE(ui().InputSrcTop->accessibleName(), QStringLiteral("Source Temperature (K)"));
        // After a flux calculation the top caption changes, and the field's accessible name
        // follows it.
        ui().SourceCombo->setCurrentIndex(0);
        Press();
        QCOMPARE(ui().InputSrcTop->accessibleName(), QStringLiteral("Added Temp. from Source (mK)"));
        // Every label with a field names that field.
        for (QLabel* label : form->findChildren<QLabel*>())
            if (label->buddy()) QCOMPARE(label->buddy()->accessibleName(), label->text());
    }

    void firstPressUsesWhatTheWindowShows() {
        Press();
        QVERIFY(errors.shown.empty());
        Snapshot s = Texts();
        QCOMPARE(QStringList({s["WaveLength"], s["AntennaAperature"], s["DishGain"], s["BeamWidth"], s["SystemTemp"],
                              s["GoverT"]}),
                 QStringList({"0.21", "8.31", "33.69", "3.10", "35.39", "66.11"}));
        QCOMPARE(QStringList({s["AntTemp"], s["InputSrcTop"], s["InputSrcBot"], s["DeltaFluxV"]}),
                 QStringList({"0.0301", "30.1069", "-136.03", " 0.09155542"}));
        QCOMPARE(s["Analyze"], QStringLiteral("Re-Calculate"));
        // Seven points in the first Delta Jy curve after one press with the defaults.
        QCOMPARE(FirstCurve().size(), 7);
    }

    void unitsFollowTheLists() {
        QCOMPARE(ui().AntennaUnit->text(), QStringLiteral("m"));
        QCOMPARE(ui().SourceUnit->text(), QStringLiteral("Jy"));
        ui().AntennaCombo->setCurrentIndex(1);
        ui().SourceCombo->setCurrentIndex(3);
        QCOMPARE(ui().AntennaUnit->text(), QStringLiteral("deg"));
        QCOMPARE(ui().SourceUnit->text(), QStringLiteral("V"));
        // Switching list items changes only the unit labels, not the typed level.
        QCOMPARE(ui().SourceLevelEdit->text(), QStringLiteral("10"));  // the text itself stays
    }

    void clippedResultShowsItsStartAndItsWholeText() {
        // Level 10 in feed power mode means 10 dBm, which gives a result too long for its field.
        ui().SourceCombo->setCurrentIndex(2);  // 10 dBm at the feed: a very large flux density
        Press();
        ResultEdit* top = form->ResultEdit(ResultField::InputSrcTop);
        QVERIFY(top->IsClipped());
        // A clipped result scrolls back to its start; its full text is in the tooltip and the
        // accessible description.
        QCOMPARE(top->cursorPosition(), 0);
        QVERIFY(top->toolTip().contains(top->text()));
        QCOMPARE(top->accessibleDescription(), QStringLiteral("Full value: ") + top->text());
        ResultEdit* wave = form->ResultEdit(ResultField::WaveLength);
        QVERIFY(!wave->IsClipped());
        QCOMPARE(wave->toolTip(), QStringLiteral("WaveLength in air at operating freqeuncy"));  // the hint alone
    }

    void resultsTheLastCalculationDidNotReachAreOutOfDate() {
        Press();
        ui().NoiseFigure->setText("0");
        // Noise figure 0 makes the cycle stop at G/T: System Temp is fresh, while G/T and what
        // follows keep old texts marked out of date by strikeout and description.
        Press();  // stops at G/T
        QVERIFY(!form->ResultEdit(ResultField::SystemTemp)->IsOutOfDate());
        for (ResultField f : {ResultField::GoverT, ResultField::AntTemp, ResultField::DeltaTedit}) {
            QVERIFY(form->ResultEdit(f)->IsOutOfDate());
            QVERIFY(form->ResultEdit(f)->accessibleDescription().startsWith("Out of date"));
            QVERIFY(form->ResultEdit(f)->font().strikeOut());
        }
        QVERIFY(form->Charts().IsOutOfDate());
        QVERIFY(form->Charts().Note(form->Charts().DeltaJy()).startsWith("Out of date"));

        ui().NoiseFigure->setText(".5");
        // A full calculation clears every out-of-date mark and the charts' note.
        Press();
        for (const ResultFieldInfo& info : ResultFields()) QVERIFY(!form->ResultEdit(info.field)->IsOutOfDate());
        QVERIFY(!form->Charts().IsOutOfDate());
        QVERIFY(form->Charts().Note(form->Charts().RMSnoise()).isEmpty());
    }

    void conversionErrorSelectsTheFailingField() {
        // The window must be active for focus to move to the failing field.
        form->show();
        QVERIFY(QTest::qWaitForWindowActive(form.get()));
        // The letter O in place of zero; the failing field gets focus with its whole text
        // selected.
        ui().DetectBW->setText("6O");
        Press();
        QCOMPARE(errors.shown, std::vector<std::string>{"'6O' is not a valid floating point value"});
        QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ui().DetectBW));
        QCOMPARE(ui().DetectBW->selectedText(), QStringLiteral("6O"));
    }

    void chartsWithNothingToDrawAreEmptyAndSaySo() {
        // A press with a huge constant, then one with a negative constant: both charts end with
        // empty series and a "Nothing to draw" note.
        ui().SensitivityConstant->setText("1e300");
        Press();
        ui().SensitivityConstant->setText("-1");
        Press();
        for (QChart* chart : {form->Charts().DeltaJy(), form->Charts().RMSnoise()}) {
            for (QAbstractSeries* series : chart->series()) QVERIFY(static_cast<QLineSeries*>(series)->count() == 0);
            QVERIFY(form->Charts().Note(chart).startsWith("Nothing to draw"));
        }
        // The left axis goes back to 1000 rather than keeping the range of old values.
        QCOMPARE(form->Charts().RMSnoiseLeftAxis()->max(), 1000.0);  // not the range of the old values
    }

    void pasteKeepsTheFirstLineOnly() {
        QApplication::clipboard()->setText(QStringLiteral("1420\n1421\n"));
        ui().OprFreq->clear();
        ui().OprFreq->paste();
        QCOMPARE(ui().OprFreq->text(), QStringLiteral("1420"));
        // A leading tab and a trailing BEL control character are dropped on paste.
        QApplication::clipboard()->setText(QStringLiteral("\t4.6\u0007"));
        ui().AntennaInput->clear();
        ui().AntennaInput->paste();
        QCOMPARE(ui().AntennaInput->text(), QStringLiteral("4.6"));
    }

    void listsKeepTheirNamesForScreenReaders() {
        ui().SourceCombo->setCurrentIndex(3);
        for (QComboBox* list : {ui().AntennaCombo, ui().SourceCombo}) {
            // The accessible interface reports a combo box named as the list, valued as its
            // current text, whose first child is the list's view.
            QAccessibleInterface* a = QAccessible::queryAccessibleInterface(list);
            QCOMPARE(a->role(), QAccessible::ComboBox);
            QCOMPARE(a->text(QAccessible::Name), list->accessibleName());
            QCOMPARE(a->text(QAccessible::Value), list->currentText());
            QCOMPARE(a->child(0)->object(), list->view());
        }
        QCOMPARE(ui().SourceCombo->accessibleName(), QStringLiteral("Source"));
    }

    void dishWithDefaultsAndEveryMode_data() {
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("level");
        QTest::addColumn<QStringList>("sourceFields");
        QTest::addColumn<QString>("detectorVoltage");
        QTest::newRow("Flux") << 0 << "10" << QStringList{"0.0301", "30.1069", "-136.03"} << "0.7053252887";
        // Antenna results are the same in every row; only the source-dependent fields and the
        // detector voltage differ.
        QTest::newRow("DeltaTemp") << 1 << "0.1" << QStringList{"0.1000", "33.2149", "-130.8197"} << "0.7055375344";
        QTest::newRow("FeedPower") << 2 << "-130" << QStringList{"0.1208", "40.1147", "120.7729"} << "0.7056005354";
        QTest::newRow("DetectorOutput") << 3 << "0.71" << QStringList{"1.6019", "532.0582", "-118.7734"}
                                        << "0.7100000000";
    }

    void dishWithDefaultsAndEveryMode() {
        QFETCH(int, source);
        QFETCH(QString, level);
        QFETCH(QStringList, sourceFields);
        QFETCH(QString, detectorVoltage);
        ui().AntennaCombo->setCurrentIndex(0);
        ui().SourceCombo->setCurrentIndex(source);
        ui().SourceLevelEdit->setText(level);
        Press();
        QVERIFY(errors.shown.empty());
        Snapshot s = Texts();
        QCOMPARE(QStringList({s["WaveLength"], s["AntennaAperature"], s["DishGain"], s["BeamWidth"], s["SystemTemp"],
                              s["GoverT"]}),
                 QStringList({"0.21", "8.31", "33.69", "3.10", "35.39", "66.11"}));
        QCOMPARE(QStringList({s["AntTemp"], s["InputSrcTop"], s["InputSrcBot"]}), sourceFields);
        QCOMPARE(s["DetectorVoltage"], detectorVoltage);
        QCOMPARE(s["DetectorVoltageWO"], QStringLiteral("0.7052337333"));
        QCOMPARE(s["RXfloordBm"], QStringLiteral("-105.33"));
        QCOMPARE(s["RXfloorK"], QStringLiteral("35.3854"));
        QCOMPARE(s["DeltaTedit"], QStringLiteral("4.5682"));
    }

    // Each row: a first calculation (Flux, defaults), then a change and a second press.
    void failureLeavesTheStatedState_data() {
        // A row names the field changed, its new text, the list item to switch to (-1 for none),
        // the one expected error and the names of the snapshot texts that may differ afterwards.
        QTest::addColumn<QString>("field");
        QTest::addColumn<QString>("text");
        QTest::addColumn<int>("source");  // -1 leaves the list as it is
        QTest::addColumn<QString>("message");
        QTest::addColumn<QStringList>("changed");
        QTest::addColumn<bool>("chartsChange");
        const QStringList antenna{"WaveLength", "AntennaAperature", "DishGain", "BeamWidth", "SystemTemp"};
        QTest::newRow("frequency") << "OprFreq"
                                   << "" << -1 << "'' is not a valid floating point value" << QStringList{} << false;
        // "4,6" does not convert while the separator is '.'; switching to the beam item changes no
        // snapshot text.
        QTest::newRow("antenna value") << "AntennaInput"
                                       << "4,6" << 1 << "'4,6' is not a valid floating point value" << QStringList{}
                                       << false;
        QTest::newRow("noise figure") << "NoiseFigure"
                                      << "abc" << 1 << "'abc' is not a valid floating point value"
                                      << QStringList{"InputTop"} << false;
        QTest::newRow("last field") << "NumRecordsEdit"
                                    << " 1 000" << 2 << "' 1 000' is not a valid floating point value"
                                    << QStringList{"InputTop", "InputBot"} << false;
        QTest::newRow("zero frequency") << "OprFreq"
                                        << "0" << 1 << "Floating point division by zero" << QStringList{"InputTop"}
                                        << false;
        QTest::newRow("G/T") << "NoiseFigure"
                             << "0" << -1 << "Floating point division by zero" << QStringList{"SystemTemp"} << false;
        QTest::newRow("flux of zero") << "SourceLevelEdit"
                                      << "0" << -1 << "Floating point division by zero" << QStringList{} << false;
        QTest::newRow("no integration time")
            << "IntTimeEdit"
            << "0" << 1 << "Floating point division by zero"
            << QStringList{"AntTemp",         "InputSrcTop", "InputSrcBot", "DetInputEdit",
                           "DetectorVoltage", "DeltaFluxV",  "InputTop"}
            << false;
        QTest::newRow("sweep overflow") << "SensitivityConstant"
                                        << "1e306" << -1 << "Floating point overflow" << QStringList{"DeltaTedit"}
                                        << false;
        QTest::newRow("beyond double range") << "DetectBW"
                                             << "1e400" << -1 << "Floating point overflow" << QStringList{} << false;
    }

    void failureLeavesTheStatedState() {
        QFETCH(QString, field);
        QFETCH(QString, text);
        QFETCH(int, source);
        QFETCH(QString, message);
        QFETCH(QStringList, changed);
        ui().AntennaCombo->setCurrentIndex(0);
        ui().SourceCombo->setCurrentIndex(0);
        Press();
        QVERIFY(errors.shown.empty());
        const Snapshot before = Texts();
        const QList<QPointF> curve = FirstCurve();

        // The list is switched before the text, so a caption change from the list shows in the
        // changed names.
        if (source >= 0) ui().SourceCombo->setCurrentIndex(source);
        Edit(field)->setText(text);
        Press();
        QCOMPARE(errors.shown, std::vector<std::string>{message.toStdString()});
        // Both lists are sorted, so the order in which names were recorded does not matter.
        QStringList got = Changed(before, Texts());
        QStringList want = changed;
        got.sort();
        want.sort();
        QCOMPARE(got, want);
        // A failed press leaves the first curve as the earlier good press drew it.
        QCOMPARE(FirstCurve(), curve);
    }

    void failureOnTheFirstCalculationKeepsTheButton() {
        ui().AntennaCombo->setCurrentIndex(0);
        ui().NoiseFigure->setText("0");
        Press();
        QCOMPARE(errors.shown, std::vector<std::string>{"Floating point division by zero"});
        // On a first press that stops at G/T, fields before it show their values and G/T stays
        // empty; the button keeps "Calculate" and no curve is drawn.
        QCOMPARE(ui().SystemTemp->text(), QStringLiteral("0.00"));
        QCOMPARE(ui().WaveLength->text(), QStringLiteral("0.21"));
        QVERIFY(ui().GoverT->text().isEmpty());
        QCOMPARE(ui().Analyze->text(), QStringLiteral("Calculate"));
        QVERIFY(FirstCurve().isEmpty());
    }

    void fluxWithEmptyNoiseFigureSwitchesCaptionsOnly() {
        ui().SourceCombo->setCurrentIndex(0);
        ui().NoiseFigure->clear();
        Press();
        QCOMPARE(errors.shown, std::vector<std::string>{"'' is not a valid floating point value"});
        // The captions follow the flux item even though the cycle stops at the empty noise figure
        // before any result.
        QCOMPARE(ui().InputTop->text(), QStringLiteral("Added Temp. from Source (mK)"));
        QCOMPARE(ui().InputBot->text(), QStringLiteral("Source Power at LNA (dBm)"));
        QVERIFY(ui().WaveLength->text().isEmpty());
        QCOMPARE(ui().Analyze->text(), QStringLiteral("Calculate"));
    }

    void noticesGoThroughThePresenterAndTheCycleGoesOn() {
        ui().SourceCombo->setCurrentIndex(1);
        // Delta temperature 0 raises a log10 notice; the cycle goes on with "  -INF" and a zero
        // delta.
        ui().SourceLevelEdit->setText("0");
        Press();
        QCOMPARE(notices.shown, std::vector<std::string>{"log10: SING error"});
        QVERIFY(errors.shown.empty());
        QCOMPARE(ui().InputSrcBot->text(), QStringLiteral("  -INF"));
        QCOMPARE(ui().DeltaFluxV->text(), QStringLiteral(" 0.00000000"));
    }

    void resultFieldsAreTypedIntoAndOverwritten() {
        ui().WaveLength->setText("typed");
        ui().AntennaCombo->setCurrentIndex(1);
        ui().SourceCombo->setCurrentIndex(2);
        ui().OprFreq->setText("10");
        // Results are overwritten only by a press; typing or changing lists does nothing before
        // it.
        QCOMPARE(ui().WaveLength->text(), QStringLiteral("typed"));  // nothing happens before the press
        QCOMPARE(ui().InputTop->text(), QStringLiteral("Source Temperature (K)"));
        Press();
        // 10 MHz gives a wavelength of about 300 / 10 = 30 m, shown as "30.00"; 1420 MHz gives
        // 0.21.
        QCOMPARE(ui().WaveLength->text(), QStringLiteral("30.00"));
    }

    void commaSeparator() {
        separator = ',';
        // The locale change event makes the form read the separator again through its lambda.
        QEvent change(QEvent::LocaleChange);
        QCoreApplication::sendEvent(form.get(), &change);
        QCOMPARE(form->DecimalSeparator(), ',');
        ui().AntennaCombo->setCurrentIndex(0);
        ui().AntennaInput->setText("4,6");
        Press();  // ".5" no longer converts
        QCOMPARE(errors.shown, std::vector<std::string>{"'.5' is not a valid floating point value"});
        errors.shown.clear();
        ui().NoiseFigure->setText("0,5");
        // "1.000" would no longer convert, so the constant is retyped without a separator.
        ui().SensitivityConstant->setText("1");
        ui().DetectSlopeEdit->setText("0,024788");
        ui().DetIntercept->setText("1,20921");
        Press();
        QVERIFY(errors.shown.empty());
        // Results keep the point whatever the input separator.
        QCOMPARE(ui().SystemTemp->text(), QStringLiteral("35.39"));  // results keep the point
        QCOMPARE(ui().DetectorVoltageWO->text(), QStringLiteral("0.7052337333"));
    }

    void setupFillsAndReadsEveryInputAsTyped() {
        QCOMPARE(form->CurrentSetup(), Setup::Initial());
        Setup setup = Setup::Initial();
        setup.Text(InputField::AntennaCombo) = "3dB Beam (deg)";
        setup.Text(InputField::SourceCombo) = " Feed Power (dBm)";
        setup.Text(InputField::OprFreq) = " 1420.405751768 ";
        // ApplySetup puts texts in as typed, even ones that are not numbers, and CurrentSetup
        // reads them back unchanged.
        setup.Text(InputField::NoiseFigure) = "not a number";
        setup.Text(InputField::DetectBW) = "";
        form->ApplySetup(setup);
        QCOMPARE(form->CurrentSetup(), setup);
        QCOMPARE(ui().OprFreq->text(), QStringLiteral(" 1420.405751768 "));

        // A list text that is not an item leaves the list with no selection, index -1.
        setup.Text(InputField::SourceCombo) = "Flux";  // not an item: the list shows no selection
        form->ApplySetup(setup);
        QCOMPARE(ui().SourceCombo->currentIndex(), -1);
    }

    // The window shows exactly what the calculation cycle hands out, field for field.
    void windowShowsTheCycleTranscript_data() {
        // Three source modes; the zero bandwidth row also sets the bandwidth to 0.
        QTest::addColumn<int>("source");
        QTest::addColumn<QString>("level");
        QTest::newRow("flux") << 0 << "10";
        QTest::newRow("detector output") << 3 << "0.71";
        QTest::newRow("zero bandwidth") << 1 << "0.1";
    }
    void windowShowsTheCycleTranscript() {
        QFETCH(int, source);
        QFETCH(QString, level);
        Setup setup = Setup::Initial();
        setup.Text(InputField::AntennaCombo) = std::string(kAntennaItems[0]);
        setup.Text(InputField::SourceCombo) = std::string(kSourceItems[static_cast<std::size_t>(source)]);
        setup.Text(InputField::SourceLevelEdit) = level.toStdString();
        if (QTest::currentDataTag() == QByteArray("zero bandwidth")) setup.Text(InputField::DetectBW) = "0";
        form->ApplySetup(setup);
        Press();
        // The same setup run through the recorded cycle gives the expected texts; a field the
        // cycle never set must be empty.
        const CalculationTranscript t = RecordCalculation(SetupReader(setup));
        for (const ResultFieldInfo& info : ResultFields())
            QCOMPARE(form->ResultEdit(info.field)->text().toStdString(), t.FieldText(info.field).value_or(""));
        QCOMPARE(notices.shown, t.Notices());
        // One error exactly when the recorded cycle failed, with its message; none otherwise.
        QCOMPARE(errors.shown, t.Failed() ? std::vector<std::string>{t.errorMessage} : std::vector<std::string>{});
    }
};

// Builds the application and runs each private slot in turn; the .moc include is needed for the
// Q_OBJECT class in this .cpp.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
