#pragma once

#include "core/RunSettings.h"
#include "core/output/PlanOutput.h"

#include <memory>

namespace quarvel {

// The output a run's settings ask for: for a SLURM cluster its files with the settings'
// cluster options, for any other script type the script in its dialect. The one place that
// chooses, for the window and the command line alike.
std::unique_ptr<PlanOutput> OutputFor(const RunSettings& settings);

} // namespace quarvel
