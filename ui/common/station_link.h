// What a tool window needs from the main window: its whole setup to read, the tool texts to
// keep, and named actions that write back ("Use in main window"). A tool never reaches into
// the main window's widgets.
#pragma once

#include <functional>
#include <string>

#include "model/calculation_cycle.h"
#include "model/setup.h"
#include "planning/drift_scan_times.h"

namespace corvane {

struct StationLink {
    std::function<Setup()> setup;  // every text of the main window and the tools
    std::function<char()> decimalSeparator;
    std::function<void(const std::string& key, const std::string& text)> setToolText;
    // Writes the noise figure into the main window and calculates.
    std::function<void(const std::string& noiseFigure)> useNoiseFigure;
    // Writes a flux density as the source level, with the mode switched to flux, and calculates.
    std::function<void(const std::string& flux)> useSourceFlux;
    // Opens the Radiometer and has it record, fit and compare a drift scan at these times.
    std::function<void(const DriftScanTimes& times)> recordDriftScan;
    // The Radiometer opened to observe a source with the rotator: "track", "cross scan", "map".
    std::function<void(const std::string& source, const std::string& mode)> observeWithRotator;
    // Writes a measured rise on a catalogue source into the System Budget's G/T panel and shows it.
    std::function<void(const std::string& source, const std::string& rise_dB)> useMeasuredRise;
};

// The main window's calculation run on its current texts, without showing anything; a field
// that is not a number or an arithmetic fault raises as in the window.
inline CalculationFigures CalculateStation(const StationLink& link) {
    SilentSink silent;
    return RunCalculationCycle(SetupReader(link.setup(), link.decimalSeparator ? link.decimalSeparator() : '.'),
                               silent);
}

}  // namespace corvane
