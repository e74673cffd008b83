// The tools' figures as tables of texts, for corvane-calc and the report alike: the station
// budget, a measured G/T, and the planner's sources for the day.
#pragma once

#include <string>
#include <vector>

#include "files/result_tables.h"
#include "planning/budget.h"
#include "planning/gt_measurement.h"
#include "planning/planner.h"

namespace corvane {

std::vector<TextRow> BudgetRows(const Budget& b);
std::vector<TextRow> GOverTRows(const GOverT& measured, const std::string& source, const Budget& predicted,
                                double gain_dBi);

// One row of texts a source under a header: name, flux, size, dilution, antenna temperature,
// SNR, the time to N sigma, rise, transit, set, maximum elevation, drift scan and notes.
struct SourceTable {
    std::vector<std::string> header;
    std::vector<std::vector<std::string>> rows;
};
SourceTable SourcesTable(const std::vector<SourceRow>& rows, double snr);

}  // namespace corvane
