// Tool texts to the budget, the Y-factor and the planner.
#include "station_texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>

#include "exceptions.h"
#include "physics.h"
#include "sky.h"
#include "text_to_float.h"

namespace corvane {
namespace {

std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

using Reader = ToolTextReader;

}  // namespace

double ToolTextReader::Number(const std::string& key, double fallback) {
    try {
        return TextToDouble(ToolText(texts_, key), '.');
    } catch (const Exception& e) {
        problems_.push_back({key, e.Message()});
        return fallback;
    }
}

std::optional<double> DecimalNumber(const std::string& text) {
    for (const char separator : {'.', ','}) {
        try {
            return TextToDouble(text, separator);
        } catch (const Exception&) {
        }
    }
    return std::nullopt;
}

double ToolTextReader::Within(const std::string& key, double low, double high, double fallback,
                              const std::string& what) {
    const std::string text = ToolText(texts_, key);
    if (const auto v = DecimalNumber(text); v && *v >= low && *v <= high) return *v;
    problems_.push_back({key, "\"" + Trim(text) + "\" is not " + what});
    return fallback;
}

const std::vector<ToolInput>& BudgetInputTexts() {
    static const std::vector<ToolInput> kInputs{
        {"budget.elevation", "Elevation (deg)", "45"},
        {"budget.t408", "Sky at 408 MHz (K)", "23.9"},
        {"budget.beta", "Spectral index", ""},  // empty: the recommended one
        {"budget.spill", "Spillover (%)", "3"},
        {"budget.ground", "Ground (K)", "290"},
        {"budget.feedLoss", "Feed loss (dB)", "0.3"},
        {"budget.feedTemp", "Feed temperature (K)", "290"},
        {"budget.pressure", "Pressure (hPa)", "1023.22"},
        {"budget.temperature", "Surface temperature (K)", "288.15"},
        {"budget.humidity", "Water vapour (g/m^3)", "7.5"},
        {"budget.chain", "Receiver chain", "LNA,amp,30,0.4;Cable,loss,6,290;SDR,amp,0,8"},
        {"budget.yRise", "Measured rise (dB)", ""},
        {"budget.ySource", "Source", "Sun"},
        {"budget.yFlux", "Its flux (Jy)", ""},
        {"budget.yAtmosphere", "Atmosphere toward it (dB)", "0"},
    };
    return kInputs;
}

const std::vector<ToolInput>& PlannerInputTexts() {
    static const std::vector<ToolInput> kInputs{
        {"planner.latitude", "Latitude (deg N)", "40.015"},
        {"planner.longitude", "Longitude (deg E)", "-105.27"},
        {"planner.height", "Height (m)", "1655"},
        {"planner.date", "Date", ""},
        {"planner.utcOffset", "Time zone (h from UTC)", "0"},
        {"planner.scale", "Flux scale", "2017"},
        {"planner.casARate", "Cas A fading (%/yr)", "0.65"},
        {"planner.sunFlux", "Sun at 2.8 GHz (SFU)", "64"},
        {"planner.snr", "N sigma", "5"},
        {"planner.drift", "Gain drift (dG/G)", "0"},
        {"planner.switching", "Switching", "total power"},
        {"planner.polarisations", "Polarisations", "1"},
        {"planner.user", "Own sources", ""},
    };
    return kInputs;
}

// The Radiometer's: where it measures from, how it processes, where it records.
const std::vector<ToolInput>& RadiometerInputTexts() {
    static const std::vector<ToolInput> kInputs{
        {"radiometer.source", "Source", "rtl_tcp"},  // rtl_tcp, SoapySDR or recording
        {"radiometer.host", "Host", "127.0.0.1"},
        {"radiometer.port", "Port", "1234"},
        {"radiometer.device", "SoapySDR device", "driver=rtlsdr"},
        {"radiometer.recording", "Recording", ""},
        {"radiometer.centre", "Centre (MHz)", ""},  // empty: the main window's frequency
        {"radiometer.rate", "Sample rate (MS/s)", "2.4"},
        {"radiometer.gain", "Gain (dB)", ""},  // empty: automatic
        {"radiometer.channels", "Channels", "4096"},
        {"radiometer.tau", "Integration (s)", "1"},
        {"radiometer.spectrum", "Spectrum average (s)", "10"},
        {"radiometer.folder", "Record into", ""},  // empty: the dated folder
        {"radiometer.raw", "Raw I/Q", "no"},
    };
    return kInputs;
}

std::string ToolText(const ToolTexts& texts, const std::string& key) {
    if (const auto it = texts.find(key); it != texts.end()) return it->second;
    for (const auto* list : {&BudgetInputTexts(), &PlannerInputTexts(), &RadiometerInputTexts()})
        for (const ToolInput& input : *list)
            if (input.key == key) return input.initial;
    return "";
}

std::vector<Stage> ParseChain(const std::string& text) {
    std::vector<Stage> chain;
    for (const std::string& item : Split(text, ';')) {
        if (Trim(item).empty()) continue;
        const std::vector<std::string> f = Split(item, ',');
        if (f.size() != 4) throw EConvertError("'" + item + "' is not a stage: name,amp,gain,NF or name,loss,dB,K");
        Stage s;
        s.name = Trim(f[0]);
        const std::string kind = Trim(f[1]);
        if (kind == "amp") {
            s.kind = Stage::Kind::Amplifier;
            s.gain_dB = TextToDouble(Trim(f[2]), '.');
            s.noiseFigure_dB = TextToDouble(Trim(f[3]), '.');
        } else if (kind == "loss") {
            s.kind = Stage::Kind::Loss;
            s.loss_dB = TextToDouble(Trim(f[2]), '.');
            s.physical_K = TextToDouble(Trim(f[3]), '.');
        } else {
            throw EConvertError("'" + kind + "' is neither amp nor loss");
        }
        chain.push_back(s);
    }
    return chain;
}

std::string ChainText(const std::vector<Stage>& chain) {
    std::ostringstream out;
    for (std::size_t i = 0; i < chain.size(); ++i) {
        const Stage& s = chain[i];
        if (i) out << ';';
        if (s.kind == Stage::Kind::Amplifier)
            out << s.name << ",amp," << s.gain_dB << ',' << s.noiseFigure_dB;
        else
            out << s.name << ",loss," << s.loss_dB << ',' << s.physical_K;
    }
    return out.str();
}

Station StationOf(const CalculationFigures& f) {
    Station st;
    st.frequency_MHz = f.inputs.F0;
    st.effectiveArea_m2 = f.antenna.Aeff;
    st.hpbw_deg = f.antenna.HPBW;
    st.efficiency = f.inputs.Eff / 100;
    st.tsys_K = f.antenna.Tsys;
    st.bandwidth_Hz = f.inputs.DetBW * 1e6;
    st.integration_s = f.inputs.IntTime * f.inputs.NumRecords;
    return st;
}

BudgetInputs BudgetOf(const ToolTexts& texts, const Station& station, double diameter_m,
                      std::vector<TextProblem>& problems) {
    Reader r(texts, problems);
    BudgetInputs in = ReferenceStation();
    in.frequency_MHz = station.frequency_MHz;
    in.diameter_m = diameter_m;
    in.efficiency = station.efficiency;
    in.elevation_deg = r.Number("budget.elevation", in.elevation_deg);
    in.t408_K = r.Number("budget.t408", in.t408_K);
    in.beta =
        Trim(r.Text("budget.beta")).empty() ? DefaultSpectralIndex(in.frequency_MHz) : r.Number("budget.beta", in.beta);
    in.spillFraction = r.Number("budget.spill", in.spillFraction * 100) / 100;
    in.ground_K = r.Number("budget.ground", in.ground_K);
    in.feedLoss_dB = r.Number("budget.feedLoss", in.feedLoss_dB);
    in.feedPhysical_K = r.Number("budget.feedTemp", in.feedPhysical_K);
    in.atmosphere = Atmosphere::FromTotalPressure(
        r.Number("budget.pressure", 1023.22), r.Number("budget.temperature", 288.15), r.Number("budget.humidity", 7.5));
    try {
        in.chain = ParseChain(r.Text("budget.chain"));
    } catch (const Exception& e) {
        r.Problem("budget.chain", e.Message());
    }
    for (const InputProblem& p : CheckBudget(in)) r.Problem("budget." + p.input, p.message);
    return in;
}

PlannerSettings PlannerOf(const ToolTexts& texts, std::vector<TextProblem>& problems) {
    Reader r(texts, problems);
    PlannerSettings s;
    s.site.latitude_deg = r.Number("planner.latitude", s.site.latitude_deg);
    s.site.longitude_deg = r.Number("planner.longitude", s.site.longitude_deg);
    s.site.height_m = r.Number("planner.height", s.site.height_m);
    const std::string date = Trim(r.Text("planner.date"));
    if (date.empty()) {  // today, by the computer's clock
        const std::chrono::year_month_day today{
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        s.day = {int(today.year()), int(unsigned(today.month())), int(unsigned(today.day())), 0};
    } else {
        if (std::sscanf(date.c_str(), "%d-%d-%d", &s.day.year, &s.day.month, &s.day.day) != 3)
            r.Problem("planner.date", "'" + date + "' is not a date as 2026-12-12");
    }
    s.day.utcOffset_h = r.Number("planner.utcOffset", 0);
    s.scale = Trim(r.Text("planner.scale")) == "1977" ? FluxScale::Baars1977 : FluxScale::PerleyButler2017;
    s.casARate_percent = r.Number("planner.casARate", s.casARate_percent);
    s.sunF107_SFU = r.Number("planner.sunFlux", s.sunF107_SFU);
    s.snr = r.Number("planner.snr", s.snr);
    s.gainDrift = r.Number("planner.drift", 0);
    const std::string switching = Trim(r.Text("planner.switching"));
    s.switching = switching == "Dicke"    ? Switching::Dicke
                  : switching == "on/off" ? Switching::OnOff
                                          : Switching::TotalPower;
    s.polarisations = r.Number("planner.polarisations", 1) >= 2 ? 2 : 1;
    for (const std::string& item : Split(r.Text("planner.user"), ';')) {
        if (Trim(item).empty()) continue;
        const std::vector<std::string> f = Split(item, ',');
        try {
            if (f.size() != 7) throw EConvertError("'" + item + "' is not name,Jy,MHz,index,size,RA,Dec");
            UserSource u;
            u.name = Trim(f[0]);
            u.flux_Jy = TextToDouble(Trim(f[1]), '.');
            u.referenceFrequency_MHz = TextToDouble(Trim(f[2]), '.');
            u.spectralIndex = TextToDouble(Trim(f[3]), '.');
            u.size_deg = TextToDouble(Trim(f[4]), '.');
            u.ra_deg = TextToDouble(Trim(f[5]), '.');
            u.dec_deg = TextToDouble(Trim(f[6]), '.');
            s.userSources.push_back(u);
        } catch (const Exception& e) {
            r.Problem("planner.user", e.Message());
        }
    }
    try {
        CheckSiteAndDay(s.site, s.day);
    } catch (const Exception& e) {
        r.Problem("planner.site", e.Message());
    }
    return s;
}

std::optional<YFactorTexts> YFactorOf(const ToolTexts& texts, const Station& station, const PlannerSettings& planner,
                                      std::vector<TextProblem>& problems) {
    Reader r(texts, problems);
    if (Trim(r.Text("budget.yRise")).empty()) return std::nullopt;
    YFactorTexts y;
    y.source = Trim(r.Text("budget.ySource"));
    y.inputs.rise_dB = r.Number("budget.yRise", 0);
    y.inputs.frequency_MHz = station.frequency_MHz;
    y.inputs.atmosphere_dB = r.Number("budget.yAtmosphere", 0);
    // The source's model flux and size, from the planner's catalogue for the day.
    Station copy = station;
    if (!(copy.hpbw_deg > 0)) copy.hpbw_deg = 1;
    const std::vector<SourceRow> rows = PlanSources(copy, planner);
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const SourceRow& row) { return row.name == y.source; });
    if (it == rows.end()) {
        r.Problem("budget.ySource", "'" + y.source + "' is not a source of the catalogue");
        return std::nullopt;
    }
    y.inputs.dilution = it->dilution;
    y.inputs.flux_Jy = Trim(r.Text("budget.yFlux")).empty() ? it->flux_Jy : r.Number("budget.yFlux", it->flux_Jy);
    return y;
}

}  // namespace corvane
