// One whole calculation as the window runs it, recorded in the order it would show it.
#pragma once

#include <string>
#include <vector>

#include "model/calculation_cycle.h"

namespace corvane::testing {

// The window's initial texts with a dish picked and no source mode.
inline SensitivityInputs DefaultInputs(SourceMode mode = SourceMode::Unselected, double source = 10) {
    SensitivityInputs in;
    in.F0 = 1420;
    in.Antenna = AntennaMode::Dish;
    in.Dia = 4.6;
    in.SourceType = mode;
    in.NF = 0.5;
    in.Eff = 50;
    in.Ks = 1;
    in.RXgain = 85;
    in.DetSlope = 0.024788;
    in.DetInt = 1.20921;
    in.Source = source;
    in.DetBW = 60;
    in.IntTime = 1;
    in.NumRecords = 1;
    return in;
}

struct CalculationLog {
    std::vector<std::string> events;  // "Field=text", "notice: ...", "sweep", or "error: <type>"
    std::string errorType;            // empty when the calculation reached its end

    bool Shows(const std::string& event) const {
        for (const auto& e : events)
            if (e == event) return true;
        return false;
    }
};

// The calculation's transcript in the short form the tables below are written in.
inline CalculationLog RunCalculation(const SensitivityInputs& in) {
    const CalculationTranscript t = RecordCalculation(in);
    CalculationLog log;
    log.errorType = t.errorType;
    for (const CalculationEvent& e : t.events) {
        switch (e.kind) {
            case CalculationEvent::Kind::Field:
                log.events.push_back(std::string(Info(e.field).name) + "=" + e.text);
                break;
            case CalculationEvent::Kind::Notice: log.events.push_back("notice: " + e.text); break;
            case CalculationEvent::Kind::Sweep: log.events.push_back("sweep"); break;
            case CalculationEvent::Kind::Error: log.events.push_back("error: " + e.text2); break;
            case CalculationEvent::Kind::Captions:
            case CalculationEvent::Kind::AntennaFiguresShown: break;
        }
    }
    return log;
}

}  // namespace corvane::testing
