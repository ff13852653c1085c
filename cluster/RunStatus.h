#pragma once

#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"
#include "run/OutputFinder.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// How far a run of a plan has got, from what its jobs leave in the run folder, whoever ran
// them (the runner, SLURM or GNU parallel): a job is done when its record matches and its
// outputs are as the record names them (NotDoneBecause), stopped when an interrupt stopped it
// (its mark is there), failed when its log is there otherwise, and not run when neither is.
struct RunStatus {
    std::size_t done = 0;
    std::size_t notRun = 0;
    std::vector<std::size_t> failed;  // the jobs' ids, in the plan's order
    std::vector<std::size_t> stopped; // likewise
};

// Outputs are looked at through `finder`; through the disk's when it is null.
RunStatus StatusOf(const Plan& plan, const FileSystem& fs, const OutputFinder* finder = nullptr);

// The counts on one line (the stopped ones only when there are any), then one line per
// failed job and per stopped job: its folder, what it works on and its log.
std::string StatusReport(const Plan& plan, const RunStatus& status);

} // namespace quarvel
