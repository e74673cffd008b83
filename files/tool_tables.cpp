// The tools' tables of texts.
#include "files/tool_tables.h"

#include <cstdio>

#include "planning/visibility.h"

namespace corvane {
namespace {

// Prints with exactly `decimals` digits after the point, so Fixed(3.14159, 2) gives "3.14" and
// Fixed(1234.6, 0) gives "1235".
std::string Fixed(double value, int decimals) {
    char text[64];
    std::snprintf(text, sizeof text, "%.*f", decimals, value);
    return text;
}

// Keeps four significant digits and drops trailing zeros, switching to exponent form for large or
// small values: 5.0 gives "5", 123456 gives "1.235e+05".
std::string Significant(double value) {
    char text[64];
    std::snprintf(text, sizeof text, "%.4g", value);
    return text;
}

// Turns an empty text into "-" so that a rise, transit or set time with no text still fills its
// cell.
std::string Shown(const std::string& text) { return text.empty() ? std::string("-") : text; }

}  // namespace

// Rows run in a fixed order: the seven contributions, then one row per receiver stage, then the
// totals. Temperatures keep four decimals, Tsys three and the SEFD whole janskys.
std::vector<TextRow> BudgetRows(const Budget& b) {
    std::vector<TextRow> rows{
        {"cmb", "Cosmic background (Rayleigh-Jeans)", Fixed(b.cmb_K, 4), "K"},
        {"galaxy", "Galaxy", Fixed(b.galaxy_K, 4), "K"},
        {"skyBehind", "Sky behind the atmosphere, attenuated", Fixed(b.skyBehind_K, 4), "K"},
        {"atmosphere", "Atmosphere", Fixed(b.atmosphere_K, 4), "K"},
        {"spill", "Ground spillover", Fixed(b.spill_K, 4), "K"},
        {"antenna", "Antenna temperature", Fixed(b.antenna_K, 4), "K"},
        {"feedLoss", "Loss in front of the LNA", Fixed(b.feedLoss_K, 4), "K"},
    };
    // Stage keys count from 1, so two stages give "stage1" and "stage2".
    for (std::size_t i = 0; i < b.stageAtAntenna_K.size(); ++i)
        rows.push_back({"stage" + std::to_string(i + 1),
                        "Receiver stage " + std::to_string(i + 1) + " (at the antenna port)",
                        Fixed(b.stageAtAntenna_K[i], 4), "K"});
    const std::vector<TextRow> totals{
        {"receiver", "Receiver chain (at the antenna port)", Fixed(b.receiver_K, 4), "K"},
        {"tsys", "Tsys at the antenna port", Fixed(b.tsys_K, 3), "K"},
        {"tsysLna", "Tsys at the LNA input", Fixed(b.tsysLna_K, 3), "K"},
        {"receiverNF", "Receiver noise figure (feed loss and chain)", Fixed(b.receiverNoiseFigure_dB, 4), "dB"},
        {"systemNF", "System noise figure (whole system)", Fixed(b.systemNoiseFigure_dB, 4), "dB"},
        {"zenithAttenuation", "Atmosphere at the zenith", Fixed(b.zenithAttenuation_dB, 4), "dB"},
        {"gain", "Gain", Fixed(b.gain_dBi, 3), "dBi"},
        {"effectiveArea", "Effective area", Fixed(b.effectiveArea_m2, 4), "m^2"},
        {"gOverT", "G/T", Fixed(b.gOverT_dBK, 3), "dB/K"},
        {"sefd", "SEFD (one polarisation)", Fixed(b.sefd_Jy, 0), "Jy"},
    };
    // The totals go in after the stages, so any number of stage rows always lies between the
    // contributions and the totals.
    rows.insert(rows.end(), totals.begin(), totals.end());
    return rows;
}

std::vector<TextRow> GOverTRows(const GOverT& g, const std::string& source, const Budget& predicted, double gain_dBi) {
    return {
        {"source", "Measured on", source, ""},
        {"measuredGOverT", "Measured G/T", Fixed(g.dBK, 3), "dB/K"},
        {"range", "For a reading error of +-0.1 dB",
         (g.lowDBK ? Fixed(*g.lowDBK, 3) + " to " : "below ") + Fixed(g.highDBK, 3), "dB/K"},
        {"impliedTsys", "Implied Tsys", Fixed(ImpliedTsys(gain_dBi, g.dBK), 2), "K"},
        {"difference", "Measured minus budget", Fixed(g.dBK - predicted.gOverT_dBK, 3), "dB"},
        {"meaning", "What it usually means", DifferenceText(g.dBK - predicted.gOverT_dBK), ""},
    };
}

SourceTable SourcesTable(const std::vector<SourceRow>& rows, double snr) {
    // The column is named from the asked SNR, so an snr of 5 gives "Time to 5 sigma (s)".
    const std::string nSigma = "Time to " + Significant(snr) + " sigma";
    const std::vector<std::string> header{
        "Source",  "Flux (Jy)", "Size (deg)",          "Dilution",       "Ta (K)", "SNR", nSigma + " (s)", "Rise",
        "Transit", "Set",       "Max elevation (deg)", "Drift scan (s)", "Notes"};
    std::vector<std::vector<std::string>> table;
    for (const SourceRow& r : rows) {
        std::string notes;
        // The row's notes are joined with "; ", with no separator before the first.
        for (const std::string& n : r.notes) notes += (notes.empty() ? "" : "; ") + n;
        // The reason for the time is appended only when there is no time, or when the time sits at
        // its floor.
        if (!r.timeToSnr.value || r.timeToSnr.atFloor) notes += (notes.empty() ? "" : "; ") + r.timeToSnr.why;
        table.push_back({r.name, Fixed(r.flux_Jy, 2), Fixed(r.size_deg, 4), Fixed(r.dilution, 5), Fixed(r.antenna_K, 4),
                         Fixed(r.snr, 2),
                         r.timeToSnr.value ? (r.timeToSnr.atFloor ? "<= " : "") + Significant(*r.timeToSnr.value)
                         : r.track.neverUp ? "never rises"
                                           : "unreachable",
                         Shown(RiseText(r.track)), Shown(TransitText(r.track)), Shown(SetText(r.track)),
                         Fixed(r.track.maxElevation_deg, 2), Fixed(r.driftScan_s, 1), notes});
    }
    // Each row holds the same thirteen cells as the header, in the same order.
    return {header, table};
}

}  // namespace corvane
