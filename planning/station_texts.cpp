// Tool texts to the budget, the Y-factor and the planner.
#include "planning/station_texts.h"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <sstream>
#include <string_view>

#include "model/exceptions.h"
#include "model/text_to_float.h"
#include "planning/physics.h"
#include "planning/sky.h"
#include "planning/time_zone.h"

namespace corvane {
namespace {

// getline keeps the empty fields between adjacent separators, but a trailing separator adds no
// empty last part, and an empty text gives no parts at all.
std::vector<std::string> Split(const std::string& text, char by) {
    std::vector<std::string> parts;
    std::string part;
    std::istringstream in(text);
    while (std::getline(in, part, by)) parts.push_back(part);
    return parts;
}

// Strips only the plain space character, not tabs or other white space. An empty or all-space
// string gives an empty result.
std::string Trim(const std::string& s) {
    const auto b = s.find_first_not_of(' '), e = s.find_last_not_of(' ');
    return b == std::string::npos ? "" : s.substr(b, e - b + 1);
}

using Reader = ToolTextReader;

// The length of the white space (a window's notion: ASCII's, and Unicode's separators, in UTF-8)
// that starts `text` at `at`, or 0.
std::size_t SpaceAt(std::string_view text, std::size_t at) {
    // These are the multi-byte UTF-8 separators, matched by their byte sequences as a prefix of
    // the text at the position.
    static constexpr std::string_view kWideSpaces[] = {
        "\u0085", "\u00a0", "\u1680", "\u2000", "\u2001", "\u2002", "\u2003", "\u2004", "\u2005", "\u2006",
        "\u2007", "\u2008", "\u2009", "\u200a", "\u2028", "\u2029", "\u202f", "\u205f", "\u3000"};
    // Callers keep at below the text's size, as text[at] requires.
    const char c = text[at];
    // Tab, line feed, vertical tab, form feed and carriage return lie between '\t' and '\r', so
    // one range check covers them together with the space.
    if (c == ' ' || (c >= '\t' && c <= '\r')) return 1;
    // substr clips at the end of the text, so a sequence cut short by the end never matches.
    for (const std::string_view space : kWideSpaces)
        if (text.substr(at, space.size()) == space) return space.size();
    return 0;
}

// A cell's text without the white space around it.
std::string TrimCell(std::string_view text) {
    // Skips leading white space by each separator's full byte length, so a multi-byte space is
    // never split.
    std::size_t begin = 0;
    while (begin < text.size() && SpaceAt(text, begin)) begin += SpaceAt(text, begin);
    std::size_t end = begin;  // past the last character that is not white space
    for (std::size_t at = begin; at < text.size();) {
        const std::size_t space = SpaceAt(text, at);
        at += space ? space : 1;
        if (!space) end = at;
    }
    return std::string(text.substr(begin, end - begin));
}

// A range's bound as a reader types it: 1e+09 as 1e+09, 0.5 as 0.5.
std::string Plain(double v) {
    // %g keeps six significant digits and switches to exponent form for large or small values, so
    // 1e9 prints as 1e+09 and 1e-06 as 1e-06. 32 bytes hold any such result.
    char text[32];
    std::snprintf(text, sizeof text, "%g", v);
    return text;
}

}  // namespace

// Converts the key's text, or its default when the key has no text, with '.' as the only decimal
// separator. A failed conversion is recorded against the key and the fallback is returned, so
// reading goes on.
double ToolTextReader::Number(const std::string& key, double fallback) {
    try {
        return TextToDouble(ToolText(texts_, key), '.');
    } catch (const Exception& e) {
        problems_.push_back({key, e.Message()});
        return fallback;
    }
}

// Replaces every '.' with the separator, so with ',' the text "0.3" becomes "0,3".
std::string WithSeparator(std::string text, char separator) {
    std::replace(text.begin(), text.end(), '.', separator);
    return text;
}

// Tries '.' first and then ','; the first conversion that succeeds wins. A text that neither
// separator converts gives no value instead of throwing.
std::optional<double> DecimalNumber(const std::string& text) {
    for (const char separator : {'.', ','}) {
        try {
            return TextToDouble(text, separator);
        } catch (const Exception&) {
        }
    }
    return std::nullopt;
}

// Accepts either decimal separator and checks the inclusive range, and a NaN fails both
// comparisons. A refused text is quoted, trimmed, with the description, as "\"95\" is not an
// elevation from 0 to 90 deg", and the fallback is returned.
double ToolTextReader::Within(const std::string& key, double low, double high, double fallback,
                              const std::string& what) {
    const std::string text = ToolText(texts_, key);
    if (const auto v = DecimalNumber(text); v && *v >= low && *v <= high) return *v;
    problems_.push_back({key, "\"" + Trim(text) + "\" is not " + what});
    return fallback;
}

// Each entry is a key, its label and its initial text. ToolText falls back to these initials when
// the setup holds no text for a key, so they are what an unset field reads as. The chain's initial
// text uses the form ParseChain reads.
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

// In the planner defaults, an empty date means today and an empty time zone means the fixed
// offset, as PlannerOf reads them.
const std::vector<ToolInput>& PlannerInputTexts() {
    static const std::vector<ToolInput> kInputs{
        {"planner.latitude", "Latitude (deg N)", "40.015"},
        {"planner.longitude", "Longitude (deg E)", "-105.27"},
        {"planner.height", "Height (m)", "1655"},
        {"planner.date", "Date", ""},
        {"planner.timeZone", "Time zone", ""},  // IANA, e.g. Europe/Amsterdam; empty: the fixed offset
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
    // The function-local static is built once, on the first call, and the same vector is returned
    // every time.
    static const std::vector<ToolInput> kInputs{
        {"radiometer.source", "Source", "rtl_tcp"},  // rtl_tcp, SoapySDR or recording
        {"radiometer.host", "Host", "127.0.0.1"},
        {"radiometer.port", "Port", "1234"},
        {"radiometer.device", "SoapySDR device", "driver=rtlsdr"},
        {"radiometer.recording", "Recording", ""},
        {"radiometer.start", "Start (UTC)", ""},    // a replay's; empty: the recording's own
        {"radiometer.centre", "Centre (MHz)", ""},  // empty: the main window's frequency, or a replay's own
        {"radiometer.rate", "Sample rate (MS/s)", "2.4"},
        {"radiometer.gain", "Gain (dB)", ""},  // empty: automatic
        {"radiometer.ppm", "Frequency correction (ppm)", "0"},
        {"radiometer.biasTee", "Bias tee", "no"},
        {"radiometer.channels", "Channels", "4096"},
        {"radiometer.tau", "Integration (s)", "1"},
        {"radiometer.spectrum", "Spectrum average (s)", "10"},
        {"radiometer.folder", "Record into", ""},  // empty: the dated folder
        {"radiometer.raw", "Raw I/Q", "no"},
        {"radiometer.switchBy", "Switch by (MHz)", ""},  // the reference centre's offset; empty: no switching
        {"radiometer.switchEvery", "Switch every (s)", "2"},
        {"radiometer.dcMask", "DC mask (centre channels)", "3"},  // bridged on the spectrum chart only
        // What a finished power recording is analysed with.
        {"radiometer.analyse", "Power recording", ""},
        {"radiometer.cold", "Cold interval (s)", ""},  // "0-10": seconds from the start; empty: uncalibrated
        {"radiometer.hot", "Hot interval (s)", ""},
        {"radiometer.tCold", "Cold load (K)", ""},  // empty: the budget's sky at the antenna
        {"radiometer.tHot", "Hot load (K)", "290"},
        {"radiometer.scanSource", "Source scanned", ""},             // empty: the one transiting nearest
        {"radiometer.lineFree", "Line-free velocities (km/s)", ""},  // "-300..-150; 150..300"; empty: no line
        {"radiometer.lineOrder", "Baseline order", "1"},
        {"radiometer.pointing", "Pointing (RA Dec, deg)", ""},  // J2000, for the LSRK correction
        {"radiometer.dishAz", "Dish azimuth (deg)", "180"},     // where a fixed dish looks
        {"radiometer.dishEl", "Dish elevation (deg)", "45"},
        // A dish on a rotator, through Hamlib's rotctld.
        {"pointing.rotator", "Rotator (rotctld HOST:PORT)", ""},  // empty: no rotator
        {"pointing.azRange", "Azimuth range (deg)", "0-360"},     // clockwise; 300-60 passes north
        {"pointing.minEl", "Lowest elevation (deg)", "5"},
        {"pointing.horizon", "Horizon mask (az el; ...)", ""},      // "90 10; 180 15": the lowest elevation there
        {"pointing.sunRadius", "Sun keep-out radius (deg)", "10"},  // 0: none
        {"pointing.refraction", "Refraction", "no"},
        {"pointing.stuckAfter", "Stuck after (s)", "10"},  // no nearer its target for this long
        {"pointing.slewRate", "Slew rate (deg/s)", "2"},   // what the rotator is expected to turn at
        {"pointing.park", "Park at the end", "no"},
        {"pointing.scanHalfLength", "Scan half-length (deg)", "10"},
        {"pointing.model", "Pointing model", ""},  // "IA=0.12 CA=-0.05 ...": the fitted terms, deg; empty: none
        {"pointing.observe", "Observe", ""},       // empty: nothing; track, on/off, cross scan, map or strip
        {"pointing.target", "Target", "Cas A"},
        {"pointing.mapSize", "Map size (deg)", "10"},
        {"pointing.mapStep", "Map step (deg)", "1"},
        {"pointing.mapHeight", "Map height (deg)", ""},          // empty: as wide as high
        {"pointing.mapFrame", "Map frame", "az/el"},             // az/el, RA/Dec or l/b
        {"pointing.dwell", "On/off dwell (s)", "30"},            // on the source, then as long on the reference
        {"pointing.offAzimuth", "Reference offset (deg)", "5"},  // on the sky, in azimuth at the source's elevation
        {"pointing.offTarget", "Reference", ""},                 // a place instead of the offset; empty: the offset
        // The last calibration, as the recordings' headers say it, and its kelvin per unit of power.
        {"radiometer.calibration", "Calibration", ""},
        {"radiometer.kelvinPerPower", "Kelvin per unit of power", ""},
        // Where it was made ("run=...; made=<UTC>; gain_dB=...") and whether other runs take it.
        {"radiometer.calibrationOf", "Calibration made on", ""},
        {"radiometer.carryCalibration", "Carry the calibration over", "no"},
    };
    return kInputs;
}

// A stored text wins even when it is empty. Otherwise the first list holding the key gives its
// initial text, and a key no list holds gives an empty string.
std::string ToolText(const ToolTexts& texts, const std::string& key) {
    if (const auto it = texts.find(key); it != texts.end()) return it->second;
    for (const auto* list : {&BudgetInputTexts(), &PlannerInputTexts(), &RadiometerInputTexts()})
        for (const ToolInput& input : *list)
            if (input.key == key) return input.initial;
    return "";
}

// Items are separated by ';' and fields by ','. Blank items are skipped, so an empty text or a
// trailing ';' gives an empty chain. A wrong field count, an unknown kind or an unconvertible
// number throws and aborts the whole chain. Example: "Cable,loss,6,290" becomes a 6 dB loss at 290
// K.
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
            // Because ',' separates the fields, numbers here can only use '.' as their decimal
            // point.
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

// Writes the text in the form ParseChain reads back, with stages joined by ';' and no trailing
// one. The stream's default formatting keeps six significant digits, so longer values are rounded
// in the text.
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

// Decimal commas in the number cells become points, and commas and semicolons are removed from
// names, because either character would split the text when ParseChain reads it. An empty table
// gives an empty text.
std::string ChainTextOfTable(const std::vector<StageCells>& stages) {
    const auto number = [](const std::string& cell) {
        std::string text = TrimCell(cell);
        std::replace(text.begin(), text.end(), ',', '.');
        return text;
    };
    std::string text;
    for (const StageCells& s : stages) {
        std::string name = TrimCell(s.name);
        std::erase_if(name, [](char c) { return c == ',' || c == ';'; });
        if (!text.empty()) text += ';';
        text += name + (s.amplifier ? ",amp," : ",loss,") + number(s.first) + ',' + number(s.second);
    }
    return text;
}

// Efficiency goes from percent to a fraction and the detection bandwidth from MHz to Hz. The
// integration is the per-record time multiplied by the number of records.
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

// Starts from ReferenceStation, so any text that Within refuses keeps the reference value. The
// frequency, diameter and efficiency then come from the station, since they have no texts here.
BudgetInputs BudgetOf(const ToolTexts& texts, const Station& station, double diameter_m,
                      std::vector<TextProblem>& problems) {
    Reader r(texts, problems);
    BudgetInputs in = ReferenceStation();
    in.frequency_MHz = station.frequency_MHz;
    in.diameter_m = diameter_m;
    in.efficiency = station.efficiency;
    // The ranges of CheckBudget, said beside each text; a text outside leaves the reference value.
    in.elevation_deg = r.Within("budget.elevation", 0, 90, in.elevation_deg, "an elevation from 0 to 90 deg");
    in.t408_K = r.Within("budget.t408", 0, 1e5, in.t408_K, "a sky temperature from 0 to 100000 K");
    // An empty or all-space beta text selects DefaultSpectralIndex for the frequency, and the text
    // is not read, so it raises no problem.
    in.betaRecommended = Trim(r.Text("budget.beta")).empty();
    in.beta = in.betaRecommended ? DefaultSpectralIndex(in.frequency_MHz)
                                 : r.Within("budget.beta", 1.5, 4, in.beta,
                                            "a spectral index from 1.5 to 4 (the Galaxy's is 2.5 to 3)");
    // The text is in percent while the field is a fraction: the fallback is scaled up before
    // reading and the result down after, so "3" gives 0.03.
    in.spillFraction = r.Within("budget.spill", 0, 100, in.spillFraction * 100, "a spillover from 0 to 100 %") / 100;
    in.ground_K = r.Within("budget.ground", 0, 1000, in.ground_K, "a ground temperature from 0 to 1000 K");
    in.feedLoss_dB = r.Within("budget.feedLoss", 0, 30, in.feedLoss_dB, "a loss from 0 to 30 dB");
    in.feedPhysical_K = r.Within("budget.feedTemp", 0, 1000, in.feedPhysical_K, "a temperature from 0 to 1000 K");
    // These three values only serve to build the atmosphere. Their fallbacks equal the initial
    // texts in BudgetInputTexts.
    const double pressure = r.Within("budget.pressure", 100, 1100, 1023.22, "a pressure from 100 to 1100 hPa");
    const double temperature = r.Within("budget.temperature", 180, 330, 288.15, "a temperature from 180 to 330 K");
    const double humidity = r.Within("budget.humidity", 0, 50, 7.5, "a water vapour density from 0 to 50 g/m^3");
    in.atmosphere = Atmosphere::FromTotalPressure(pressure, temperature, humidity);
    try {
        in.chain = ParseChain(r.Text("budget.chain"));
    } catch (const Exception& e) {
        r.Problem("budget.chain", e.Message());
        in.chain = ReferenceStation().chain;  // said; the rest of the budget still reads
    }
    // Runs after every field is set, so it sees the final values. Its findings are keyed by input
    // name, and the "budget." prefix puts them on the same keys as the text problems.
    for (const InputProblem& p : CheckBudget(in)) r.Problem("budget." + p.input, p.message);
    return in;
}

PlannerSettings PlannerOf(const ToolTexts& texts, std::vector<TextProblem>& problems) {
    Reader r(texts, problems);
    PlannerSettings s;
    const std::string date = Trim(r.Text("planner.date"));
    s.dateGiven = !date.empty();
    // Flooring system_clock to days gives the UTC date, not the local one, and dateGiven records
    // that the date was not typed, for TimesNoteText.
    if (date.empty()) {  // today, by the computer's clock
        const std::chrono::year_month_day today{
            std::chrono::floor<std::chrono::days>(std::chrono::system_clock::now())};
        s.day = {int(today.year()), int(unsigned(today.month())), int(unsigned(today.day())), 0};
    } else if (const std::optional<LocalDay> day = IsoDate(date)) {
        s.day = *day;
    } else {
        // An unreadable date is reported, and s.day keeps its default.
        r.Problem("planner.date", "'" + date + "' is not a date as 2026-12-12");
    }
    s.site.latitude_deg = r.Within("planner.latitude", -90, 90, 0, "a latitude from -90 to 90 deg");
    s.site.longitude_deg = r.Within("planner.longitude", -180, 180, 0, "a longitude from -180 to 180 deg");
    s.site.height_m = r.Within("planner.height", -500, 9000, 0, "a height from -500 to 9000 m");
    // The site's civil time for the day: its zone's, daylight saving included, or a fixed offset.
    s.timeZone = Trim(r.Text("planner.timeZone"));
    // The zone's offset is looked up for the chosen day, so the date must be read first. An
    // unknown zone is reported, and the offset s.day already has stays.
    if (s.timeZone.empty()) {
        s.day.utcOffset_h = r.Within("planner.utcOffset", -14, 14, 0, "an offset from -14 to 14 h");
    } else if (const auto offset = ZoneOffsetOnDay(s.timeZone, s.day.year, s.day.month, s.day.day)) {
        s.day.utcOffset_h = *offset;
    } else {
        r.Problem("planner.timeZone", "'" + s.timeZone + "' is not a time zone this computer knows");
    }
    const std::string scale = Trim(r.Text("planner.scale"));
    // An unknown scale is reported, and, like any text other than "1977", it falls to the 2017
    // scale.
    if (scale != "1977" && scale != "2017") r.Problem("planner.scale", "'" + scale + "' is not 1977 or 2017");
    s.scale = scale == "1977" ? FluxScale::Baars1977 : FluxScale::PerleyButler2017;
    s.casARate_percent = r.Within("planner.casARate", 0, 5, s.casARate_percent, "a fading from 0 to 5 % a year");
    s.sunF107_SFU = r.Within("planner.sunFlux", 1, 1e6, s.sunF107_SFU, "a solar flux from 1 to 1,000,000 SFU");
    s.snr = r.Within("planner.snr", 0.1, 1000, s.snr, "a number of sigma from 0.1 to 1000");
    s.gainDrift = r.Within("planner.drift", 0, 1, 0, "a gain drift from 0 to 1");
    // The sky behind the Moon, as the budget has it (the budget says what is wrong with its texts).
    s.skyT408_K = DecimalNumber(ToolText(texts, "budget.t408")).value_or(s.skyT408_K);
    s.skyBeta = DecimalNumber(ToolText(texts, "budget.beta"));
    const std::string switching = Trim(r.Text("planner.switching"));
    // An unknown switching text is reported and falls back to total power.
    if (switching != "total power" && switching != "Dicke" && switching != "on/off")
        r.Problem("planner.switching", "'" + switching + "' is not \"total power\", \"Dicke\" or \"on/off\"");
    s.switching = switching == "Dicke"    ? Switching::Dicke
                  : switching == "on/off" ? Switching::OnOff
                                          : Switching::TotalPower;
    // Within accepts any number from 1 to 2, so 1.5 passes the range but is reported here and
    // taken as 1. A text outside the range gets Within's own problem and the fallback 1, so no
    // second problem follows.
    const double polarisations = r.Within("planner.polarisations", 1, 2, 1, "1 or 2 polarisations");
    if (polarisations != 1 && polarisations != 2)
        r.Problem("planner.polarisations",
                  "\"" + Trim(r.Text("planner.polarisations")) + "\" is not 1 or 2 polarisations");
    s.polarisations = polarisations == 2 ? 2 : 1;
    // Each own source is one ';'-separated item of seven ','-separated fields. A bad item is
    // reported and dropped while the others are still read. Example:
    // "Src,100,1420,-0.7,0,83.6,22.0" gives 100 Jy at 1420 MHz with index -0.7 and a point size.
    for (const std::string& item : Split(r.Text("planner.user"), ';')) {
        if (Trim(item).empty()) continue;
        const std::vector<std::string> f = Split(item, ',');
        try {
            if (f.size() != 7) throw EConvertError("'" + item + "' is not name,Jy,MHz,index,size,RA,Dec");
            UserSource u;
            u.name = Trim(f[0]);
            // Converts field i and enforces the inclusive range, and the negated test also refuses
            // NaN. The message quotes the item and the bounds as %g prints them.
            const auto field = [&](int i, double low, double high, const char* what) {
                const double v = TextToDouble(Trim(f[std::size_t(i)]), '.');
                if (!(v >= low && v <= high))
                    throw EConvertError("'" + Trim(item) + "': the " + what + " must lie from " + Plain(low) + " to " +
                                        Plain(high));
                return v;
            };
            u.flux_Jy = field(1, 1e-6, 1e9, "flux (Jy)");
            u.referenceFrequency_MHz = field(2, 1, 1e6, "frequency (MHz)");
            u.spectralIndex = field(3, -5, 5, "spectral index");
            u.size_deg = field(4, 0, 180, "size (deg)");
            u.ra_deg = field(5, 0, 360, "right ascension (deg)");
            u.dec_deg = field(6, -90, 90, "declination (deg)");
            s.userSources.push_back(u);
        } catch (const Exception& e) {
            r.Problem("planner.user", e.Message());
        }
    }
    try {
        // The site and the day are checked together once all are read. A failure is reported under
        // planner.site, a key with no text of its own.
        CheckSiteAndDay(s.site, s.day);
    } catch (const Exception& e) {
        r.Problem("planner.site", e.Message());
    }
    return s;
}

const std::vector<std::string>& YFactorSources() {
    // Built once, as Sun and Moon followed by the catalogue names from Info in enum order.
    // YFactorOf matches these names against the names of PlanSources' rows.
    static const std::vector<std::string> kSources = [] {
        std::vector<std::string> names{"Sun", "Moon"};
        for (Calibrator c : {Calibrator::CasA, Calibrator::CygA, Calibrator::TauA, Calibrator::VirA})
            names.emplace_back(Info(c).name);
        return names;
    }();
    return kSources;
}

std::string TimesNoteText(const PlannerSettings& s) {
    char date[16];
    // The note gives the offset actually used and, for a named zone, the date it was looked up
    // for. With no date given, that date is the UTC day read from the clock.
    std::snprintf(date, sizeof date, "%04d-%02d-%02d", s.day.year, s.day.month, s.day.day);
    std::string note =
        s.timeZone.empty()
            ? "Times at the fixed offset " + OffsetText(s.day.utcOffset_h) + ": no time zone given"
            : "Times local in " + s.timeZone + " (" + OffsetText(s.day.utcOffset_h) + " on " + date + ")";
    if (!s.dateGiven) note += std::string("; no date given: ") + date + ", today in UTC";
    return note + ".";
}

// Only "Sun" and "Moon", after trimming spaces, are special. Any other text, even one the
// catalogue does not hold, counts as a catalogue source and is checked later in YFactorOf.
YFactorSourceKind YFactorSourceKindOf(const std::string& text) {
    const std::string name = Trim(text);
    if (name == "Sun") return YFactorSourceKind::Sun;
    if (name == "Moon") return YFactorSourceKind::Moon;
    return YFactorSourceKind::Catalogue;
}

std::optional<YFactorTexts> YFactorOf(const ToolTexts& texts, const Station& station, const PlannerSettings& planner,
                                      std::vector<TextProblem>& problems) {
    Reader r(texts, problems);
    // An empty rise means no Y-factor measurement, and nothing is reported.
    if (Trim(r.Text("budget.yRise")).empty()) return std::nullopt;
    YFactorTexts y;
    y.source = Trim(r.Text("budget.ySource"));
    y.kind = YFactorSourceKindOf(y.source);
    // A rise of 0 dB or less has no G/T; one past 60 dB is no noise measurement.
    y.inputs.rise_dB = r.Within("budget.yRise", 1e-9, 60, 1, "a rise above 0 and up to 60 dB");
    y.inputs.frequency_MHz = station.frequency_MHz;
    y.inputs.atmosphere_dB = r.Within("budget.yAtmosphere", 0, 30, 0, "an attenuation from 0 to 30 dB");
    // The source's model flux and size, from the planner's catalogue for the day.
    Station copy = station;
    if (!(copy.hpbw_deg > 0)) copy.hpbw_deg = 1;
    const std::vector<SourceRow> rows = PlanSources(copy, planner);
    // Rows are matched by exact name, so the trimmed source text must equal a row's name.
    const auto it = std::find_if(rows.begin(), rows.end(), [&](const SourceRow& row) { return row.name == y.source; });
    if (it == rows.end()) {
        r.Problem("budget.ySource", "'" + y.source + "' is not a source of the catalogue");
        return std::nullopt;
    }
    // The dilution always comes from the catalogue row, even when the flux is typed in.
    y.inputs.dilution = it->dilution;
    if (Trim(r.Text("budget.yFlux")).empty()) {
        // A model flux that is zero, negative or NaN gives no rise to measure. The source is
        // refused, with the row's first note as the reason.
        if (!(it->flux_Jy > 0)) {
            // The Moon no brighter than the sky it hides (low frequencies): no rise exists.
            r.Problem("budget.ySource", it->name + " gives no rise here: " + it->notes.front());
            return std::nullopt;
        }
        y.inputs.flux_Jy = it->flux_Jy;
    } else {
        // A typed flux overrides the model flux. A refused one is reported and falls back to the
        // model flux.
        y.inputs.flux_Jy = r.Within("budget.yFlux", 1e-6, 1e12, it->flux_Jy, "a flux from 1e-06 to 1e+12 Jy");
    }
    return y;
}

}  // namespace corvane
