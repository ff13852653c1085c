#pragma once

#include "core/RunSettings.h"
#include "core/output/PlanOutput.h"

namespace quarvel {

// The output of a run for a SLURM cluster: each folder's files, then the job list, the array
// job, the cleanup job and the submission script (WriteSlurmFiles).
class SlurmOutput : public PlanOutput {
public:
    SlurmOutput(const ClusterOptions& options, bool overwrite)
        : options_(options), overwrite_(overwrite) {}

    std::size_t write(const Plan& plan, FileSystem& fs,
                      std::vector<std::string>& warnings) const override;

private:
    ClusterOptions options_;
    bool overwrite_;
};

} // namespace quarvel
