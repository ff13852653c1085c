/*
 * Maps a run's script type to a new PlanOutput the caller owns; only the SLURM one takes cluster
 * options and `overwrite`.
 */
#include "cluster/RunOutput.h"

#include "cluster/SlurmOutput.h"
#include "core/output/ScriptOutput.h"

namespace quarvel {

std::unique_ptr<PlanOutput> OutputFor(const RunSettings& settings) {
    if (settings.scriptType == ScriptType::Slurm) {
        return std::make_unique<SlurmOutput>(settings.cluster, settings.overwrite);
    }
    return std::make_unique<ScriptOutput>(settings.scriptType);
}

} // namespace quarvel
