// The System Budget window.
#include "tsystembudget.h"

#include <QBarSet>
#include <QChart>
#include <QComboBox>
#include <QHeaderView>
#include <QHorizontalStackedBarSeries>
#include <QLegend>
#include <QPushButton>
#include <QTableWidget>
#include <QValueAxis>

#include "accessible_combo.h"
#include "chart_views.h"
#include "long_texts.h"
#include "model/number_format.h"
#include "planning/sky.h"
#include "planning/station_budget.h"
#include "planning/station_texts.h"
#include "ui_systembudget.h"

namespace corvane {
namespace {

// Column indices of the chain table; kColumns, the last, is their count (five) and sets the
// table's width, and the kKind cell also carries whether the row is an amplifier in its user data.
enum Column { kName, kKind, kFirst, kSecond, kAdds, kColumns };

// Fixed-point text with a set number of decimals, e.g. Number(3.14159, 2) gives "3.14".
QString Number(double value, int decimals) { return QString::number(value, 'f', decimals); }

}  // namespace

// Builds the form, ties each setup key to its edit and problem label, fills the region and
// Y-source lists, sets up the chain table and the chart, and only then loads the setup, so the
// first Recompute sees every widget in place.
TSystemBudget::TSystemBudget(StationLink link, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TSystemBudget>()), link_(std::move(link)) {
    ui_->setupUi(this);
    KeepLongTexts(*this);
    MakeAccessibleToolWindow(*this);
    // Each pair is a setup tool key and its edit; the edit's object name plus "Problem" and plus
    // "Label" finds its problem label and the text its accessible name is taken from.
    const std::pair<const char*, QLineEdit*> fields[] = {{"budget.elevation", ui_->Elevation},
                                                         {"budget.t408", ui_->T408},
                                                         {"budget.beta", ui_->Beta},
                                                         {"budget.spill", ui_->Spill},
                                                         {"budget.ground", ui_->Ground},
                                                         {"budget.pressure", ui_->Pressure},
                                                         {"budget.temperature", ui_->Temperature},
                                                         {"budget.humidity", ui_->Humidity},
                                                         {"budget.feedLoss", ui_->FeedLoss},
                                                         {"budget.feedTemp", ui_->FeedTemp},
                                                         {"budget.yRise", ui_->YRise},
                                                         {"budget.yFlux", ui_->YFlux},
                                                         {"budget.yAtmosphere", ui_->YAtmosphere}};
    for (const auto& [key, edit] : fields) {
        edits_[key] = edit;
        problems_[key] = findChild<QLabel*>(edit->objectName() + "Problem");
        edit->setAccessibleName(findChild<QLabel*>(edit->objectName() + "Label")->text());
    }
    // The chain has a problem label but no edit, so ShowProblems looks its key up in edits_ before
    // touching an edit.
    problems_["budget.chain"] = ui_->ChainProblem;
    // Items are added in kSkyRegions order, so a combo index is also an index into kSkyRegions;
    // the Region handler, LoadFromSetup and Recompute all rely on that.
    for (const SkyRegion& region : kSkyRegions) {
        ui_->Region->addItem(QString::fromUtf8(region.name.data(), qsizetype(region.name.size())));
        ui_->Region->setItemData(ui_->Region->count() - 1,
                                 QString::fromUtf8(region.source.data(), qsizetype(region.source.size())),
                                 Qt::ToolTipRole);
    }
    // The custom item sits at index kSkyRegions.size(), past every region, and is what the combo
    // shows when the typed 408 MHz value matches none.
    ui_->Region->addItem(tr("Custom (from the map)"));
    for (const std::string& source : YFactorSources()) ui_->YSource->addItem(QString::fromStdString(source));

    ui_->Chain->setColumnCount(kColumns);
    ui_->Chain->setHorizontalHeaderLabels(
        {tr("Stage"), tr("Kind"), tr("Gain / loss (dB)"), tr("NF (dB) / T (K)"), tr("Adds to Tsys (K)")});
    ui_->Chain->horizontalHeaderItem(kFirst)->setToolTip(tr("An amplifier's gain, or a loss"));
    ui_->Chain->horizontalHeaderItem(kSecond)->setToolTip(
        tr("An amplifier's noise figure, or a loss's physical temperature"));
    // Every column fits its contents except the Adds column, which takes the remaining width.
    ui_->Chain->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->Chain->horizontalHeader()->setSectionResizeMode(kAdds, QHeaderView::Stretch);
    ui_->Chain->verticalHeader()->hide();
    ui_->Chain->setSelectionBehavior(QAbstractItemView::SelectRows);

    // The chart goes into the Contributions view here; ShowChart and Recompute later clear and
    // refill it in place rather than replacing it.
    auto* chart = new QChart;
    chart->legend()->setAlignment(Qt::AlignRight);
    chart->setTitle(tr("Contributions to Tsys at the antenna port (K)"));
    InstallChart(ui_->Contributions, chart);

    ConnectInputs();
    LoadFromSetup();
}

TSystemBudget::~TSystemBudget() = default;

void TSystemBudget::ConnectInputs() {
    for (const auto& [key, edit] : edits_) {
        // textEdited fires for the user's typing only, not for setText, so LoadFromSetup can fill
        // the edits without writing them back; the key is copied into the capture to outlive the
        // loop.
        connect(edit, &QLineEdit::textEdited, this, [this, key = key](const QString& text) {
            link_.setToolText(key, text.toStdString());
            // Typing a 408 MHz temperature no longer matches a chosen region, so the combo moves
            // to its last item, the custom one.
            if (key == "budget.t408") ui_->Region->setCurrentIndex(ui_->Region->count() - 1);  // typed: custom
            Recompute();
        });
    }
    connect(ui_->Region, &QComboBox::activated, this, [this](int index) {
        // The custom item has no temperature of its own: choosing it leaves the typed value alone.
        if (index >= int(kSkyRegions.size())) return;
        const QString t408 = QString::number(kSkyRegions[std::size_t(index)].t408_K);
        ui_->T408->setText(t408);
        link_.setToolText("budget.t408", t408.toStdString());
        Recompute();
    });
    connect(ui_->YSource, &QComboBox::activated, this, [this] {
        link_.setToolText("budget.ySource", ui_->YSource->currentText().toStdString());
        Recompute();
    });
    // cellChanged also fires for programmatic writes, which is why FillChain and Recompute set
    // loading_ around theirs.
    connect(ui_->Chain, &QTableWidget::cellChanged, this, [this] { ChainEdited(); });
    connect(ui_->AddAmplifier, &QPushButton::clicked, this, [this] { AddStage(Stage::Kind::Amplifier); });
    connect(ui_->AddLoss, &QPushButton::clicked, this, [this] { AddStage(Stage::Kind::Loss); });
    connect(ui_->RemoveStage, &QPushButton::clicked, this, [this] {
        if (ui_->Chain->currentRow() < 0) return;
        ui_->Chain->removeRow(ui_->Chain->currentRow());
        ChainEdited();
    });
    connect(ui_->StageUp, &QPushButton::clicked, this, [this] { MoveStage(-1); });
    connect(ui_->StageDown, &QPushButton::clicked, this, [this] { MoveStage(+1); });
    connect(ui_->UseInMainWindow, &QPushButton::clicked, this, [this] { UseInMainWindow(); });
}

// loading_ holds off Recompute and ChainEdited while the edits and the table are filled, then one
// Recompute runs at the end.
void TSystemBudget::LoadFromSetup() {
    loading_ = true;
    const Setup setup = link_.setup();
    for (const auto& [key, edit] : edits_) edit->setText(QString::fromStdString(ToolText(setup.tools, key)));
    ui_->YSource->setCurrentText(QString::fromStdString(ToolText(setup.tools, "budget.ySource")));
    // The region is found by exact text match of the T408 edit against each region's number; with
    // no match it stays at the custom index, and with several the last one wins.
    int region = int(kSkyRegions.size());
    for (std::size_t i = 0; i < kSkyRegions.size(); ++i)
        if (ui_->T408->text() == QString::number(kSkyRegions[i].t408_K)) region = int(i);
    ui_->Region->setCurrentIndex(region);
    // A chain text that does not parse shows an empty table instead of stopping the load.
    try {
        FillChain(ParseChain(ToolText(setup.tools, "budget.chain")));
    } catch (const Exception&) {
        FillChain({});
    }
    loading_ = false;
    Recompute();
}

// Saves and restores loading_ rather than clearing it, so it works inside LoadFromSetup, where the
// flag is already set, and from AddStage or MoveStage, which call ChainEdited themselves
// afterwards.
void TSystemBudget::FillChain(const std::vector<Stage>& chain) {
    const bool was = loading_;
    loading_ = true;
    ui_->Chain->setRowCount(0);
    for (const Stage& s : chain) {
        const int row = ui_->Chain->rowCount();
        ui_->Chain->insertRow(row);
        const bool amp = s.kind == Stage::Kind::Amplifier;
        ui_->Chain->setItem(row, kName, new QTableWidgetItem(QString::fromStdString(s.name)));
        // The kind cell is read-only; its displayed word is for the user, and ChainEdited reads
        // the amplifier flag from its user data.
        auto* kind = new QTableWidgetItem(amp ? tr("amplifier") : tr("loss"));
        kind->setFlags(kind->flags() & ~Qt::ItemIsEditable);
        kind->setData(Qt::UserRole, amp);
        ui_->Chain->setItem(row, kKind, kind);
        // The two number columns mean different things by kind: gain and noise figure for an
        // amplifier, loss and physical temperature for a loss.
        ui_->Chain->setItem(row, kFirst, new QTableWidgetItem(QString::number(amp ? s.gain_dB : s.loss_dB)));
        ui_->Chain->setItem(row, kSecond, new QTableWidgetItem(QString::number(amp ? s.noiseFigure_dB : s.physical_K)));
        // The Adds cell starts empty and read-only; Recompute writes each stage's kelvins into it.
        auto* adds = new QTableWidgetItem;
        adds->setFlags(adds->flags() & ~Qt::ItemIsEditable);
        adds->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        ui_->Chain->setItem(row, kAdds, adds);
    }
    loading_ = was;
}

// Rebuilds the chain text from the table's cells as typed, stores it in the setup and recomputes;
// a missing cell reads as an empty string, but the kind cell is expected on every row.
void TSystemBudget::ChainEdited() {
    if (loading_) return;
    std::vector<StageCells> stages;
    for (int row = 0; row < ui_->Chain->rowCount(); ++row) {
        const auto text = [&](int column) {
            const QTableWidgetItem* item = ui_->Chain->item(row, column);
            return item ? item->text().toStdString() : std::string();
        };
        stages.push_back(
            {text(kName), ui_->Chain->item(row, kKind)->data(Qt::UserRole).toBool(), text(kFirst), text(kSecond)});
    }
    link_.setToolText("budget.chain", ChainTextOfTable(stages));
    Recompute();
}

// Starts from the stored chain text, not the table, so a text that does not parse is replaced by
// the new stage alone; the new row is selected so the user can name it at once.
void TSystemBudget::AddStage(Stage::Kind kind) {
    const Setup setup = link_.setup();
    std::vector<Stage> chain;
    try {
        chain = ParseChain(ToolText(setup.tools, "budget.chain"));
    } catch (const Exception&) {
    }
    chain.push_back(kind == Stage::Kind::Amplifier ? Stage{"Amplifier", kind, 20, 1, 0, 290}
                                                   : Stage{"Cable", kind, 0, 0, 1, 290});
    FillChain(chain);
    ui_->Chain->setCurrentCell(ui_->Chain->rowCount() - 1, kName);
    ChainEdited();
}

// Swaps the selected stage with its neighbour (by is -1 or +1) and moves the selection with it,
// e.g. row 2 with -1 becomes row 1; the stored chain is indexed by table row, which holds because
// ChainEdited writes it from the table.
void TSystemBudget::MoveStage(int by) {
    const int from = ui_->Chain->currentRow(), to = from + by;
    if (from < 0 || to < 0 || to >= ui_->Chain->rowCount()) return;
    std::vector<Stage> chain;
    try {
        chain = ParseChain(ToolText(link_.setup().tools, "budget.chain"));
    } catch (const Exception&) {
        // An unparsable stored chain leaves the order as it is.
        return;
    }
    std::swap(chain[std::size_t(from)], chain[std::size_t(to)]);
    FillChain(chain);
    ui_->Chain->setCurrentCell(to, kName);
    ChainEdited();
}

// Every known problem label is set and shown, or cleared and hidden, so stale messages go; the
// edit's accessible description follows its label for screen readers.
void TSystemBudget::ShowProblems(const std::map<std::string, std::string>& problems) {
    for (const auto& [key, label] : problems_) {
        const auto it = problems.find(key);
        label->setText(it == problems.end() ? QString() : QString::fromStdString(it->second));
        label->setVisible(it != problems.end());
        if (const auto edit = edits_.find(key); edit != edits_.end())
            edit->second->setAccessibleDescription(label->text());
    }
}

void TSystemBudget::Recompute() {
    if (loading_) return;
    // Cleared first so that UseInMainWindow does nothing unless this pass reaches a usable budget.
    budget_.reset();
    const Setup setup = link_.setup();
    CalculationFigures f;
    try {
        // The main window's figures are needed first; if they fail, the totals are cleared and the
        // button is disabled before returning.
        f = CalculateStation(link_);
    } catch (const Exception& e) {
        ui_->StationLabel->setText(tr("The main window's inputs do not calculate (%1): the budget needs its "
                                      "frequency, dish and efficiency.")
                                       .arg(QString::fromStdString(e.Message())));
        ui_->Totals->clear();
        ui_->UseInMainWindow->setEnabled(false);
        return;
    }
    const Station station = StationOf(f);
    ui_->StationLabel->setText(tr("From the main window: %1 MHz, a %2 m dish (%3 deg beam), %4 % efficiency. "
                                  "Every temperature is referred to the antenna port.")
                                   .arg(station.frequency_MHz, 0, 'g', 10)
                                   .arg(f.antenna.Dia, 0, 'f', 2)
                                   .arg(station.hpbw_deg, 0, 'f', 2)
                                   .arg(station.efficiency * 100, 0, 'g', 4));
    // Shown as the Beta field's placeholder, so an empty field tells what value fits the current
    // frequency.
    const double recommendedBeta = DefaultSpectralIndex(station.frequency_MHz);
    ui_->Beta->setPlaceholderText(tr("%1, recommended at this frequency").arg(recommendedBeta));
    // The planner's problems are collected only to satisfy PlannerOf and are not shown here.
    std::vector<TextProblem> plannerProblems;  // the planner's own inputs are its window's to report
    const PlannerSettings planner = PlannerOf(setup.tools, plannerProblems);
    const StationBudget stationBudget = StationBudgetOf(setup.tools, station, f.antenna.Dia, planner);
    std::map<std::string, std::string> problems;
    for (const TextProblem& p : stationBudget.problems) problems.emplace(p.key, p.message);
    ShowProblems(problems);
    ui_->UseInMainWindow->setEnabled(problems.empty());
    if (!problems.empty()) {
        // Nothing computed from the last good inputs stays up as if it were current.
        QStringList unmarked;
        // Messages whose key has no label of its own would otherwise be invisible, so they are
        // listed under the totals, escaped since the totals label takes rich text.
        for (const auto& [key, message] : problems)
            if (!problems_.count(key)) unmarked << QString::fromStdString(message).toHtmlEscaped();
        ui_->Totals->setText(tr("Correct the marked inputs to see the budget.") +
                             (unmarked.isEmpty() ? QString() : "<br>" + unmarked.join("<br>")));
        ui_->Warnings->clear();
        ClearChart(ui_->Contributions->chart());
        ui_->Contributions->chart()->setTitle(tr("Out of date: the inputs are not usable"));
        ui_->Contributions->setAccessibleDescription(tr("Out of date: the inputs are not usable"));
        ui_->YResult->setText(tr("Out of date: the budget's inputs are not usable."));
        return;
    }
    ui_->Contributions->chart()->setTitle(QString());
    // With no problems the station budget carries a budget, which is dereferenced here.
    const Budget& b = *stationBudget.budget;
    budget_ = b;
    // Writes to the Adds column under loading_, so cellChanged does not store the chain and
    // recompute again; the loop stops at whichever of rows and computed stages is shorter.
    for (int row = 0; row < ui_->Chain->rowCount() && row < int(b.stageAtAntenna_K.size()); ++row) {
        const bool was = loading_;
        loading_ = true;
        ui_->Chain->item(row, kAdds)->setText(Number(b.stageAtAntenna_K[std::size_t(row)], 3));
        loading_ = was;
    }
    ui_->Totals->setText(
        tr("<b>Tsys %1 K</b> at the antenna port (%2 K at the LNA input)<br>"
           "Noise figure: receiver with the feed loss %3 dB, whole system %4 dB<br>"
           "Gain %5 dBi, effective area %6 m\u00b2<br><b>G/T %7 dB/K</b>, SEFD %8 Jy per polarisation<br>"
           "<small>G/T here uses the typed %9 % efficiency; the main window's gain and G/T ratio take a fixed "
           "50 %.</small>")
            .arg(Number(b.tsys_K, 2), Number(b.tsysLna_K, 2), Number(b.receiverNoiseFigure_dB, 4),
                 Number(b.systemNoiseFigure_dB, 4), Number(b.gain_dBi, 2), Number(b.effectiveArea_m2, 3),
                 Number(b.gOverT_dBK, 2), QString::number(std::round(b.sefd_Jy), 'f', 0),
                 QString::number(station.efficiency * 100, 'g', 4)));
    QStringList warnings;
    for (const std::string& w : b.warnings) warnings << QString::fromStdString(w);
    // The custom item is past the end of kSkyRegions, so it never adds the unpublished-value
    // warning.
    const int region = ui_->Region->currentIndex();
    if (region < int(kSkyRegions.size()) && !kSkyRegions[std::size_t(region)].published)
        warnings << tr("The sky region's 408 MHz value is an assumption, not a published figure.");
    for (const std::string& a : b.assumptions) warnings << QString::fromStdString(a);
    ui_->Warnings->setText(warnings.join('\n'));
    ShowChart(b);
    ShowYFactor(stationBudget);
}

// One horizontal stacked bar with a set per contribution, in the order sky, atmosphere, spillover,
// feed loss, then the chain stages in table order; each set's legend text carries its kelvins,
// e.g. "Sky 12.34".
void TSystemBudget::ShowChart(const Budget& b) {
    QChart* chart = ui_->Contributions->chart();
    ClearChart(chart);
    auto* series = new QHorizontalStackedBarSeries;
    std::vector<std::pair<QString, double>> parts{{tr("Sky"), b.skyBehind_K},
                                                  {tr("Atmosphere"), b.atmosphere_K},
                                                  {tr("Ground spillover"), b.spill_K},
                                                  {tr("Feed loss"), b.feedLoss_K}};
    for (int row = 0; row < ui_->Chain->rowCount() && row < int(b.stageAtAntenna_K.size()); ++row)
        parts.emplace_back(ui_->Chain->item(row, kName)->text(), b.stageAtAntenna_K[std::size_t(row)]);
    for (const auto& [name, kelvin] : parts) {
        auto* set = new QBarSet(QStringLiteral("%1 %2").arg(name, Number(kelvin, 2)));
        *set << kelvin;
        series->append(set);
    }
    series->setBarWidth(0.6);
    chart->addSeries(series);
    auto* axis = new QValueAxis;
    // The axis runs 5 % past Tsys, e.g. 100 K gives 0 to 105 before the nice-number rounding; the
    // 1e-9 floor keeps a zero Tsys from giving an empty range.
    axis->setRange(0, std::max(b.tsys_K * 1.05, 1e-9));
    axis->applyNiceNumbers();  // ticks at round kelvins: 0, 20, 40 … rather than 0, 19, 38 …
    axis->setLabelFormat("%.0f");
    axis->setTitleText(tr("K"));
    chart->addAxis(axis, Qt::AlignBottom);
    series->attachAxis(axis);
    ui_->Contributions->setAccessibleDescription(
        tr("Tsys %1 K, of which the receiver chain %2 K").arg(Number(b.tsys_K, 2), Number(b.receiver_K, 2)));
}

// Shows the three Y-factor fields' problems on their own labels, then either the source problem, a
// prompt when no G/T was measured, or the measured G/T against the budget's.
void TSystemBudget::ShowYFactor(const StationBudget& stationBudget) {
    std::map<std::string, std::string> problems;
    for (const TextProblem& p : stationBudget.yFactorProblems) problems.emplace(p.key, p.message);
    for (const char* key : {"budget.yRise", "budget.yFlux", "budget.yAtmosphere"}) {
        const auto it = problems.find(key);
        problems_[key]->setText(it == problems.end() ? QString() : QString::fromStdString(it->second));
        problems_[key]->setVisible(it != problems.end());
    }
    if (const auto source = problems.find("budget.ySource"); source != problems.end()) {
        ui_->YResult->setText(QString::fromStdString(source->second).toHtmlEscaped());
        return;
    }
    if (!stationBudget.measuredGOverT) {
        ui_->YResult->setText(
            tr("Enter the rise in noise when the source fills the beam: the Sun or the Moon "
               "for a small dish, Cas A for a large one."));
        return;
    }
    // The flux field's placeholder shows the flux the calculation used when the field is left
    // empty.
    ui_->YFlux->setPlaceholderText(QString::number(stationBudget.yFactor->inputs.flux_Jy, 'f', 0));
    const Budget& b = *stationBudget.budget;
    const GOverT& g = *stationBudget.measuredGOverT;
    // Positive when the measurement beats the budget: a measured -20.5 dB/K against a budget's
    // -20.0 dB/K gives -0.50 dB.
    const double difference = g.dBK - b.gOverT_dBK;
    QString text = tr("<b>Measured G/T %1 dB/K</b> (%2 for a reading error of \u00b10.1 dB), "
                      "implied Tsys %3 K; %4 dB against the budget's %5 dB/K.<br>%6")
                       .arg(Number(g.dBK, 2),
                            g.lowDBK ? tr("%1 to %2").arg(Number(*g.lowDBK, 2), Number(g.highDBK, 2))
                                     : tr("below %1").arg(Number(g.highDBK, 2)),
                            Number(ImpliedTsys(b.gain_dBi, g.dBK), 1), Number(difference, 2), Number(b.gOverT_dBK, 2),
                            QString::fromStdString(DifferenceText(difference)));
    for (const std::string& w : g.warnings)
        text += "<br><span style='color:#8a5a00'>" + QString::fromStdString(w).toHtmlEscaped() + "</span>";
    ui_->YResult->setText(text);
}

// budget_ is only set after a Recompute with no problems, so a stale or failed budget is never
// sent.
void TSystemBudget::UseInMainWindow() {
    if (!budget_) return;
    // As few decimals as keep the main window's temperatures equal to the budget's as shown.
    link_.useNoiseFigure(
        WithSeparator(NoiseFigureText(budget_->tsys_K), link_.decimalSeparator ? link_.decimalSeparator() : '.'));
}

// The contributions chart view, for callers outside the window.
QChartView* TSystemBudget::ContributionsChart() const { return ui_->Contributions; }

}  // namespace corvane
