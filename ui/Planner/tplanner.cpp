// The Planner window.
#include "tplanner.h"

#include <cstdio>

#include <QChart>
#include <QComboBox>
#include <QDateEdit>
#include <QHeaderView>
#include <QLineSeries>
#include <QLogValueAxis>
#include <QPushButton>
#include <QSettings>
#include <QSpinBox>
#include <QTableWidget>
#include <QTimeZone>
#include <QValueAxis>
#include <algorithm>
#include <cmath>

#include "accessible_combo.h"
#include "analysis/utc_time.h"
#include "chart_views.h"
#include "long_texts.h"
#include "model/number_format.h"
#include "planning/station_texts.h"
#include "planning/time_zone.h"
#include "ui_planner.h"

namespace corvane {
namespace {

// A table cell that sorts by its number (kept in Qt::UserRole), not its text.
class NumericItem : public QTableWidgetItem {
public:
    using QTableWidgetItem::QTableWidgetItem;
    // Table sorting goes through this comparison, so cells order by the number kept in
    // Qt::UserRole and not by their text: "9.50" sorts before "10.00", although "1" comes before
    // "9" as text.
    bool operator<(const QTableWidgetItem& other) const override {
        return data(Qt::UserRole).toDouble() < other.data(Qt::UserRole).toDouble();
    }
};

// Makes a read-only, right-aligned cell that shows the value with a fixed number of decimals and
// sorts by the full value.
QTableWidgetItem* Number(double value, int decimals) {
    auto* item = new NumericItem(QString::number(value, 'f', decimals));
    item->setData(Qt::UserRole, value);
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
    return item;
}

// The text shown is chosen in order: the given text if it is not empty, then the clock text of the
// hour, and otherwise an em dash.
QTableWidgetItem* Clock(const std::optional<double>& hour, const std::string& text = {}) {
    const QString shown = !text.empty() ? QString::fromStdString(text)
                          : hour        ? QString::fromStdString(ClockText(*hour))
                                        : QStringLiteral("\u2014");
    auto* item = new NumericItem(shown);
    // A cell without an hour sorts as 99, after every clock hour of the day (0 to 24).
    item->setData(Qt::UserRole, hour.value_or(99));
    item->setFlags(item->flags() & ~Qt::ItemIsEditable);
    item->setTextAlignment(Qt::AlignCenter);
    return item;
}

// Chooses the unit from the size of the value. For example, 0.0005 s gives "500 µs", 90 s gives
// "90 s", 3600 s gives "60.0 min", 7200 s gives "2.0 h" and 259200 s gives "3.0 days".
QString Duration(double seconds) {
    if (seconds < 1e-3) return QStringLiteral("%1 \u00b5s").arg(seconds * 1e6, 0, 'g', 3);
    if (seconds < 1) return QStringLiteral("%1 ms").arg(seconds * 1e3, 0, 'g', 3);
    if (seconds < 120) return QStringLiteral("%1 s").arg(seconds, 0, 'g', 3);
    if (seconds < 7200) return QStringLiteral("%1 min").arg(seconds / 60, 0, 'f', 1);
    if (seconds < 3 * 86400) return QStringLiteral("%1 h").arg(seconds / 3600, 0, 'f', 1);
    return QStringLiteral("%1 days").arg(seconds / 86400, 0, 'f', 1);
}

// QSettings group for the remembered site. A key such as "planner.latitude" loses its 8-character
// "planner." prefix under it, so the value is stored as "planner/site/latitude".
const char* const kSettingsSite = "planner/site";

}  // namespace

TPlanner::TPlanner(StationLink link, QWidget* parent)
    : QWidget(parent, Qt::Window), ui_(std::make_unique<Ui::TPlanner>()), link_(std::move(link)) {
    ui_->setupUi(this);
    KeepLongTexts(*this);
    MakeAccessibleToolWindow(*this);
    // Pairs each setup key with its line edit. The problem label and the caption label are found
    // by the edit's object name plus "Problem" or "Label", so the form must contain both widgets
    // for every edit listed here.
    const std::pair<const char*, QLineEdit*> fields[] = {
        {"planner.latitude", ui_->Latitude}, {"planner.longitude", ui_->Longitude}, {"planner.height", ui_->Height},
        {"planner.casARate", ui_->CasARate}, {"planner.sunFlux", ui_->SunFlux},     {"planner.snr", ui_->Snr},
        {"planner.drift", ui_->Drift},       {"planner.user", ui_->UserSources}};
    for (const auto& [key, edit] : fields) {
        edits_[key] = edit;
        problems_[key] = findChild<QLabel*>(edit->objectName() + "Problem");
        edit->setAccessibleName(findChild<QLabel*>(edit->objectName() + "Label")->text());
    }
    // The site and the date share one problem label; ShowProblems keeps that shared label visible
    // while either key has a problem.
    problems_["planner.site"] = ui_->DateProblem;
    problems_["planner.date"] = ui_->DateProblem;
    problems_["planner.timeZone"] = ui_->TimeZoneProblem;
    problems_["planner.scale"] = ui_->ScaleProblem;
    problems_["planner.switching"] = ui_->SwitchingProblem;
    problems_["planner.polarisations"] = ui_->PolarisationsProblem;
    // The item data "2017" or "1977" is what Store saves, not the translated caption.
    ui_->Scale->addItem(tr("2017 (Perley & Butler)"), "2017");
    ui_->Scale->addItem(tr("1977 (Baars et al.)"), "1977");
    ui_->Switching->addItems({"total power", "Dicke", "on/off"});
    ui_->Solve->addItems({tr("integration time"), tr("bandwidth"), tr("dish diameter")});
    ui_->Polarisations->setRange(1, 2);
    ui_->Date->setDisplayFormat("yyyy-MM-dd");
    ui_->Date->setCalendarPopup(true);
    ui_->Date->setDateRange(QDate(1900, 1, 1), QDate(2100, 12, 31));
    // The combo is editable so any zone id can be typed. Recompute flags a name that QTimeZone
    // does not know.
    ui_->TimeZone->setEditable(true);
    ui_->TimeZone->addItem("UTC");
    for (const QByteArray& id : QTimeZone::availableTimeZoneIds()) ui_->TimeZone->addItem(QString::fromUtf8(id));

    ui_->Sources->setColumnCount(kColumns);
    ui_->Sources->setHorizontalHeaderLabels({tr("Source"), tr("Flux (Jy)"), tr("Size (deg)"), tr("Dilution"),
                                             tr("Ta (K)"), tr("SNR"), tr("Time to N\u03c3"), tr("Rise"), tr("Transit"),
                                             tr("Set"), tr("Max el. (deg)"), tr("Drift scan")});
    ui_->Sources->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    ui_->Sources->verticalHeader()->hide();
    ui_->Sources->setSelectionBehavior(QAbstractItemView::SelectRows);
    ui_->Sources->setSortingEnabled(true);

    // Both chart views get a fresh chart with its legend at the bottom; ShowElevations and ShowSnr
    // clear and refill these charts.
    for (QChartView* view : {ui_->Elevations, ui_->SnrChart}) {
        auto* chart = new QChart;
        chart->legend()->setAlignment(Qt::AlignBottom);
        InstallChart(view, chart);
    }
    ConnectInputs();
    // LoadFromSetup ends with Recompute, so the window opens filled and calculated.
    LoadFromSetup();
}

TPlanner::~TPlanner() = default;

void TPlanner::ConnectInputs() {
    for (const auto& [key, edit] : edits_)
        connect(edit, &QLineEdit::textEdited, this, [this, key = key](const QString& text) { Store(key, text); });
    connect(ui_->Date, &QDateEdit::dateChanged, this, [this](QDate date) {
        Store("planner.date", date.toString(Qt::ISODate));
        StoreTimeZone();  // the offset of the zone may differ on the new day
    });
    connect(ui_->TimeZone, &QComboBox::currentTextChanged, this, [this] { StoreTimeZone(); });
    connect(ui_->Scale, &QComboBox::activated, this,
            [this] { Store("planner.scale", ui_->Scale->currentData().toString()); });
    connect(ui_->Switching, &QComboBox::activated, this,
            [this] { Store("planner.switching", ui_->Switching->currentText()); });
    connect(ui_->Polarisations, &QSpinBox::valueChanged, this,
            [this](int n) { Store("planner.polarisations", QString::number(n)); });
    connect(ui_->Sources, &QTableWidget::itemSelectionChanged, this, [this] {
        ShowElevations();
        ShowSnr();
        ShowSolution();
    });
    connect(ui_->Solve, &QComboBox::activated, this, [this] { ShowSolution(); });
    connect(ui_->Use, &QPushButton::clicked, this, [this] { UseSelected(); });
    connect(ui_->RecordScan, &QPushButton::clicked, this, [this] { RecordDriftScan(); });
    for (const auto& [button, mode] :
         {std::pair{ui_->Track, "track"}, {ui_->CrossScan, "cross scan"}, {ui_->Map, "map"}})
        connect(button, &QPushButton::clicked, this, [this, mode = std::string(mode)] {
            const SourceRow* r = Selected();
            // Does nothing when no row is selected or no rotator callback is linked.
            if (r && link_.observeWithRotator) link_.observeWithRotator(PointingTargetOf(*r), mode);
        });
}

// What the rotator is sent to for a row: the catalogue's sources by name, a source of the user's
// own by its place ("RA,Dec" in degrees), which the pointing texts read.
std::string TPlanner::PointingTargetOf(const SourceRow& row) const {
    // A user source whose name matches is sent by its coordinates with five decimals. For example,
    // RA 10.5 and Dec -3.25 become "10.50000,-3.25000". Any other row is sent by its name.
    for (const UserSource& u : settings_.userSources)
        if (u.name == row.name) {
            char place[64];
            std::snprintf(place, sizeof place, "%.5f,%.5f", u.ra_deg, u.dec_deg);
            return place;
        }
    return row.name;
}

void TPlanner::Store(const std::string& key, const QString& text) {
    // During LoadFromSetup the widgets are set in code and emit their change signals. This guard
    // keeps those signals from writing back to the setup or recomputing halfway through.
    if (loading_) return;
    link_.setToolText(key, text.toStdString());
    if (key == "planner.latitude" || key == "planner.longitude" || key == "planner.height") {
        // The site is remembered for the next setup too.
        QSettings settings;
        // Only latitude, longitude and height are remembered here, under the site group.
        // LoadFromSetup reads them back when a setup has no text for them.
        settings.setValue(QString(kSettingsSite) + '/' + QString::fromStdString(key.substr(8)), text);
    }
    Recompute();
}

void TPlanner::StoreTimeZone() {
    if (loading_) return;
    const QString name = ui_->TimeZone->currentText().trimmed();
    QSettings().setValue(QString(kSettingsSite) + "/timeZone", name);
    link_.setToolText("planner.timeZone", name.toStdString());
    // The numeric offset is stored too, so a setup whose zone name is empty still has an offset:
    // UtcOffset reads it back on that path.
    if (const auto offset = UtcOffset()) link_.setToolText("planner.utcOffset", QString::number(*offset).toStdString());
    Recompute();
}

std::optional<double> TPlanner::UtcOffset() const {
    const QString name = ui_->TimeZone->currentText().trimmed();
    // An empty zone name falls back to the setup's stored offset text, never to this computer's
    // zone.
    if (name.isEmpty()) return DecimalNumber(ToolText(link_.setup().tools, "planner.utcOffset"));
    const QTimeZone zone(name.toUtf8());
    if (!zone.isValid()) return std::nullopt;
    // The offset applies at noon of the chosen date, so daylight saving on that day counts; for
    // example, +3600 s gives 1.0 h.
    return zone.offsetFromUtc(QDateTime(ui_->Date->date(), QTime(12, 0), zone)) / 3600.0;
}

ToolTexts TPlanner::ShownTexts(const Setup& setup) const {
    // What the window shows, whether the user typed it or it came from the last site used.
    ToolTexts texts = setup.tools;
    // The edits' texts override the setup's. Values that came from the remembered site, and were
    // never stored in the setup, are therefore calculated with as well.
    for (const auto& [key, edit] : edits_) texts[key] = edit->text().toStdString();
    texts["planner.date"] = ui_->Date->date().toString(Qt::ISODate).toStdString();
    texts["planner.scale"] = ui_->Scale->currentData().toString().toStdString();
    texts["planner.switching"] = ui_->Switching->currentText().toStdString();
    texts["planner.polarisations"] = std::to_string(ui_->Polarisations->value());
    texts["planner.timeZone"] = ui_->TimeZone->currentText().trimmed().toStdString();
    if (const auto offset = UtcOffset()) texts["planner.utcOffset"] = QString::number(*offset).toStdString();
    return texts;
}

void TPlanner::LoadFromSetup() {
    loading_ = true;
    const Setup setup = link_.setup();
    QSettings settings;
    const auto text = [&](const std::string& key) {
        if (const auto it = setup.tools.find(key); it != setup.tools.end()) return QString::fromStdString(it->second);
        const QVariant remembered =
            settings.value(QString(kSettingsSite) + '/' + QString::fromStdString(key.substr(8)));
        // A key is looked up in three places: the setup's own text, then the value remembered
        // under the site group, then ToolText's answer for the setup.
        return remembered.isValid() ? remembered.toString() : QString::fromStdString(ToolText(setup.tools, key));
    };
    for (const auto& [key, edit] : edits_) edit->setText(text(key));
    const QDate date = QDate::fromString(text("planner.date"), Qt::ISODate);
    // A missing or unreadable date falls back to today.
    ui_->Date->setDate(date.isValid() ? date : QDate::currentDate());
    const QString zone = text("planner.timeZone");
    ui_->TimeZone->setCurrentText(zone);  // empty: the setup's fixed offset, never this computer's zone
    // Any value other than "1977" selects the 2017 scale.
    ui_->Scale->setCurrentIndex(text("planner.scale") == "1977" ? 1 : 0);
    ui_->Switching->setCurrentText(text("planner.switching"));
    // Values of 2 or more give 2 polarisations; anything else, including unreadable text (toInt
    // gives 0), gives 1.
    ui_->Polarisations->setValue(text("planner.polarisations").toInt() >= 2 ? 2 : 1);
    loading_ = false;
    Recompute();
}

void TPlanner::ShowProblems(const std::map<std::string, std::string>& problems) {
    for (const auto& [key, label] : problems_) {
        const auto it = problems.find(key);
        if (it != problems.end()) {
            label->setText(QString::fromStdString(it->second));
            label->show();
        } else if (key != "planner.site" || problems.count("planner.date") == 0) {
            label->hide();
        }
    }
}

void TPlanner::Recompute() {
    if (loading_) return;
    const Setup setup = link_.setup();
    // Clearing first means that a failed station calculation, or any problem, leaves an empty
    // table rather than rows from older inputs.
    station_.reset();
    rows_.clear();
    try {
        station_ = StationOf(CalculateStation(link_));
    } catch (const Exception& e) {
        ui_->StationLabel->setText(
            tr("The main window's inputs do not calculate (%1).").arg(QString::fromStdString(e.Message())));
    }
    std::vector<TextProblem> found;
    // The planner settings are parsed from what the window shows, and any text problems are
    // collected in found.
    settings_ = PlannerOf(ShownTexts(setup), found);
    std::map<std::string, std::string> problems;
    for (const TextProblem& p : found) problems.emplace(p.key, p.message);
    // emplace does not replace a time-zone problem that PlannerOf already reported; this message
    // is added only when the key has none.
    if (!UtcOffset())
        problems.emplace(
            "planner.timeZone",
            tr("'%1' is not a time zone this computer knows.").arg(ui_->TimeZone->currentText()).toStdString());
    ShowProblems(problems);
    // Sources are planned only when the station calculated and no input has a problem.
    if (station_ && problems.empty()) {
        rows_ = PlanSources(*station_, settings_);
        ui_->StationLabel->setText(
            tr("At %1 MHz with %2 m\u00b2 effective area, a %3 deg beam and Tsys %4 K; SNR in %5 MHz and %6 s "
               "from the main window. %7")
                .arg(station_->frequency_MHz, 0, 'g', 10)
                .arg(station_->effectiveArea_m2, 0, 'f', 2)
                .arg(station_->hpbw_deg, 0, 'f', 2)
                .arg(station_->tsys_K, 0, 'f', 2)
                .arg(station_->bandwidth_Hz / 1e6, 0, 'g', 6)
                .arg(station_->integration_s, 0, 'g', 6)
                .arg(QString::fromStdString(TimesNoteText(settings_))));
    }
    // The action buttons need rows to act on, and the scan and rotator buttons also need their
    // callbacks.
    ui_->Use->setEnabled(!rows_.empty());
    ui_->RecordScan->setEnabled(!rows_.empty() && static_cast<bool>(link_.recordDriftScan));
    for (QPushButton* b : {ui_->Track, ui_->CrossScan, ui_->Map})
        b->setEnabled(!rows_.empty() && static_cast<bool>(link_.observeWithRotator));
    FillTable();
}

void TPlanner::FillTable() {
    // The selection is remembered by name before the rows are rebuilt, so it survives
    // recalculation; "Cas A" is selected when nothing was selected.
    const QString selected = Selected() ? QString::fromStdString(Selected()->name) : QStringLiteral("Cas A");
    QTableWidget* t = ui_->Sources;
    // With sorting on, each setItem could re-sort the table while rows are being filled, so later
    // cells would land in the wrong rows. Sorting is turned on again once all cells are set.
    t->setSortingEnabled(false);
    t->setRowCount(int(rows_.size()));
    for (int i = 0; i < int(rows_.size()); ++i) {
        const SourceRow& r = rows_[std::size_t(i)];
        auto* name = new QTableWidgetItem(QString::fromStdString(r.name));
        name->setFlags(name->flags() & ~Qt::ItemIsEditable);
        // Selected and ShowElevations read this index back to find the SourceRow, because the
        // table's row order changes with sorting.
        name->setData(Qt::UserRole, i);  // the row of rows_, whatever the sorting
        QStringList notes;
        for (const std::string& n : r.notes) notes << QString::fromStdString(n);
        // When there is no time, or the time is only a bound, the reason is added to the name's
        // tooltip.
        if (!r.timeToSnr.value || r.timeToSnr.atFloor) notes << QString::fromStdString(r.timeToSnr.why);
        name->setToolTip(notes.join('\n'));
        t->setItem(i, kName, name);
        // Fluxes below 100 Jy get two decimals; larger ones get none.
        t->setItem(i, kFlux, Number(r.flux_Jy, r.flux_Jy < 100 ? 2 : 0));
        t->setItem(i, kSize, Number(r.size_deg, 3));
        t->setItem(i, kDilution, Number(r.dilution, 4));
        t->setItem(i, kTa, Number(r.antenna_K, 4));
        t->setItem(i, kSnr, Number(r.snr, 1));
        // There are three cases: no time ("never rises" or "unreachable"), a time at the floor
        // (shown as an upper bound with "≤") and an exact time.
        const QString timeText = !r.timeToSnr.value    ? (r.track.neverUp ? tr("never rises") : tr("unreachable"))
                                 : r.timeToSnr.atFloor ? QStringLiteral("\u2264 ") + Duration(*r.timeToSnr.value)
                                                       : Duration(*r.timeToSnr.value);
        auto* time = new NumericItem(timeText);
        // Rows without a time sort as 1e300, after every reachable time.
        time->setData(Qt::UserRole, r.timeToSnr.value.value_or(1e300));
        time->setFlags(time->flags() & ~Qt::ItemIsEditable);
        time->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        time->setToolTip(QString::fromStdString(r.timeToSnr.why));
        t->setItem(i, kTime, time);
        t->setItem(i, kRise, Clock(r.track.rise_h, RiseText(r.track)));
        // A source that never rises gets no transit hour, so its cell sorts with the empty cells.
        t->setItem(i, kTransit, Clock(r.track.neverUp ? std::nullopt : r.track.transit_h, TransitText(r.track)));
        t->setItem(i, kSet, Clock(std::nullopt, SetText(r.track)));
        t->setItem(i, kMaxEl, Number(r.track.maxElevation_deg, 1));
        auto* drift = new NumericItem(Duration(r.driftScan_s));
        drift->setData(Qt::UserRole, r.driftScan_s);
        drift->setFlags(drift->flags() & ~Qt::ItemIsEditable);
        drift->setTextAlignment(Qt::AlignRight | Qt::AlignVCenter);
        t->setItem(i, kDrift, drift);
    }
    t->setSortingEnabled(true);
    // After sorting, the row with the remembered name is selected again. With no match, nothing is
    // selected.
    for (int i = 0; i < t->rowCount(); ++i)
        if (t->item(i, kName)->text() == selected) t->selectRow(i);
    // These calls redraw for the final selection, including when no row matched and no selection
    // signal came.
    ShowElevations();
    ShowSnr();
    ShowSolution();
}

const SourceRow* TPlanner::Selected() const {
    const int row = ui_->Sources->currentRow();
    // currentRow can be -1, or point to a row whose cells are not yet set while the table is
    // filling.
    if (row < 0 || !ui_->Sources->item(row, kName)) return nullptr;
    const int index = ui_->Sources->item(row, kName)->data(Qt::UserRole).toInt();
    return index >= 0 && index < int(rows_.size()) ? &rows_[std::size_t(index)] : nullptr;
}

void TPlanner::ShowElevations() {
    QChart* chart = ui_->Elevations->chart();
    ClearChart(chart);
    chart->setTitle(
        tr("Elevation over %1 (%2)")
            .arg(ui_->Date->date().toString(Qt::ISODate),
                 QString::fromStdString(settings_.timeZone.empty()
                                            ? OffsetText(settings_.day.utcOffset_h)
                                            : settings_.timeZone + ", " + OffsetText(settings_.day.utcOffset_h))));
    ui_->Elevations->setAccessibleDescription(chart->title());
    // The site's clock hours, as the table gives them: this computer's own zone plays no part.
    auto* x = new QValueAxis;
    x->setRange(0, 24);
    // Five ticks over 0 to 24 fall on 0, 6, 12, 18 and 24 hours.
    x->setTickCount(5);  // every 6 h, with a minor tick between
    x->setMinorTickCount(1);
    x->setLabelFormat("%02.0f:00");
    x->setTitleText(tr("local time at the site"));
    auto* y = new QValueAxis;
    y->setRange(0, 90);
    // Seven ticks over 0 to 90 fall every 15 degrees.
    y->setTickCount(7);
    y->setTitleText(tr("deg"));
    y->setLabelFormat("%.0f");
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    QList<const SourceRow*> shown;
    for (const QModelIndex& index : ui_->Sources->selectionModel()->selectedRows())
        shown << &rows_[std::size_t(ui_->Sources->item(index.row(), kName)->data(Qt::UserRole).toInt())];
    // When no row is selected, every source's track is drawn.
    if (shown.isEmpty())
        for (const SourceRow& r : rows_) shown << &r;
    for (const SourceRow* r : shown) {
        auto* series = new QLineSeries;
        series->setName(QString::fromStdString(r->name));
        for (std::size_t i = 0; i < r->track.elevation_deg.size(); ++i)
            series->append(i * r->track.stepMinutes / 60, std::max(r->track.elevation_deg[i], -1.0));
        chart->addSeries(series);
        series->attachAxis(x);
        series->attachAxis(y);
    }
}

void TPlanner::ShowSnr() {
    QChart* chart = ui_->SnrChart->chart();
    ClearChart(chart);
    const SourceRow* r = Selected();
    if (!r || !station_) {
        chart->setTitle(tr("SNR against integration time: select a source"));
        return;
    }
    chart->setTitle(tr("SNR of %1 against integration time").arg(QString::fromStdString(r->name)));
    ui_->SnrChart->setAccessibleDescription(
        chart->title() + ": " +
        (r->timeToSnr.value ? tr("%1 sigma in %2").arg(settings_.snr).arg(Duration(*r->timeToSnr.value))
                            : QString::fromStdString(r->timeToSnr.why)));
    // The radiometer is set up for this station and settings with the selected source's antenna
    // temperature. Its Sigma gives the noise for an integration time.
    const Radiometer radiometer = SourceRadiometer(*station_, settings_, r->antenna_K);
    auto* curve = new QLineSeries;
    curve->setName(tr("SNR"));
    double top = settings_.snr;
    // Six decades around the time to N sigma (or up to the longest useful night).
    const double middle = std::clamp(std::floor(std::log10(r->timeToSnr.value.value_or(1e4))), -1.0, 5.0);
    const double first = middle - 3, last = middle + 3;
    // Steps of 0.05 decade give 121 points over six decades. The 1e-9 lets the last point through
    // despite rounding in the running sum.
    for (double lg = first; lg <= last + 1e-9; lg += 0.05) {
        const double tau = std::pow(10.0, lg), snr = r->antenna_K / radiometer.Sigma(tau);
        if (snr > 0 && std::isfinite(snr)) curve->append(tau, snr);
        // top starts at the target SNR, so the target line is always inside the y range.
        top = std::max(top, snr);
    }
    auto* target = new QLineSeries;
    target->setName(tr("%1 \u03c3").arg(settings_.snr));
    target->append(std::pow(10.0, first), settings_.snr);
    target->append(std::pow(10.0, last), settings_.snr);
    target->setPen(QPen(Qt::darkGreen, 1, Qt::DashLine));
    auto* x = new QLogValueAxis;
    x->setRange(std::pow(10.0, first), std::pow(10.0, last));
    x->setLabelFormat("%g");
    x->setTitleText(tr("integration time (s)"));
    auto* y = new QLogValueAxis;
    y->setLabelFormat("%g");
    y->setTitleText(tr("SNR"));
    double bottom = top;
    for (const QPointF& p : curve->points()) bottom = std::min(bottom, p.y());
    bottom = std::min(bottom, settings_.snr);
    // A logarithmic axis over an absurd or endless range would never finish laying out its ticks.
    if (!(std::isfinite(top * 2) && bottom > 0 && top / bottom < 1e30)) {
        delete curve;
        delete target;
        delete x;
        delete y;
        chart->setTitle(
            tr("SNR of %1 cannot be charted: it spans more than 30 decades").arg(QString::fromStdString(r->name)));
        return;
    }
    // The range is padded by a factor of 2 each way, and its floor is kept at or above 1e-6.
    y->setRange(std::max(bottom / 2, 1e-6), top * 2);
    chart->addAxis(x, Qt::AlignBottom);
    chart->addAxis(y, Qt::AlignLeft);
    for (QLineSeries* s : {curve, target}) {
        chart->addSeries(s);
        s->attachAxis(x);
        s->attachAxis(y);
    }
    if (radiometer.Drift() > 0) {
        // More integration cannot beat the drift: the SNR tends to Ta / (Tsys dG/G).
        auto* ceiling = new QLineSeries;
        ceiling->setName(tr("gain-drift ceiling"));
        // The ceiling is Ta divided by the radiometer's Floor, the noise that integration cannot
        // lower.
        const double limit = r->antenna_K / radiometer.Floor();
        ceiling->append(std::pow(10.0, first), limit);
        ceiling->append(std::pow(10.0, last), limit);
        ceiling->setPen(QPen(Qt::red, 1, Qt::DashLine));
        chart->addSeries(ceiling);
        ceiling->attachAxis(x);
        ceiling->attachAxis(y);
    }
}

void TPlanner::ShowSolution() {
    const SourceRow* r = Selected();
    // The notes are cleared first, so nothing stale remains when no source is selected.
    ui_->Notes->clear();
    if (!r || !station_) {
        ui_->SolveResult->setText(tr("Select a source in the table."));
        return;
    }
    QStringList notes;
    for (const std::string& n : r->notes) notes << QString::fromStdString(n);
    ui_->Notes->setText(QString::fromStdString(r->name) + ": " + notes.join("; "));
    const SolveFor solveFor[] = {SolveFor::Time, SolveFor::Bandwidth, SolveFor::Diameter};
    // The solve combo's order matches solveFor. Clamping turns an index of -1 into solving for
    // time.
    const int index = std::clamp(ui_->Solve->currentIndex(), 0, 2);
    const Solved s = Solve(solveFor[index], *station_, settings_, *r);
    QString what;
    if (s.value)
        what = index == 0   ? Duration(*s.value)
               : index == 1 ? QStringLiteral("%1 MHz").arg(*s.value / 1e6, 0, 'g', 4)
                            : QStringLiteral("a %1 m dish").arg(*s.value, 0, 'f', 2);
    // A result held at a floor is reported through its reason alone, with no value.
    if (s.atFloor)
        ui_->SolveResult->setText(QString::fromStdString(r->name) + ": " + QString::fromStdString(s.why) + ".");
    else
        ui_->SolveResult->setText(
            s.value ? tr("%1 \u03c3 on %2 takes %3.").arg(settings_.snr).arg(QString::fromStdString(r->name), what)
                    : QString::fromStdString(s.why));
}

void TPlanner::UseSelected() {
    const SourceRow* r = Selected();
    if (!r || !link_.useSourceFlux) return;
    // What the beam sees of an extended source: the flux diluted by K.
    link_.useSourceFlux(WithSeparator(FormatFloat("%.4f", r->flux_Jy / r->dilution),
                                      link_.decimalSeparator ? link_.decimalSeparator() : '.'));
}

void TPlanner::RecordDriftScan() {
    const SourceRow* r = Selected();
    if (!r || !link_.recordDriftScan) return;
    const auto times = DriftScanTimesOf(*r, settings_.day);
    QString why;
    if (!times)
        why = tr("%1 does not transit on this day.").arg(QString::fromStdString(r->name));
    else if (analysis::UtcNow_s() > times->transitUtc_s - 1.5 * times->drift_s)  // the fit needs the beam's near side
        why = tr("The transit of %1 on this day (%2 UTC) is past, or too near to record the beam's near side: "
                 "choose a later date.")
                  .arg(QString::fromStdString(r->name),
                       QString::fromStdString(analysis::FormatUtc(times->transitUtc_s, 0)));
    ui_->ScanStatus->setText(why);
    ui_->ScanStatus->setVisible(!why.isEmpty());
    // why is empty only when times has a value, so dereferencing times is valid here.
    if (why.isEmpty()) link_.recordDriftScan(*times);
}

QChartView* TPlanner::ElevationChart() const { return ui_->Elevations; }

}  // namespace corvane
