#include "cluster/RunStatus.h"

#include "run/JobRecord.h"
#include "tests/core/TextDiff.h"
#include "tests/slurm/SlurmTestSupport.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::SameText;
using test::SlurmPlanTest;

// What a job left in the run folder.
enum class Left { Nothing, Log, LogAndRecord, StaleRecordAndLog, RecordOnly };

struct StatusCase {
    const char* name;
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
    Left left;
    std::size_t done, failed, notRun;
};

class RunStatusTest : public SlurmPlanTest, public ::testing::WithParamInterface<StatusCase> {};

TEST_P(RunStatusTest, CountsTheJobAsItsRecordAndLogSay) {
    Plan p = plan();
    fs.makeFolder("/data/modis/.quarvel");
    const Job& job = p.jobs.at(1);
    const Left left = GetParam().left;
    if (left != Left::Nothing && left != Left::RecordOnly) {
        fs.write(JobLogPathOf(p, job, "/"), "resample log\n", WriteMode::Create);
    }
    if (left == Left::LogAndRecord || left == Left::StaleRecordAndLog || left == Left::RecordOnly) {
        WriteRecord(p, job, "/", fs);
    }
    if (left == Left::StaleRecordAndLog) {
        fs.write(job.inputs.at(0), "granule, downloaded again", WriteMode::Create);
    }
    const RunStatus status = StatusOf(p, fs);
    EXPECT_EQ(status.done, GetParam().done);
    EXPECT_EQ(status.failed.size(), GetParam().failed);
    EXPECT_EQ(status.notRun, GetParam().notRun);
    if (GetParam().failed == 1) {
        EXPECT_EQ(status.failed.at(0), job.id);
    }
}

INSTANTIATE_TEST_SUITE_P(
    Jobs, RunStatusTest,
    ::testing::Values(StatusCase{"NothingLeftIsNotRun", Left::Nothing, 0, 0, 3},
                      StatusCase{"ALogWithoutRecordFailed", Left::Log, 0, 1, 2},
                      StatusCase{"AMatchingRecordIsDone", Left::LogAndRecord, 1, 0, 2},
                      StatusCase{"ARecordAloneIsDone", Left::RecordOnly, 1, 0, 2},
                      StatusCase{"ARecordOfChangedInputsWithItsLogFailed", Left::StaleRecordAndLog,
                                 0, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

TEST_F(SlurmPlanTest, TheReportCountsAndNamesEachFailedJobWithItsLog) {
    Plan p = plan();
    fs.makeFolder("/data/modis/.quarvel");
    WriteRecord(p, p.jobs.at(0), "/", fs);
    fs.write(JobLogPathOf(p, p.jobs.at(1), "/"), "log\n", WriteMode::Create);
    fs.write(JobLogPathOf(p, p.jobs.at(2), "/"), "log\n", WriteMode::Create);
    EXPECT_TRUE(SameText("3 jobs: 1 done, 2 failed, 0 not run\n"
                         "failed: week 02: b.hdf (log " +
                             JobLogPathOf(p, p.jobs.at(1), "/") +
                             ")\n"
                             "failed: it's: c.hdf (log " +
                             JobLogPathOf(p, p.jobs.at(2), "/") + ")\n",
                         StatusReport(p, StatusOf(p, fs))));
}

TEST_F(SlurmPlanTest, TheReportNamesAMosaicJobByItsBandAndTheSourceFolderAsSuch) {
    fs = {};
    fs.addFile("/data/modis", "a.hdf");
    in.mosaic = true;
    in.bandPattern = "1";
    in.productBandCount = 1;
    Plan p = plan();
    fs.makeFolder("/data/modis/.quarvel");
    fs.write(JobLogPathOf(p, p.jobs.at(0), "/"), "log\n", WriteMode::Create);
    EXPECT_TRUE(SameText("1 job: 0 done, 1 failed, 0 not run\n"
                         "failed: (the source folder): band 1 (log " +
                             JobLogPathOf(p, p.jobs.at(0), "/") + ")\n",
                         StatusReport(p, StatusOf(p, fs))));
}

} // namespace
} // namespace quarvel
