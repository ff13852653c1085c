#pragma once

#include "core/disk/FileSystem.h"
#include "core/output/PlanOutput.h"
#include "core/plan/Plan.h"
#include "core/script/ScriptWriter.h"

#include <cstddef>
#include <memory>

namespace quarvel {

// Writes the plan: each folder's files in order, then the script rendered by `writer`, built
// under a temporary name and renamed into place, so that a failed run never leaves a script
// that looks complete nor destroys an earlier one. Returns the number of files written.
// Throws BatchError saying what was written and what was not.
std::size_t WritePlan(const Plan& plan, const ScriptWriter& writer, FileSystem& fs);

// The output of a run that writes one script, in the dialect of its script type.
class ScriptOutput : public PlanOutput {
public:
    explicit ScriptOutput(ScriptType type);

    std::size_t write(const Plan& plan, FileSystem& fs,
                      std::vector<std::string>& warnings) const override;

private:
    std::unique_ptr<ScriptWriter> writer_;
};

} // namespace quarvel
