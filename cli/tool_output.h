// What corvane-calc prints for the tools: the station budget (and a measured G/T), the
// planner's table of sources, and a solution for time, bandwidth or diameter.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "analysis/scan_analysis.h"
#include "calc_output.h"
#include "files/result_tables.h"
#include "files/tool_tables.h"
#include "planning/budget.h"
#include "planning/gt_measurement.h"
#include "planning/planner.h"

namespace corvane {

// Rows of name, label, value and unit: aligned text, JSON (an object by name) or CSV.
std::string FormatRows(const std::vector<TextRow>& rows, OutputFormat format);

// Measured beside predicted: one record a quantity, with its difference and what it means.
std::string FormatComparisons(const std::vector<analysis::Comparison>& rows, OutputFormat format);

// One record a source: JSON as an array of objects, CSV with a header, text as a table.
std::string FormatSources(const std::vector<SourceRow>& rows, double snr, OutputFormat format);

}  // namespace corvane
