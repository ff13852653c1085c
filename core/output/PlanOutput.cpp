/*
 * Names the file to start, asking a short-lived script writer unless the type is SLURM.
 */
#include "core/output/PlanOutput.h"

#include "core/script/ScriptWriter.h"

namespace quarvel {

std::string StartedFileName(ScriptType type, bool mosaic) {
    // The SLURM name is fixed, so `mosaic` changes nothing there.
    return type == ScriptType::Slurm ? SubmitScriptName
                                     : MakeScriptWriter(type)->scriptName(mosaic);
}

} // namespace quarvel
