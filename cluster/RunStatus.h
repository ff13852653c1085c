#pragma once

#include "core/FileSystem.h"
#include "core/Plan.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// How far a run of a plan has got, from what its jobs leave in the run folder, whoever ran
// them (the runner, SLURM or GNU parallel): a job is done when its record matches, failed
// when its log is there without a matching record, and not run when neither is there.
struct RunStatus {
    std::size_t done = 0;
    std::size_t notRun = 0;
    std::vector<std::size_t> failed; // the jobs' ids, in the plan's order
};

RunStatus StatusOf(const Plan& plan, const FileSystem& fs);

// The counts on one line, then one line per failed job: its folder, what it works on and its
// log.
std::string StatusReport(const Plan& plan, const RunStatus& status);

} // namespace quarvel
