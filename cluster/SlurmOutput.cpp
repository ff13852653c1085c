/*
 * Hands the plan to WriteSlurmFiles with the options and `overwrite` kept since construction, and
 * returns its file count.
 */
#include "cluster/SlurmOutput.h"

#include "cluster/SlurmWriter.h"

namespace quarvel {

std::size_t SlurmOutput::write(const Plan& plan, FileSystem& fs,
                               std::vector<std::string>& warnings) const {
    return WriteSlurmFiles(plan, options_, overwrite_, fs, warnings);
}

} // namespace quarvel
