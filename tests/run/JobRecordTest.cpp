#include "run/JobRecord.h"

#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"
#include "tests/core/MemoryFileSystem.h"
#include "tests/core/RunSetups.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

class JobRecordTest : public ::testing::Test {
protected:
    JobRecordTest() {
        in = test::PosixRun(ScriptType::PosixShell, "1 1 1", 3);
        fs.addFile("/data/modis/w1", "a.hdf", "granule a");
        fs.addFile("/data/modis/w1", "b.hdf", "granule b");
        fs.addFolder("/data/modis/.quarvel");
    }
    Plan plan() {
        Plan made;
        CreateBatch(in, fs, made);
        return made;
    }

    RunSettings in;
    MemoryFileSystem fs;
};

TEST_F(JobRecordTest, AWrittenRecordMatchesUntilWhatTheJobRunsOnChanges) {
    const Plan first = plan();
    const Job& a = first.job(0);
    EXPECT_FALSE(RecordMatches(first, a, "/", fs));
    WriteRecord(first, a, "/", fs);
    EXPECT_TRUE(RecordMatches(first, a, "/", fs));
    EXPECT_FALSE(fs.hasFile(RecordPathOf(first, a, "/") + ".partial"));
    EXPECT_FALSE(RecordMatches(first, first.job(1), "/", fs));

    // The granule rewritten: its stamp changes, and the record no longer holds.
    fs.write("/data/modis/w1/a.hdf", "granule a, downloaded again", WriteMode::Create);
    EXPECT_FALSE(RecordMatches(first, a, "/", fs));
}

TEST_F(JobRecordTest, ANewPixelSizeChangesTheParameterFileAndSoTheRecord) {
    const Plan first = plan();
    WriteRecord(first, first.job(0), "/", fs);
    in.pixelSize = "500";
    const Plan second = plan();
    EXPECT_EQ(RecordPathOf(first, first.job(0), "/"), RecordPathOf(second, second.job(0), "/"));
    EXPECT_FALSE(RecordMatches(second, second.job(0), "/", fs));
}

TEST_F(JobRecordTest, AJobKeepsItsKeyWhenOtherGranulesArrive) {
    const Plan first = plan();
    in.mosaic = true; // bands, not granules: "band 1" of the folder in either plan
    const Plan mosaic = plan();
    fs.addFile("/data/modis/w1", "c.hdf");
    in.mosaic = false;
    const Plan second = plan();
    ASSERT_EQ(second.jobs.size(), 3u);
    EXPECT_EQ(JobKey(first, first.job(0)), JobKey(second, second.job(0)));
    EXPECT_NE(JobKey(second, second.job(0)), JobKey(second, second.job(2)));
    // The same folder and label in the other mode is another job.
    EXPECT_NE(JobKey(mosaic, mosaic.job(0)), JobKey(first, first.job(0)));
}

TEST_F(JobRecordTest, ARecordOfAFolderOutsideAsciiIsWrittenAsItIsReadBack) {
    // On Windows a text written in the system's code page would come back in it, and the
    // record of "Süd" would never match the one the run expects.
    fs.addFile("/data/modis/S\xC3\xBC"
               "d",
               "c.hdf", "granule c");
    const Plan made = plan();
    const Job c = made.job(made.jobs.size() - 1);
    WriteRecord(made, c, "/", fs);
    EXPECT_EQ(fs.encodingOf(RecordPathOf(made, c, "/")), TextEncoding::Bytes);
    EXPECT_TRUE(RecordMatches(made, c, "/", fs));
}

TEST_F(JobRecordTest, ARecordCutShortDoesNotMatch) {
    const Plan first = plan();
    const Job& a = first.job(0);
    WriteRecord(first, a, "/", fs);
    const std::string whole = *fs.read(RecordPathOf(first, a, "/"));
    fs.write(RecordPathOf(first, a, "/"), whole.substr(0, whole.size() / 2), WriteMode::Create);
    EXPECT_FALSE(RecordMatches(first, a, "/", fs));
}

TEST_F(JobRecordTest, TheRunFolderIsNeverAFolderOfGranules) {
    const Plan made = plan();
    ASSERT_EQ(made.folders.size(), 1u);
    EXPECT_EQ(made.folders[0].name, "w1");
}

} // namespace
} // namespace quarvel
