#pragma once

#include "app/CommandLine.h"
#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"
#include "workflow/Workflow.h"

#include <cstddef>
#include <ostream>
#include <string>

namespace quarvel {

// Runs the jobs of the run just written (WriteRun with `forRunning`), showing progress on
// `out` and the summary at the end, holding the source folder with the run's lock (taken here
// when it has none) until the last job's record and log are written. Returns ExitDone,
// ExitJobsFailed, ExitInterrupted, or ExitFailed when the run cannot start (the engine's
// programs missing, the plan written for another system).
int RunPlannedJobs(WrittenRun& written, const RunSettings& settings,
                   const CommandLineOptions& options, FileSystem& fs, std::ostream& out,
                   std::ostream& err);

} // namespace quarvel
