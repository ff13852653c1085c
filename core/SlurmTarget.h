#pragma once

#include "core/ShellScriptWriter.h"

namespace quarvel {

// What a plan for a SLURM cluster is built for: the POSIX shell's paths, names, line ends and
// quoting, on POSIX MRT. The file the user starts is the submission script; the job list and
// the array jobs beside it are written from the plan by the cluster output, not rendered here.
class SlurmTarget : public ShellScriptWriter {
public:
    std::string scriptName(bool mosaic) const override {
        (void)mosaic;
        return "!submit.sh";
    }
};

} // namespace quarvel
