/*
 * Checks what a run plans to do and how the plan reaches the disk. The fixture holds settings and
 * a hand-made folder listing; a test adjusts the settings and then calls plan(), which builds the
 * jobs, steps, files and cleanup to be compared. Other tests settle the script after a run, copy
 * and move plans, and write a long script to a file system in memory to compare it with its
 * rendering. Jobs are asked for through Plan::job, by an index that counts through all folders.
 */
#include "MemoryFileSystem.h"
#include "WrittenFiles.h"
#include "core/Defaults.h"
#include "core/output/ScriptOutput.h"
#include "core/plan/PlanBuilder.h"
#include "core/plan/PlanWriter.h"
#include "core/script/ScriptWriter.h"
#include "tests/core/RunSetups.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace quarvel {
namespace {

using test::WrittenFiles;

// The plan of a two-folder tree, checked as data: no text is rendered.
class PlanTest : public ::testing::Test {
protected:
    // The pattern selects bands 1 and 3 of three, so a mistake between a band's number and its
    // position in the selection shows up.
    PlanTest() {
        in = test::PosixRun(ScriptType::PosixShell, "1 0 1", 3);
        listing.folders.resize(2);
        listing.folders[0].name = "week01";
        // notes.txt must be passed over, and a2.HDF must count as a granule in spite of its
        // capitals.
        listing.folders[0].files = {"a1.hdf", "notes.txt", "a2.HDF"};
        listing.folders[1].name = "week02";
        listing.folders[1].files = {"b1.hdf"};
    }
    // Reads the settings at the time of the call, so a test must change `in` before it.
    Plan plan() const { return BuildPlan(in, listing, TargetOf(in.scriptType)); }

    static std::vector<std::string> Paths(const Plan& plan, std::size_t folder) {
        std::vector<std::string> paths;
        for (const PlannedFile& file : WrittenFiles(plan, folder)) {
            paths.push_back(file.path);
        }
        return paths;
    }

    RunSettings in;
    SourceListing listing;
};

TEST_F(PlanTest, PerGranuleOneResampleJobPerGranuleAndTheParameterFilesRemovedAfter) {
    const Plan p = plan();
    EXPECT_EQ(p.logPath, "/data/modis/resample.log");
    EXPECT_EQ(p.scriptPath, "/data/modis/!process-modis.sh");
    ASSERT_EQ(p.folders.size(), 2u);
    // Two granules in week01 and one in week02 give three jobs; notes.txt gives none.
    ASSERT_EQ(p.jobs.size(), 3u);

    const FolderPlan& w1 = p.folders[0];
    EXPECT_EQ(w1.path, "/data/modis/week01");
    EXPECT_EQ(Paths(p, 0),
              (std::vector<std::string>{"/data/modis/week01/files.prm", "/data/modis/week01/A1.prm",
                                        "/data/modis/week01/A2.prm"}));
    // The numbers are places in the whole plan's job list, not in the folder: week01 has 0 and 1,
    // and week02 goes on with 2.
    EXPECT_EQ(w1.jobs, (std::vector<std::size_t>{0, 1}));
    EXPECT_EQ(p.folders[1].jobs, (std::vector<std::size_t>{2}));

    const Job& a2 = p.job(1);
    EXPECT_EQ(a2.id, 1u);
    EXPECT_EQ(a2.folder, 0u);
    EXPECT_EQ(a2.label, "a2.HDF");
    EXPECT_EQ(a2.workingFolder, "/data/modis/week01");
    ASSERT_EQ(a2.steps.size(), 1u);
    EXPECT_TRUE(std::holds_alternative<Resample>(a2.steps[0]));
    EXPECT_EQ(ProgramOf(a2.steps[0]), "/opt/mrt/bin/resample");
    EXPECT_EQ(ArgumentsOf(a2.steps[0]),
              (std::vector<std::string>{"-p", "/data/modis/week01/A2.prm", "-g",
                                        "/data/modis/resample.log"}));
    // Inputs keep the spelling on disk, a2.HDF, while the names made for the run use the stem in
    // capitals, A2.
    EXPECT_EQ(a2.inputs, std::vector<std::string>{"/data/modis/week01/a2.HDF"});
    // A pattern without a folder, unlike the inputs, which are full paths.
    EXPECT_EQ(a2.expectedOutputs, std::vector<std::string>{"A2_res.*.tif"});
    EXPECT_EQ(a2.logFile, "/data/modis/resample.log");

    // Three files are written for week01 but only two are removed.
    ASSERT_EQ(CleanupOf(p, 0).size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Remove>(CleanupOf(p, 0)[1]));
    EXPECT_EQ(ArgumentsOf(CleanupOf(p, 0)[1]),
              std::vector<std::string>{"/data/modis/week01/A2.prm"});
}

TEST_F(PlanTest, MosaicOneJobPerSelectedBandMosaicThenResample) {
    in.mosaic = true;
    const Plan p = plan();
    EXPECT_EQ(p.scriptPath, "/data/modis/!process-modis-mosaics.sh");
    // Two selected bands in each of two folders make four jobs.
    ASSERT_EQ(p.jobs.size(), 4u); // bands 1 and 3 of each folder

    const FolderPlan& w1 = p.folders[0];
    EXPECT_EQ(Paths(p, 0), (std::vector<std::string>{"/data/modis/week01/files.prm",
                                                     "/data/modis/week01/mosaic_b1.prm",
                                                     "/data/modis/week01/mosaic_b3.prm"}));
    // The folder's second job is band 3, because the unselected band 2 gets no job.
    const Job& band3 = p.job(w1.jobs.at(1));
    EXPECT_EQ(band3.label, "band 3");
    ASSERT_EQ(band3.steps.size(), 2u);
    EXPECT_TRUE(std::holds_alternative<Mosaic>(band3.steps[0]));
    EXPECT_EQ(ProgramOf(band3.steps[0]), "/opt/mrt/bin/mrtmosaic");
    // Each mosaic takes a single band, so the pattern "1 0 1" becomes "0 0 1" for band 3. The
    // files are given by bare name here, unlike the full paths of the per-granule jobs.
    EXPECT_EQ(
        ArgumentsOf(band3.steps[0]),
        (std::vector<std::string>{"-i", "files.prm", "-s", "0 0 1", "-o", "week01_mos_b3.hdf"}));
    EXPECT_TRUE(std::holds_alternative<Resample>(band3.steps[1]));
    EXPECT_EQ(ArgumentsOf(band3.steps[1]),
              (std::vector<std::string>{"-p", "mosaic_b3.prm", "-g", "/data/modis/resample.log"}));
    // The mosaic reads every granule of the folder, so each band's job lists them all as inputs.
    EXPECT_EQ(band3.inputs,
              (std::vector<std::string>{"/data/modis/week01/a1.hdf", "/data/modis/week01/a2.HDF"}));
    EXPECT_EQ(band3.expectedOutputs, std::vector<std::string>{"week01_mos_b3_res.*.tif"});

    // The intermediates go once every band of the folder is done: three removals a band.
    ASSERT_EQ(CleanupOf(p, 0).size(), 6u);
    // With three removals a band, band 3 has places 3 to 5. It starts with the shared files.prm,
    // so that file is listed for each band, and it ends with its own mosaic.
    EXPECT_EQ(ArgumentsOf(CleanupOf(p, 0)[3]), std::vector<std::string>{"files.prm"});
    EXPECT_EQ(ArgumentsOf(CleanupOf(p, 0)[5]), std::vector<std::string>{"week01_mos_b3.hdf"});
}

TEST_F(PlanTest, MosaicKeepingIntermediatesHasNoCleanup) {
    in.mosaic = true;
    in.removeIntermediates = false;
    const Plan p = plan();
    EXPECT_TRUE(CleanupOf(p, 0).empty());
    EXPECT_TRUE(CleanupOf(p, 1).empty());
    EXPECT_EQ(p.jobs.size(), 4u);
}

struct AfterRunCase {
    const char* name;
    bool mosaic;
    bool removeIntermediates;
    // Expected both of ScriptOutlivesRun, which judges by the plan, and of the file after
    // SettleScriptAfterRun.
    bool scriptStays;
    friend void PrintTo(const AfterRunCase& c, std::ostream* os) { *os << c.name; }
};

class ScriptAfterRunTest : public PlanTest, public ::testing::WithParamInterface<AfterRunCase> {};

// A run cleans up each folder whose jobs all succeeded; the script stays only where that
// cleanup removes nothing it reads, and the summary says when it went.
TEST_P(ScriptAfterRunTest, StaysOnlyWhereItStillWorks) {
    in.mosaic = GetParam().mosaic;
    in.removeIntermediates = GetParam().removeIntermediates;
    const Plan p = plan();
    test::MemoryFileSystem fs;
    // The plan is not written in this test, so a file of the script's name is put in place for
    // SettleScriptAfterRun to keep or remove.
    fs.addFile("/data/modis", p.scriptPath.substr(p.scriptPath.rfind('/') + 1));
    const std::string note = SettleScriptAfterRun(p, fs);
    EXPECT_EQ(ScriptOutlivesRun(p), GetParam().scriptStays);
    EXPECT_EQ(fs.hasFile(p.scriptPath), GetParam().scriptStays);
    // The note is empty exactly when the script stays.
    EXPECT_EQ(note.empty(), GetParam().scriptStays) << note;
    if (!GetParam().scriptStays) {
        EXPECT_NE(note.find(p.scriptPath.substr(p.scriptPath.rfind('/') + 1) + " reads"),
                  std::string::npos)
            << note;
    }
}

// Without mosaics the script goes even when intermediates are kept, since removeIntermediates
// makes a difference only in mosaic mode. Only the last row leaves the script.
INSTANTIATE_TEST_SUITE_P(Modes, ScriptAfterRunTest,
                         ::testing::Values(AfterRunCase{"PerGranule", false, true, false},
                                           AfterRunCase{"PerGranuleKeeping", false, false, false},
                                           AfterRunCase{"MosaicRemoving", true, true, false},
                                           AfterRunCase{"MosaicKeeping", true, false, true}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(PlanTest, NoSelectedBandInMosaicModeIsRefused) {
    in.mosaic = true;
    in.bandPattern = "0 0 0";
    // The refusal comes while the plan is built, before there is anything to write.
    EXPECT_THROW(plan(), BatchError);
}

TEST_F(PlanTest, ACopiedMovedOrAssignedPlanMakesItsJobsFromItsOwnFolders) {
    // MRT's jobs are made from the plan's folders when asked: a copy must ask its own.
    Plan original = plan();
    Plan copy = original;
    // The change is made after copying: the original's job must show it and the copy's must not. A
    // copy that still looked at the original's folders would report "changed.hdf" too.
    original.folders[0].granules[1] = "changed.hdf";
    EXPECT_EQ(original.job(1).label, "changed.hdf");
    EXPECT_EQ(copy.job(1).label, "a2.HDF");

    Plan moved = std::move(copy);
    EXPECT_EQ(std::get<Resample>(moved.job(1).steps.at(0)).parameterFile,
              "/data/modis/week01/A2.prm");
    Plan assigned;
    assigned = moved;
    // Emptying the source of the assignment shows that the assigned plan does not depend on it;
    // job 2 can still be made from its own week02.
    moved.folders.clear();
    EXPECT_EQ(assigned.job(2).label, "b1.hdf");
    EXPECT_EQ(assigned.job(2).inputs, std::vector<std::string>{"/data/modis/week02/b1.hdf"});
}

TEST_F(PlanTest, PlanningReadsNoDiskAndRepeatsItself) {
    // BuildPlan takes no file system at all; two plans of one listing are the same data.
    const Plan first = plan();
    const Plan second = plan();
    ASSERT_EQ(first.jobs.size(), second.jobs.size());
    for (std::size_t i = 0; i < first.jobs.size(); ++i) {
        EXPECT_EQ(ArgumentsOf(first.job(i).steps[0]), ArgumentsOf(second.job(i).steps[0]));
    }
    // Place 1 is the parameter file of b1.hdf, behind files.prm, so the rendered text is compared
    // as well as the arguments.
    EXPECT_EQ(WrittenFiles(first, 1)[1].text, WrittenFiles(second, 1)[1].text);
}

// A script of several mebibytes is written in pieces as it is rendered; one whose lines hold
// a "!" (which changes its header) is rendered whole. Either way the file is the rendering.
struct LongScriptCase {
    ScriptType type;
    const char* folder;
    friend void PrintTo(const LongScriptCase& c, std::ostream* os) {
        *os << (c.type == ScriptType::WindowsBatch ? "batch, " : "shell, ") << c.folder;
    }
};

class LongScriptTest : public ::testing::TestWithParam<LongScriptCase> {};

TEST_P(LongScriptTest, TheWrittenScriptIsTheRenderedOne) {
    RunSettings in = InitialRunSettings();
    in.scriptType = GetParam().type;
    in.sourceFolder = in.scriptType == ScriptType::WindowsBatch ? "C:\\data\\" : "/data/";
    in.mrtFolder = in.scriptType == ScriptType::WindowsBatch ? "C:\\MRT\\bin\\" : "/opt/mrt/bin/";
    in.bandPattern = "1 0 1";
    in.productBandCount = 3;
    SourceListing listing;
    // Three folders of 4,000 granules: about 2 MB of script.
    for (const char* week : {"week01", GetParam().folder, "week03"}) {
        ListedFolder& folder = listing.folders.emplace_back();
        folder.name = week;
        for (int i = 0; i < 4000; ++i) {
            char name[64];
            // The number is padded to five digits, so all names are distinct and 45 characters
            // long, which fits the 64 bytes with the terminating zero.
            std::snprintf(name, sizeof name, "MOD13Q1.A2009001.h%05d.005.2009018000000.hdf", i);
            folder.files.emplace_back(name);
        }
    }
    // One writer supplies the target for planning, writes the script and renders it for
    // comparison, so both texts come from the same dialect.
    const std::unique_ptr<ScriptWriter> writer = MakeScriptWriter(in.scriptType);
    const Plan plan = BuildPlan(in, listing, writer->target());
    test::MemoryFileSystem fs;
    // The listing was made by hand, so its folders have to be created before the plan's files are
    // written into them.
    for (const FolderPlan& folder : plan.folders) {
        fs.addFolder(folder.path);
    }
    WritePlan(plan, *writer, fs);
    const std::string rendered = writer->render(plan);
    // Makes sure that the script is over 2 MiB (2 << 20 is 2,097,152 bytes), so the test really
    // covers a long one.
    ASSERT_GT(rendered.size(), std::size_t{2} << 20);
    const std::string& script = fs.file(plan.scriptPath);
    EXPECT_EQ(script.size(), rendered.size());
    // Compared as a truth value because EXPECT_EQ would print both texts, megabytes each, on a
    // failure; the sizes are compared first to give a readable hint.
    EXPECT_TRUE(script == rendered);
}

INSTANTIATE_TEST_SUITE_P(BothDialects, LongScriptTest,
                         ::testing::Values(LongScriptCase{ScriptType::WindowsBatch, "week02"},
                                           LongScriptCase{ScriptType::WindowsBatch, "week!02"},
                                           LongScriptCase{ScriptType::PosixShell, "week02"},
                                           LongScriptCase{ScriptType::PosixShell, "week!02"}),
                         [](const ::testing::TestParamInfo<LongScriptCase>& info) {
                             // GoogleTest does not accept a "!" in a test name, so the folder is
                             // turned into a word: week!02 gives WithBang and week02 gives Plain.
                             return std::string(info.param.type == ScriptType::WindowsBatch
                                                    ? "Batch"
                                                    : "Shell") +
                                    (std::string(info.param.folder).find('!') != std::string::npos
                                         ? "WithBang"
                                         : "Plain");
                         });

} // namespace
} // namespace quarvel
