/*
 * Checks how StatusOf sorts the jobs of a plan into done, failed, not run and stopped, and how
 * StatusReport words the result. Each test builds a plan over the fixture's memory disk, leaves
 * there the logs, records and outputs that finished or broken jobs would leave, and then asks for
 * the status. No job is run. The order matters: outputs come before the record that vouches for
 * them, and damage is done only after the record is written.
 */
#include "cluster/RunStatus.h"

#include "run/JobRecord.h"
#include "tests/common/TinyTiff.h"
#include "tests/core/TextDiff.h"
#include "tests/slurm/SlurmTestSupport.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::SameText;
using test::SlurmPlanTest;

// What a job that succeeded leaves beside its granule: one whole GeoTIFF per layer the
// pattern ("1 0 1") selects, of each expected output; the first `layers` of them only.
// The first output of `job` on the memory disk.
std::string FirstMatch(test::MemoryFileSystem& fs, const Job& job) {
    // Call it only after an output was left: at(0) has nothing to return when the pattern matches
    // no file.
    const ListingOutputFinder finder(fs);
    return job.workingFolder + "/" +
           finder.find(job.workingFolder, job.expectedOutputs.at(0)).at(0);
}
// The limit counts files over all patterns of the job, not per pattern. With 1, only the
// sur_refl_b01 file of the first pattern is made. The returned list can be given to WriteRecord
// for a record that names its outputs.
std::vector<RecordedOutput> LeaveOutputs(test::MemoryFileSystem& fs, const Job& job,
                                         std::size_t layers = 2) {
    std::vector<RecordedOutput> left;
    for (const std::string& pattern : job.expectedOutputs) {
        for (const char* layer : {"sur_refl_b01", "sur_refl_b03"}) {
            if (left.size() == layers) {
                break;
            }
            std::string name = pattern;
            // The '*' of a pattern stands for the layer, so it is replaced to get a real file
            // name; a pattern without one is used as it is.
            const std::size_t star = name.find('*');
            if (star != std::string::npos) {
                name.replace(star, 1, layer);
            }
            const std::string path = job.workingFolder + "/" + name;
            fs.write(path, test::TinyTiff({}), WriteMode::Create, TextEncoding::Bytes);
            // The stamp is taken after the write, since it must describe the file as it now stands
            // on disk.
            left.push_back({name, *fs.stamp(path)});
        }
    }
    return left;
}

// What a job left in the run folder.
enum class Left {
    Nothing,
    Log,
    LogAndRecord,
    // The record is written first and the input changed afterwards, so the record no longer fits
    // the granule.
    StaleRecordAndLog,
    RecordOnly,
    LogAndStoppedMark,
    JobLineRecordOutputCut,    // the cluster's record; MRT exited 0 on a full disk
    JobLineRecordOutputGone,   // the cluster's record; its output deleted since
    RunnerRecordOutputGone,    // the runner's record, naming the output; deleted since
    RunnerRecordOutputEmptied, // likewise, truncated to 0 bytes
    JobLineRecordOneLayer,     // the cluster's record; MRT made one layer of two
    RunnerRecordOneLayer,      // the runner's record, naming one layer of two
};

struct StatusCase {
    const char* name;
    // GoogleTest finds this overload by the argument's type and prints the case's name instead of
    // its raw bytes.
    friend void PrintTo(const StatusCase& c, std::ostream* os) { *os << c.name; }
    Left left;
    // The four counts add up to the plan's 3 jobs in every row. stopped has a default, so only the
    // row about a stopped job gives a fourth number.
    std::size_t done, failed, notRun, stopped = 0;
};

// The fixture is an ordinary test class, so the parameter comes in through WithParamInterface
// beside it.
class RunStatusTest : public SlurmPlanTest, public ::testing::WithParamInterface<StatusCase> {};

// Only job 1 is touched. Jobs 0 and 2 have neither log nor record and make up the 2 not run in
// every row but the first, where job 1 joins them.
TEST_P(RunStatusTest, CountsTheJobAsItsRecordAndLogSay) {
    Plan p = plan();
    fs.makeFolder("/data/modis/.quarvel");
    const Job& job = p.job(1);
    const Left left = GetParam().left;
    // Every state with a trace of the job gets a log, except the one that tests a record standing
    // alone.
    if (left != Left::Nothing && left != Left::RecordOnly) {
        fs.write(JobLogPathOf(p, job, "/"), "resample log\n", WriteMode::Create);
    }
    if (left == Left::LogAndRecord || left == Left::StaleRecordAndLog || left == Left::RecordOnly) {
        LeaveOutputs(fs, job);
        // Without a list of outputs this is the record as the cluster's job line leaves it; the
        // runner's cases pass the list as a fifth argument.
        WriteRecord(p, job, "/", fs);
    }
    if (left == Left::LogAndStoppedMark) {
        MarkStopped(p, job, "/", fs);
    }
    if (left == Left::JobLineRecordOutputCut || left == Left::JobLineRecordOutputGone) {
        LeaveOutputs(fs, job);
        WriteRecord(p, job, "/", fs);
        const std::string layer = FirstMatch(fs, job);
        if (left == Left::JobLineRecordOutputGone) {
            fs.remove(layer);
        } else {
            // One byte less than a whole TIFF: the file is there and not empty, so only a look at
            // its content can show that it is cut.
            const std::string tiff = test::TinyTiff({});
            fs.write(layer, tiff.substr(0, tiff.size() - 1), WriteMode::Create,
                     TextEncoding::Bytes);
        }
    }
    if (left == Left::JobLineRecordOneLayer) {
        LeaveOutputs(fs, job, 1);
        WriteRecord(p, job, "/", fs);
    }
    if (left == Left::RunnerRecordOneLayer) {
        // The record and the disk agree on one layer, yet the pattern selects two, so the job must
        // still count as failed.
        WriteRecord(p, job, "/", fs, LeaveOutputs(fs, job, 1));
    }
    if (left == Left::RunnerRecordOutputGone || left == Left::RunnerRecordOutputEmptied) {
        WriteRecord(p, job, "/", fs, LeaveOutputs(fs, job));
        const std::string layer = FirstMatch(fs, job);
        if (left == Left::RunnerRecordOutputGone) {
            fs.remove(layer);
        } else {
            fs.write(layer, "", WriteMode::Create, TextEncoding::Bytes);
        }
    }
    if (left == Left::StaleRecordAndLog) {
        // Comes after the record was written; before it, the record would describe the new content
        // and the job would count as done.
        fs.write(job.inputs.at(0), "granule, downloaded again", WriteMode::Create);
    }
    const ListingOutputFinder finder(fs);
    const RunStatus status = StatusOf(p, fs, &finder);
    EXPECT_EQ(status.done, GetParam().done);
    EXPECT_EQ(status.failed.size(), GetParam().failed);
    EXPECT_EQ(status.notRun, GetParam().notRun);
    EXPECT_EQ(status.stopped.size(), GetParam().stopped);
    // Checks that the failure is put down to job 1 and not merely counted.
    if (GetParam().failed == 1) {
        EXPECT_EQ(status.failed.at(0), job.id);
    }
}

// The numbers are done, failed, not run and, where given, stopped. A fitting record is enough for
// done even without a log, while a log without a fitting record and whole outputs means failed.
INSTANTIATE_TEST_SUITE_P(
    Jobs, RunStatusTest,
    ::testing::Values(
        StatusCase{"NothingLeftIsNotRun", Left::Nothing, 0, 0, 3},
        StatusCase{"ALogWithoutRecordFailed", Left::Log, 0, 1, 2},
        StatusCase{"AMatchingRecordIsDone", Left::LogAndRecord, 1, 0, 2},
        StatusCase{"ARecordAloneIsDone", Left::RecordOnly, 1, 0, 2},
        StatusCase{"ARecordOfChangedInputsWithItsLogFailed", Left::StaleRecordAndLog, 0, 1, 2},
        StatusCase{"AStoppedJobIsStoppedNotFailed", Left::LogAndStoppedMark, 0, 0, 2, 1},
        StatusCase{"AJobLineRecordWithACutOutputFailed", Left::JobLineRecordOutputCut, 0, 1, 2},
        StatusCase{"AJobLineRecordWithoutItsOutputFailed", Left::JobLineRecordOutputGone, 0, 1, 2},
        StatusCase{"ARunnerRecordWhoseOutputWasDeletedFailed", Left::RunnerRecordOutputGone, 0, 1,
                   2},
        StatusCase{"ARunnerRecordWhoseOutputWasEmptiedFailed", Left::RunnerRecordOutputEmptied, 0,
                   1, 2},
        StatusCase{"AJobLineRecordWithOneLayerOfTwoFailed", Left::JobLineRecordOneLayer, 0, 1, 2},
        StatusCase{"ARunnerRecordNamingOneLayerOfTwoFailed", Left::RunnerRecordOneLayer, 0, 1, 2}),
    [](const auto& info) { return std::string(info.param.name); });

// Job 0 gets outputs and a record, jobs 1 and 2 only a log, which gives 1 done and 2 failed. The
// failed ones are listed in plan order, and a folder name with a quote, "it's", is printed
// unchanged.
TEST_F(SlurmPlanTest, TheReportCountsAndNamesEachFailedJobWithItsLog) {
    Plan p = plan();
    fs.makeFolder("/data/modis/.quarvel");
    LeaveOutputs(fs, p.job(0));
    WriteRecord(p, p.job(0), "/", fs);
    fs.write(JobLogPathOf(p, p.job(1), "/"), "log\n", WriteMode::Create);
    fs.write(JobLogPathOf(p, p.job(2), "/"), "log\n", WriteMode::Create);
    const ListingOutputFinder finder(fs);
    EXPECT_TRUE(SameText("3 jobs: 1 done, 2 failed, 0 not run\n"
                         "failed: week 02: b.hdf (log " +
                             JobLogPathOf(p, p.job(1), "/") +
                             ")\n"
                             "failed: it's: c.hdf (log " +
                             JobLogPathOf(p, p.job(2), "/") + ")\n",
                         StatusReport(p, StatusOf(p, fs, &finder))));
}

TEST_F(SlurmPlanTest, TheReportNamesAMosaicJobByItsBandAndTheSourceFolderAsSuch) {
    // Drops the fixture's granules; this and the changes to the settings must come before plan(),
    // which works from both.
    fs = {};
    fs.addFile("/data/modis", "a.hdf");
    in.mosaic = true;
    // One band and one granule make a single mosaic job, which also brings out the singular "1
    // job".
    in.bandPattern = "1";
    in.productBandCount = 1;
    Plan p = plan();
    fs.makeFolder("/data/modis/.quarvel");
    fs.write(JobLogPathOf(p, p.job(0), "/"), "log\n", WriteMode::Create);
    const ListingOutputFinder finder(fs);
    EXPECT_TRUE(SameText("1 job: 0 done, 1 failed, 0 not run\n"
                         "failed: (the source folder): band 1 (log " +
                             JobLogPathOf(p, p.job(0), "/") + ")\n",
                         StatusReport(p, StatusOf(p, fs, &finder))));
}

// Jobs a filter leaves out are neither run nor forgotten: their records stay, and a run
// without the filter finds them done; each date's mosaics keep records of their own.
struct FilteredRecordCase {
    const char* name;
    friend void PrintTo(const FilteredRecordCase& c, std::ostream* os) { *os << c.name; }
    bool mosaic;
    // Narrower than or different from laterWith, so the later plan holds jobs that were never
    // recorded.
    GranuleChoice doneWith; // the run whose jobs all succeeded
    GranuleChoice laterWith;
    std::size_t done, notRun;
};

class FilteredRecords : public SlurmPlanTest,
                        public ::testing::WithParamInterface<FilteredRecordCase> {};

TEST_P(FilteredRecords, StayAndCountAsDoneWhenTheFilterChanges) {
    const FilteredRecordCase& c = GetParam();
    fs = {};
    // Two dates by two tiles make four granules, with the tile as their content.
    for (const char* date : {"A2009001", "A2009009"}) {
        for (const char* tile : {"h20v02", "h21v02"}) {
            fs.addFile("/data/modis/season",
                       std::string("MOD09Q1.") + date + "." + tile + ".005.hdf", tile);
        }
    }
    in.mosaic = c.mosaic;
    in.granules = c.doneWith;
    const Plan first = plan();
    fs.makeFolder("/data/modis/.quarvel");
    // Every job of the first plan succeeds, each with outputs and a record that names them.
    for (std::size_t id = 0; id < first.jobs.size(); ++id) {
        const Job job = first.job(id);
        WriteRecord(first, job, "/", fs, LeaveOutputs(fs, job));
    }
    // The second plan sees the same disk under the other filter, so only the records can tell it
    // what was done before.
    in.granules = c.laterWith;
    const Plan later = plan();
    const ListingOutputFinder finder(fs);
    const RunStatus status = StatusOf(later, fs, &finder);
    EXPECT_EQ(status.done, c.done);
    EXPECT_EQ(status.notRun, c.notRun);
    EXPECT_TRUE(status.failed.empty());
    // Planning again and asking for the status must not delete a record, even one whose job the
    // later plan leaves out.
    for (std::size_t id = 0; id < first.jobs.size(); ++id) {
        EXPECT_TRUE(fs.hasFile(RecordPathOf(first, first.job(id), "/")));
    }
}

// The end date stays empty and tiles are not taken from the area; an empty start or tile text sets
// no limit.
GranuleChoice Choice(bool byDate, const char* from, const char* tiles) {
    return GranuleChoice{byDate, from, "", tiles, false};
}

// The start 2009-01-09 is day 009, so it keeps A2009009 and leaves out A2009001. One tile of two
// dates is 2 of 4 granules, hence 2 done and 2 not run later; switching to the other tile finds 0
// done of its 2. For mosaics, each date has one job per selected band, two with "1 0 1", so the
// later date's 2 are done and the earlier date's 2 are not run.
INSTANTIATE_TEST_SUITE_P(OneTileThenAll, FilteredRecords,
                         ::testing::Values(FilteredRecordCase{"GranulesOfATileThenEveryTile", false,
                                                              Choice(false, "", "h20v02"),
                                                              Choice(false, "", ""), 2, 2},
                                           FilteredRecordCase{"GranulesOfATileThenTheOther", false,
                                                              Choice(false, "", "h20v02"),
                                                              Choice(false, "", "h21v02"), 0, 2},
                                           FilteredRecordCase{"GranulesGroupedThenNot", false,
                                                              Choice(true, "2009-01-09", ""),
                                                              Choice(false, "", ""), 2, 2},
                                           FilteredRecordCase{"MosaicsOfALaterDateThenOfEveryDate",
                                                              true, Choice(true, "2009-01-09", ""),
                                                              Choice(true, "", ""), 2, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarvel
