// corvane-calc --pointing-model: the dish's pointing model fitted to cross scans of several
// sources, its terms and what it leaves of each scan, and the model kept in the setup file.
#pragma once

#include <string>
#include <vector>

#include "calc_output.h"

namespace corvane {

// Each power recording is a cross scan's (its pointing recording beside it), fitted for a beam of
// hpbw_deg. Prints the table; with savePath, writes the model into that setup file as
// pointing.model. Returns corvane-calc's exit status: 0 done, 1 a scan or the model that cannot
// be fitted, 2 a recording that does not read or a setup file that cannot be saved.
int RunPointingModel(const std::vector<std::string>& recordings, double hpbw_deg, OutputFormat format,
                     const std::string& savePath);

}  // namespace corvane
