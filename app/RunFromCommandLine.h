#pragma once

#include "app/CommandLine.h"
#include "core/FileSystem.h"
#include "core/Plan.h"
#include "core/RunSettings.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace quarvel {

// Runs the jobs of the plan just written, showing progress on `out` and the summary at the
// end. Returns ExitDone, ExitJobsFailed, ExitInterrupted, or ExitFailed when the run cannot
// start (MRT's programs missing, the plan written for another system).
int RunPlannedJobs(const Plan& plan, const RunSettings& settings, const CommandLineOptions& options,
                   FileSystem& fs, std::ostream& out, std::ostream& err);

} // namespace quarvel
