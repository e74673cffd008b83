/*
 * Reads each power recording as a cross scan, measures the mount's offsets from it, fits one
 * pointing model to all the scans together, prints the result and can keep the model in a setup
 * file. RunPointingModel drives the work. It checks that each recording has a pointing recording
 * marked "cross scan", analyses it for the beam width and keeps it as a labelled Scanned. It then
 * fits the model, and Output renders a per-source table and a per-term table as CSV, JSON or
 * aligned text. SaveModel runs only after the tables are printed.
 */
#include "pointing_model_run.h"

#include <cmath>
#include <cstdio>
#include <iostream>
#include <nlohmann/json.hpp>

#include "analysis/cross_scan_analysis.h"
#include "analysis/pointing_model.h"
#include "files/csv.h"
#include "files/setup_file.h"

namespace corvane {

namespace {

// One row of the source table: the label shown for a scan and its measured offsets, kept together
// so Output can work out each scan's residual under the fitted model.
struct Scanned {
    std::string name;  // the target and the recording's file
    analysis::PointingMeasurement measured;
};

// Uses printf's "*" precision to set the number of decimals at run time, so Fixed(1.23456, 2)
// gives "1.23" and Fixed(-0.5, 4) gives "-0.5000".
std::string Fixed(double v, int decimals) {
    char text[32];
    std::snprintf(text, sizeof text, "%.*f", decimals, v);
    return text;
}

using Table = std::vector<std::vector<std::string>>;

// Each row must have at least as many cells as the header, because cells are indexed by header
// position. The last column is not padded, so lines carry no trailing spaces.
std::string Aligned(const std::vector<std::string>& header, const Table& rows) {
    std::vector<std::size_t> width(header.size());
    for (std::size_t i = 0; i < header.size(); ++i) {
        width[i] = header[i].size();
        // A column is as wide as its widest cell, header included. For example, "term" (4) over
        // "ca" and "npae" gives a width of 4, and "ca" is then padded to "ca  ".
        for (const auto& row : rows) width[i] = std::max(width[i], row[i].size());
    }
    const auto line = [&](const std::vector<std::string>& cells) {
        std::string out;
        for (std::size_t i = 0; i < cells.size(); ++i)
            out +=
                (i ? "  " : "") + cells[i] + (i + 1 < cells.size() ? std::string(width[i] - cells[i].size(), ' ') : "");
        return out + "\n";
    };
    std::string out = line(header);
    for (const auto& row : rows) out += line(row);
    return out;
}

// Both tables are built once as formatted strings, so CSV, JSON and text show the same rounded
// values. CSV and JSON get no heading text, but the text form does.
std::string Output(const std::vector<Scanned>& scans, const analysis::PointingModelFit& fit, OutputFormat format) {
    const std::vector<std::string> sourceHeader{"source",        "az_deg",        "el_deg",      "xel_before_deg",
                                                "el_before_deg", "xel_after_deg", "el_after_deg"};
    Table sources;
    for (const Scanned& s : scans) {
        // Residual applies the fitted model to the scan's measurement, so the "after" columns are
        // what the model leaves of that scan's offset.
        const analysis::PointingMeasurement after = analysis::Residual(fit.model, s.measured);
        sources.push_back({s.name, Fixed(s.measured.position.az_deg, 2), Fixed(s.measured.position.el_deg, 2),
                           Fixed(s.measured.crossElevation_deg, 4), Fixed(s.measured.elevation_deg, 4),
                           Fixed(after.crossElevation_deg, 4), Fixed(after.elevation_deg, 4)});
    }
    const std::vector<std::string> termHeader{"term", "value_deg", "error_deg"};
    Table terms;
    // Each term carries a member pointer, used on both model and error, so a term's value and its
    // error always come from the same field.
    for (const pointing::PointingTerm& t : pointing::kPointingTermsInOrder)
        terms.push_back({t.name, Fixed(fit.model.*t.value, 4), Fixed(fit.error.*t.value, 4)});
    const std::string text = PointingModelText(fit.model);
    if (format == OutputFormat::Csv) {
        std::string csv = CsvRecord(sourceHeader);
        for (const auto& r : sources) csv += CsvRecord(r);
        // A blank line separates the two CSV tables, so a reader can split them.
        csv += "\n" + CsvRecord(termHeader);
        for (const auto& r : terms) csv += CsvRecord(r);
        return csv;
    }
    if (format == OutputFormat::Json) {
        // ordered_json keeps insertion order, so each JSON object lists its keys in the header's
        // column order rather than alphabetically.
        nlohmann::ordered_json doc = nlohmann::ordered_json::object();
        const auto objects = [](const std::vector<std::string>& header, const Table& rows) {
            nlohmann::ordered_json list = nlohmann::ordered_json::array();
            for (const auto& r : rows) {
                nlohmann::ordered_json o = nlohmann::ordered_json::object();
                // Values stay the formatted strings from the tables, while the rms figures and
                // degrees of freedom below go in as JSON numbers.
                for (std::size_t i = 0; i < header.size(); ++i) o[header[i]] = r[i];
                list.push_back(o);
            }
            return list;
        };
        doc["sources"] = objects(sourceHeader, sources);
        doc["terms"] = objects(termHeader, terms);
        doc["rms_before_deg"] = fit.rmsBefore_deg;
        doc["rms_after_deg"] = fit.rmsAfter_deg;
        doc["degrees_of_freedom"] = fit.degreesOfFreedom;
        doc["model"] = text;
        return doc.dump(2) + "\n";
    }
    return "Offsets on the sky before and after the model (deg; cross-elevation is delta-az cos el):\n" +
           Aligned(sourceHeader, sources) + "\nTerms (deg):\n" + Aligned(termHeader, terms) + "\nrms " +
           Fixed(fit.rmsBefore_deg, 4) + " deg before, " + Fixed(fit.rmsAfter_deg, 4) + " deg after, " +
           std::to_string(fit.degreesOfFreedom) + " degrees of freedom\npointing.model: " + text + "\n";
}

// The setup file with the model in it, whole or not at all; a file holding what this version
// would leave out is not rewritten.
bool SaveModel(const std::string& path, const analysis::PointingModel& model) {
    try {
        SetupFileContents contents = LoadSetupFile(path);
        // Remarks are what the loader found but the saver would drop; the first one is named so
        // the user can see why the file is left alone.
        if (!contents.remarks.empty()) {
            std::cerr << "corvane-calc: " << path << " holds what this version would not write back ("
                      << contents.remarks.front() << "): the model is not saved there\n";
            return false;
        }
        // Sets or replaces the pointing.model key alone, and the save keeps the file's own decimal
        // separator.
        contents.setup.tools["pointing.model"] = PointingModelText(model);
        SaveSetupFile(path, contents.setup, contents.decimalSeparator);
    } catch (const ESetupFile& e) {
        std::cerr << "corvane-calc: " << e.Message() << "\n";
        return false;
    }
    std::cerr << "corvane-calc: the pointing model is saved in " << path
              << " (pointing.model); later observations command through it\n";
    return true;
}

}  // namespace

int RunPointingModel(const std::vector<std::string>& recordings, double hpbw_deg, OutputFormat format,
                     const std::string& savePath) {
    std::vector<Scanned> scans;
    for (const std::string& path : recordings) {
        try {
            const analysis::PowerRecording power = analysis::ReadPowerRecording(path);
            const auto pointing = analysis::PointingFor(path, power);
            // A power recording with no pointing recording beside it stops the whole run with
            // status 2, before any fit is tried.
            if (!pointing) {
                std::cerr << "corvane-calc: " << path << " has no pointing recording beside it: not a cross scan\n";
                return 2;
            }
            const auto mode = pointing->header.find("mode");
            // The pointing header's "mode" must be exactly "cross scan"; a missing key counts the
            // same as another mode.
            if (mode == pointing->header.end() || mode->second != "cross scan") {
                std::cerr << "corvane-calc: " << path << " is not a cross scan\n";
                return 2;
            }
            const analysis::CrossScanResult scan = analysis::AnalyseCrossScan(power, *pointing, hpbw_deg);
            // The label joins target and file name, so two scans of the same source stay apart in
            // the table.
            scans.push_back({scan.target + " (" + FileNameOf(path) + ")", analysis::MountOffsets(scan, *pointing)});
        } catch (const Exception& e) {
            std::cerr << "corvane-calc: " << path << ": " << e.Message() << "\n";
            // The first recording that fails to read or analyse ends the run with 1; no fit is
            // made from the rest.
            return 1;
        }
    }
    std::vector<analysis::PointingMeasurement> measured;
    for (const Scanned& s : scans) measured.push_back(s.measured);
    analysis::PointingModelFit fit;
    try {
        // A fit that cannot be made throws, and nothing is printed then.
        fit = analysis::FitPointingModel(measured);
    } catch (const Exception& e) {
        std::cerr << "corvane-calc: " << e.Message() << "\n";
        return 1;
    }
    // The tables are printed before the save is tried, so a setup file that cannot be written
    // still leaves the result on standard output, with status 2.
    std::cout << Output(scans, fit, format);
    if (!savePath.empty() && !SaveModel(savePath, fit.model)) return 2;
    return 0;
}

}  // namespace corvane
