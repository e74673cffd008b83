// What corvane-calc prints: a calculation's inputs and results as text, JSON or CSV.
#pragma once

#include <string>

#include "model/calculation_cycle.h"
#include "model/setup.h"

namespace corvane {

enum class OutputFormat { Text, Json, Csv };

// The results the window would show after this calculation (empty where it did not get),
// preceded by the inputs in the JSON and CSV forms.
std::string FormatCalculation(const Setup& setup, const CalculationTranscript& t, OutputFormat format);

}  // namespace corvane
