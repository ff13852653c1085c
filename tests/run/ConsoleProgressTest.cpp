#include "run/ConsoleProgress.h"

#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"
#include "tests/core/MemoryFileSystem.h"

#include <gtest/gtest.h>

#include <sstream>

namespace quarvel {
namespace {

// Two granules of one folder: the first job succeeds at 1.0 s, the second fails at 1.1 s.
class ConsoleProgressTest : public ::testing::Test {
protected:
    ConsoleProgressTest() {
        RunSettings in = InitialRunSettings();
        in.scriptType = ScriptType::PosixShell;
        in.sourceFolder = "/data/modis/";
        in.mrtFolder = "/opt/mrt/bin/";
        in.bandPattern = "1";
        fs.addFile("/data/modis/week01", "a.hdf");
        fs.addFile("/data/modis/week01", "b.hdf");
        CreateBatch(in, fs, plan);
    }

    std::string show(ProgressStyle style) {
        std::ostringstream out;
        ConsoleProgress progress(out, plan, style);
        RunProgress p;
        p.total = 2;
        p.running = 2;
        progress.jobStarted(plan.job(0), p);
        p.elapsed = 1.0;
        p.running = 1;
        p.succeeded = 1;
        progress.jobFinished(plan.job(0), {JobOutcome::Succeeded, "", std::nullopt, "", 1.0}, p);
        p.elapsed = 1.1;
        p.running = 0;
        p.failed = 1;
        progress.jobFinished(
            plan.job(1), {JobOutcome::Failed, "resample", 18, "resample exited with 18", 1.1}, p);
        progress.finish();
        return out.str();
    }

    test::MemoryFileSystem fs;
    Plan plan;
};

TEST_F(ConsoleProgressTest, JobLinesShowOneLinePerFinishedJob) {
    EXPECT_EQ(show(ProgressStyle::JobLines),
              "[1/2] week01 a.hdf ok 1.0 s\n"
              "[2/2] week01 b.hdf failed: resample exited with 18 (1.1 s)\n");
}

TEST_F(ConsoleProgressTest, QuietShowsNothing) {
    EXPECT_EQ(show(ProgressStyle::Quiet), "");
}

TEST_F(ConsoleProgressTest, TheStatusLineIsRedrawnInPlaceAndAFailureStaysAboveIt) {
    // Each draw goes back to the line's start and clears it; a failure is written over the
    // status line, ends its own line, and the status line is drawn again below it.
    EXPECT_EQ(show(ProgressStyle::StatusLine),
              "\r\x1b[K0 done, 0 failed, 2 running of 2; 0.0 s elapsed"
              "\r\x1b[K1 done, 0 failed, 1 running of 2; 1.0 s elapsed"
              "\r\x1b[K[2/2] week01 b.hdf failed: resample exited with 18 (1.1 s)\n"
              "\r\x1b[K1 done, 1 failed, 0 running of 2; 1.1 s elapsed"
              "\r\x1b[K");
}

} // namespace
} // namespace quarvel
