#pragma once

#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// One way of writing a checked plan: the script in a dialect (ScriptOutput), or the files of
// a SLURM cluster (SlurmOutput). The plan is rendered and written in one go; an output keeps
// nothing of it.
class PlanOutput {
public:
    virtual ~PlanOutput() = default;

    // Writes every folder's files and the output's own through `fs`. Returns the number of
    // files written and may add to the warnings. Throws BatchError saying what was written
    // and what was not.
    virtual std::size_t write(const Plan& plan, FileSystem& fs,
                              std::vector<std::string>& warnings) const = 0;
};

// What the user starts after a SLURM run: it submits the array jobs and the cleanup.
inline constexpr const char* SubmitScriptName = "!submit.sh";

// The name, in the source folder, of the file a run of `type` gives the user to start: the
// script in its dialect, or for a SLURM cluster the submission script.
std::string StartedFileName(ScriptType type, bool mosaic);

} // namespace quarvel
