/*
 * Checks the exact wording of what a run tells its user: durations, a line per job, the running
 * status and the closing summary. The fixture plans two granules in an in-memory file system and
 * sizes a report to match. Each test then fills in results and counters by hand and compares the
 * whole text, so no job is really run. Log files written to that file system feed the summary's
 * excerpts and its last line.
 */
#include "run/RunText.h"

#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"
#include "run/JobRecord.h"
#include "tests/core/MemoryFileSystem.h"
#include "tests/core/RunSetups.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

struct DurationCase {
    const char* name;
    friend void PrintTo(const DurationCase& c, std::ostream* os) { *os << c.name; }
    double seconds;
    std::string text;
};

class Durations : public ::testing::TestWithParam<DurationCase> {};

TEST_P(Durations, ReadAsAPersonWouldSayThem) {
    EXPECT_EQ(DurationText(GetParam().seconds), GetParam().text);
}

// Rounding comes before the split into units: 119.6 becomes 120 seconds and so 2 min 00 s, not 1
// min 60 s. From an hour on the seconds are dropped, as 3725 is 1 h 2 min 5 s and reads 1 h 02
// min.
INSTANTIATE_TEST_SUITE_P(RunText, Durations,
                         ::testing::Values(DurationCase{"Instant", 0, "0.0 s"},
                                           DurationCase{"Tenths", 3.14, "3.1 s"},
                                           DurationCase{"JustUnderAMinute", 59.94, "59.9 s"},
                                           DurationCase{"Minutes", 125, "2 min 05 s"},
                                           DurationCase{"RoundedToTheSecond", 119.6, "2 min 00 s"},
                                           DurationCase{"Hours", 3725, "1 h 02 min"}),
                         [](const auto& info) { return std::string(info.param.name); });

class RunTextTest : public ::testing::Test {
protected:
    RunTextTest() {
        RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 1 1", 3);
        // The granules must be in place before CreateBatch reads the file system. The tests rely
        // on the resulting order: job 0 is A2009001 and job 1 is A2009009.
        fs.addFile("/data/modis/week01", "MOD13Q1.A2009001.h20v02.hdf");
        fs.addFile("/data/modis/week01", "MOD13Q1.A2009009.h20v02.hdf");
        fs.addFolder("/data/modis/.quarvel");
        CreateBatch(in, fs, plan);
        // Results pair with the plan's jobs by index, so report.jobs[1] describes plan.job(1). A
        // test that leaves an entry alone keeps its default result.
        report.jobs.resize(2);
        report.progress.total = 2;
    }

    MemoryFileSystem fs;
    Plan plan;
    RunReport report;
};

TEST_F(RunTextTest, AJobLineCountsWhatFinishedAndNamesFolderAndGranule) {
    RunProgress progress;
    // The 12 in the expected lines is 11 succeeded plus 1 failed, so failures count as finished
    // here.
    progress.total = 300;
    progress.succeeded = 11;
    progress.failed = 1;
    JobResult ok{JobOutcome::Succeeded, "", std::nullopt, "", 3.1};
    EXPECT_EQ(JobLine(plan, plan.job(0), ok, progress),
              "[12/300] week01 MOD13Q1.A2009001.h20v02.hdf ok 3.1 s");
    JobResult failed{JobOutcome::Failed, "resample", 18, "resample exited with 18", 0.4};
    EXPECT_EQ(JobLine(plan, plan.job(1), failed, progress),
              "[12/300] week01 MOD13Q1.A2009009.h20v02.hdf failed: resample exited with 18 "
              "(0.4 s)");
}

TEST_F(RunTextTest, TheStatusLineEstimatesOnlyOnceSomethingFinished) {
    RunProgress progress;
    progress.total = 300;
    // Here "done" is 10 succeeded plus 2 skipped, with the failure shown on its own.
    progress.succeeded = 10;
    progress.skipped = 2;
    progress.failed = 1;
    progress.running = 8;
    progress.elapsed = 62;
    EXPECT_EQ(StatusText(progress), "12 done, 1 failed, 8 running of 300; 1 min 02 s elapsed");
    // Until remaining is set, the text ends at the elapsed time. Then 250 seconds reads as 4 min
    // 10 s.
    progress.remaining = 250;
    EXPECT_EQ(StatusText(progress),
              "12 done, 1 failed, 8 running of 300; 1 min 02 s elapsed, about 4 min 10 s left");
}

TEST_F(RunTextTest, TheSummaryNamesEachFailedJobWithTheEndOfItsLog) {
    report.jobs[0] = {JobOutcome::Succeeded, "", std::nullopt, "", 1};
    report.jobs[1] = {JobOutcome::Failed, "resample", 18, "resample exited with 18", 1};
    report.progress.succeeded = 1;
    report.progress.failed = 1;
    report.progress.elapsed = 2.5;
    std::string log;
    // Seven numbered lines, each followed by a blank one. The summary quotes the last five, 3 to
    // 7, which shows that blank lines use up none of the five.
    for (int i = 1; i <= 7; ++i) {
        log += "line " + std::to_string(i) + "\n\n";
    }
    fs.write(JobLogPathOf(plan, plan.job(1), "/"), log, WriteMode::Create);
    // The closing "Log:" line depends on this file, which is separate from the job's own log
    // quoted above it.
    fs.write(plan.logPath, log, WriteMode::Append);
    EXPECT_EQ(SummaryText(plan, report, fs, "/"),
              "2 jobs: 1 succeeded, 1 failed, 0 done before; 2.5 s\n"
              "Failed:\n"
              "  week01 MOD13Q1.A2009009.h20v02.hdf: resample exited with 18\n"
              "    | line 3\n"
              "    | line 4\n"
              "    | line 5\n"
              "    | line 6\n"
              "    | line 7\n"
              "Log: /data/modis/resample.log\n");
}

TEST_F(RunTextTest, AnInterruptedSummarySaysWhatWasLeftAndThatALaterRunGoesOn) {
    report.jobs[0] = {JobOutcome::Cancelled, "", std::nullopt, "", 1};
    report.progress.cancelled = 1;
    report.progress.elapsed = 1;
    // This flag, not the count of unfinished jobs, brings the "Interrupted" line: the next test
    // also leaves a job not run and expects no such line. The 1 not run is the total of 2 less the
    // 1 stopped.
    report.cancelled = true;
    fs.write(plan.logPath, "resample's log\n", WriteMode::Append);
    EXPECT_EQ(SummaryText(plan, report, fs, "/"),
              "2 jobs: 0 succeeded, 0 failed, 0 done before, 1 stopped, 1 not run; 1.0 s\n"
              "Interrupted: a later run picks up where this one stopped.\n"
              "Log: /data/modis/resample.log\n");
}

TEST_F(RunTextTest, TheSummaryNamesNoLogWhenNoJobLoggedAnything) {
    report.jobs[0] = {JobOutcome::Succeeded, "", std::nullopt, "", 1};
    report.progress.succeeded = 1;
    report.progress.elapsed = 1;
    EXPECT_EQ(SummaryText(plan, report, fs, "/"),
              "2 jobs: 1 succeeded, 0 failed, 0 done before, 1 not run; 1.0 s\n");
}

TEST(LastLines, SkipsBlankLinesAndCarriageReturns) {
    // Dropping the carriage returns and the two blank lines leaves a, b and c, of which the last
    // two are kept. Fewer lines than asked for are returned as they are, and empty text gives no
    // lines rather than one empty one.
    EXPECT_EQ(LastLines("a\r\nb\r\n\r\n  \nc", 2), (std::vector<std::string>{"b", "c"}));
    EXPECT_EQ(LastLines("only\n", 5), std::vector<std::string>{"only"});
    EXPECT_TRUE(LastLines("", 5).empty());
}

} // namespace
} // namespace quarvel
