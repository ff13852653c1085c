#pragma once

#include "cluster/SlurmOutput.h"
#include "cluster/SlurmWriter.h"
#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"
#include "tests/core/MemoryFileSystem.h"
#include "tests/core/RunSetups.h"

#include <gtest/gtest.h>

namespace quarvel::test {

// A source folder of two week folders with two granules each, MRT under /opt/mrt/bin.
class SlurmPlanTest : public ::testing::Test {
protected:
    SlurmPlanTest() {
        in = test::PosixRun(ScriptType::Slurm, "1 0 1", 3);
        fs.addFile("/data/modis/week 02", "a.hdf", "granule a");
        fs.addFile("/data/modis/week 02", "b.hdf", "granule b");
        fs.addFile("/data/modis/it's", "c.hdf", "granule c");
    }
    Plan plan() { return PlanBatch(in, fs); }
    // A whole run through the SLURM output, as the command line makes it.
    RunSummary write(Plan& made) {
        return CreateBatch(in, fs, made, nullptr, SlurmOutput(in.cluster, in.overwrite));
    }

    RunSettings in;
    MemoryFileSystem fs;
};

} // namespace quarvel::test
