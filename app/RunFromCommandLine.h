#pragma once

#include "app/CommandLine.h"
#include "core/FileSystem.h"
#include "core/Plan.h"
#include "core/RunSettings.h"

#include <cstddef>
#include <memory>
#include <ostream>
#include <string>

namespace quarvel {

// --jobs N: a whole number from 1 up; anything else is a UsageError saying so.
std::size_t ParseJobCount(const std::string& text);

// --job-timeout SECONDS: a number of seconds above 0.
double ParseJobTimeout(const std::string& text);

// Throws UsageError when an option of running is given without --run.
void CheckRunOptions(const CommandLineOptions& options);

// Runs the jobs of the plan just written, showing progress on `out` and the summary at the
// end, holding the source folder with `lock` (taken when the plan was written; taken here
// when null) until the last job's record and log are written. Returns ExitDone, ExitJobsFailed,
// ExitInterrupted, or ExitFailed when the run cannot start (MRT's programs missing, the plan
// written for another system).
int RunPlannedJobs(const Plan& plan, const RunSettings& settings, const CommandLineOptions& options,
                   FileSystem& fs, std::unique_ptr<FolderLock> lock, std::ostream& out,
                   std::ostream& err);

} // namespace quarvel
