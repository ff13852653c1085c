/*
 * Runs CreateBatch on a memory disk once per script type, with the output that OutputFor picks,
 * and checks which files appear in the source folder.
 */
#include "cluster/RunOutput.h"

#include "cluster/SlurmWriter.h"
#include "core/plan/CreateBatch.h"
#include "tests/core/MemoryFileSystem.h"
#include "tests/core/RunSetups.h"

#include <gtest/gtest.h>

#include <string>

namespace quarvel {
namespace {

// The window and the command line write a run through OutputFor: each script type gets its
// own output, and only a SLURM run writes the cluster's files.
struct OutputCase {
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores.
    const char* name;
    ScriptType type;
    // Name of the file that starts the run, relative to the source folder.
    std::string started;
    bool jobList;
};

class RunOutputTest : public ::testing::TestWithParam<OutputCase> {};

TEST_P(RunOutputTest, WritesTheOutputOfTheScriptType) {
    const OutputCase& c = GetParam();
    RunSettings in = test::PosixRun(c.type, "1 0 1", 3);
    test::MemoryFileSystem fs;
    fs.addFile("/data/modis/week 02", "a.hdf", "granule a");
    Plan plan;
    const RunSummary summary = CreateBatch(in, fs, plan, nullptr, *OutputFor(in));
    EXPECT_EQ(summary.batchPath, "/data/modis/" + c.started);
    EXPECT_TRUE(fs.hasFile("/data/modis/" + c.started));
    // Compared with the flag rather than just expected, so the shell and batch cases fail if a
    // cluster file turns up.
    EXPECT_EQ(fs.hasFile("/data/modis/" + JobListName(false)), c.jobList);
    EXPECT_EQ(fs.hasFile("/data/modis/" + std::string(ArrayScriptName)), c.jobList);
}

INSTANTIATE_TEST_SUITE_P(
    ScriptTypes, RunOutputTest,
    ::testing::Values(OutputCase{"Slurm", ScriptType::Slurm, "!submit.sh", true},
                      OutputCase{"PosixShell", ScriptType::PosixShell, "!process-modis.sh", false},
                      OutputCase{"WindowsBatch", ScriptType::WindowsBatch, "!process-modis.bat",
                                 false}),
    [](const ::testing::TestParamInfo<OutputCase>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
