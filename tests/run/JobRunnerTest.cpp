/*
 * Runs whole job plans through RunJobs without starting a process, and checks what ends up in the
 * report, the launcher's requests and the memory file system. A test changes the settings, has
 * CreateBatch turn them into a plan, gives a FakeLauncher a behaviour for its programs, and runs.
 * The fixture's settings, file system, plan, options and cancel flag are shared by these steps, so
 * settings must change before the plan is made. Files outlive a run, and the tests of resuming
 * rest on that: they plan again and run a second launcher over what the first one left.
 */
#include "run/JobRunner.h"

#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"
#include "run/JobRecord.h"
#include "run/TiffCheck.h"
#include "tests/core/RunSetups.h"
#include "tests/core/TableGranuleReader.h"
#include "tests/run/FakeLauncher.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace quarvel {
namespace {

using test::FakeLauncher;
using test::FakeProgram;
using test::MemoryFileSystem;

// A start time plus infinity stays infinity, so FakeLauncher never sees such a program end by
// itself. Only terminate or kill ends it, and a test that uses this needs a cancel or a job
// timeout, or its run would not finish.
constexpr double Forever = std::numeric_limits<double>::infinity();

// A source folder of two subfolders of granules, planned by CreateBatch as the command line
// plans it, and run against the fake launcher on its fake clock.
class JobRunnerTest : public ::testing::Test {
public:
    // Without mosaic the plan has five jobs, ids 0 to 4 for a.hdf to e.hdf. With mosaic it has
    // six, bands 1 to 3 of w1 and then of w2. Expected counts and ids in the tests below rest on
    // this layout.
    JobRunnerTest() {
        in = test::PosixRun(ScriptType::PosixShell, "1 1 1", 3);
        for (const char* granule : {"a.hdf", "b.hdf", "c.hdf"}) {
            fs.addFile("/data/modis/w1", granule, std::string("granule ") + granule);
        }
        for (const char* granule : {"d.hdf", "e.hdf"}) {
            fs.addFile("/data/modis/w2", granule, std::string("granule ") + granule);
        }
    }

    // Call it after the last change to `in`. The plan is emptied first, so that a second call does
    // not add to the jobs of the first, and it is assigned in place, so a launcher's reference to
    // `plan` stays bound to the same object.
    void makePlan() {
        plan = Plan();
        CreateBatch(in, fs, plan);
    }

    // Timeouts and elapsed times are measured on the launcher's fake clock, which moves only
    // inside wait(). The clock holds a reference to this launcher, so each run binds it anew.
    RunReport run(FakeLauncher& launcher) {
        options.clock = [&launcher] { return launcher.clock; };
        return RunJobs(plan, fs, launcher, options, observer, cancel);
    }

    // For a run whose report or effect on the files is all that matters. The launcher ends with
    // this call while options.clock still refers to it, so go through run() again before anything
    // reads the clock.
    RunReport runPlan() {
        FakeLauncher launcher(plan, fs);
        return run(launcher);
    }

    // Returns a copy of the first job with this label. Band labels occur once in each folder, so
    // "band 2" finds the one of w1, and a test that means a certain folder compares workingFolder
    // as well. A label the plan lacks throws, which fails the test instead of checking another
    // job.
    Job jobLabelled(const std::string& label) const {
        for (const Job& job : JobsOf(plan)) {
            if (job.label == label) {
                return job;
            }
        }
        throw std::logic_error("no job " + label);
    }

    // Results are looked up by job id, not by the order in which jobs ended; at() throws when the
    // report has no entry for the id.
    JobOutcome outcomeOf(const RunReport& report, const std::string& label) const {
        return report.jobs.at(jobLabelled(label).id).outcome;
    }

    // Looks for the first layer only, under the name the fake gives it when the plan knows no
    // layer names: for a.hdf the pattern A_res.*.tif becomes A_res.layer1.tif.
    bool outputOf(const std::string& label) const {
        const Job& job = jobLabelled(label);
        return fs.hasFile(job.workingFolder + "/" +
                          FakeLauncher::OutputName(job.expectedOutputs.at(0)));
    }

    // Read by makePlan alone; a change made after planning has no effect until the next makePlan.
    RunSettings in;
    // Holds granules, parameter files, logs, records and outputs, and is not reset between two
    // runs of one test.
    MemoryFileSystem fs;
    Plan plan;
    RunOptions options;
    RunObserver observer;
    // RunJobs reads it and nothing here clears it, so a test that runs again after a stop must set
    // it back to false itself.
    std::atomic<bool> cancel{false};
};

// --- How many run at once ---

struct ConcurrencyCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name; without it a
    // failing case would be shown as raw bytes. The other case structs below do the same.
    friend void PrintTo(const ConcurrencyCase& c, std::ostream* os) { *os << c.name; }
    std::size_t jobs;
    bool mosaic;
    // The smaller of `jobs` and the plan's number of jobs: 8 places for 5 granules give 5, and 16
    // places for 6 bands give 6.
    std::size_t expectedAtOnce;
};

class Concurrency : public JobRunnerTest, public ::testing::WithParamInterface<ConcurrencyCase> {};

// The peak is compared for equality, so the test fails both when the run starts too many programs
// and when it leaves a place free while work is waiting.
TEST_P(Concurrency, NeverMoreThanAskedAndAsManyAsThereIsWorkFor) {
    in.mosaic = GetParam().mosaic;
    makePlan();
    options.jobs = GetParam().jobs;
    FakeLauncher launcher(plan, fs);
    // Programs of different lengths, so that the run keeps refilling free places.
    launcher.behave = [](const ProcessRequest&, const Job& job) {
        FakeProgram program;
        // Ids 0 to 4 run for 1, 2, 3, 1 and 2 seconds, so places come free at different moments.
        program.runsFor = 1 + static_cast<double>(job.id % 3);
        return program;
    };
    const RunReport report = run(launcher);
    EXPECT_EQ(launcher.mostAtOnce, GetParam().expectedAtOnce);
    EXPECT_EQ(report.progress.succeeded, plan.jobs.size());
    EXPECT_EQ(report.progress.failed, 0u);
}

// Six bands at once is possible only when w1 and w2 run side by side; a run that took one folder
// after the other would peak at three.
INSTANTIATE_TEST_SUITE_P(JobRunner, Concurrency,
                         ::testing::Values(ConcurrencyCase{"OneAtATime", 1, false, 1},
                                           ConcurrencyCase{"TwoOfFiveGranules", 2, false, 2},
                                           ConcurrencyCase{"FourOfFiveGranules", 4, false, 4},
                                           ConcurrencyCase{"MorePlacesThanGranules", 8, false, 5},
                                           ConcurrencyCase{"BandsOfBothFoldersSideBySide", 6, true,
                                                           6},
                                           ConcurrencyCase{"MorePlacesThanBands", 16, true, 6}),
                         [](const auto& info) { return std::string(info.param.name); });

// --- Steps, their folder, their environment, their log ---

TEST_F(JobRunnerTest, AStepStartsInItsFolderWithMrtsDataFolderAndLogsToItsJobLog) {
    makePlan();
    FakeLauncher launcher(plan, fs);
    run(launcher);
    ASSERT_EQ(launcher.requests.size(), 5u);
    for (const ProcessRequest& request : launcher.requests) {
        // jobOf finds the job by folder, program, -p and -o but not by the log, so the log checked
        // below is not what selected the job. It returns a copy, which the const reference keeps
        // alive for the loop body.
        const Job& job = launcher.jobOf(request);
        const std::string jobLog = JobLogPathOf(plan, job, "/");
        EXPECT_EQ(request.program, "/opt/mrt/bin/resample");
        EXPECT_EQ(request.workingFolder, job.workingFolder);
        // The program's own log argument and the file its output is captured in must be the same
        // job log, or a job's messages would be split over two files.
        EXPECT_EQ(FakeLauncher::Named(request.arguments, "-g"), jobLog);
        EXPECT_EQ(request.outputPath, jobLog);
        // The whole list is compared, so a second variable would fail the test too. The data
        // folder lies beside the bin folder the programs are started from.
        EXPECT_EQ(request.environment, (std::vector<std::pair<std::string, std::string>>{
                                           {"MRTDATADIR", "/opt/mrt/data/"}}));
    }
    // The plan itself, which the script was rendered from, keeps the one log.
    EXPECT_EQ(std::get<Resample>(plan.job(0).steps.at(0)).log, "/data/modis/resample.log");
}

TEST_F(JobRunnerTest, AMosaicBandMakesItsMosaicBeforeItsResampleStarts) {
    in.mosaic = true;
    makePlan();
    // With one place the events of two bands cannot interleave, so the first four are surely the
    // first band's: a start and an end for each of its two programs.
    options.jobs = 1;
    FakeLauncher launcher(plan, fs);
    run(launcher);
    const std::vector<std::string> firstBand(launcher.events.begin(), launcher.events.begin() + 4);
    EXPECT_EQ(firstBand,
              (std::vector<std::string>{"start mrtmosaic band 1", "end mrtmosaic band 1 0",
                                        "start resample band 1", "end resample band 1 0"}));
}

TEST_F(JobRunnerTest, AFailedMosaicStopsItsResampleAndTheOtherBandsGoOn) {
    in.mosaic = true;
    makePlan();
    options.jobs = 3;
    FakeLauncher launcher(plan, fs);
    launcher.behave = [](const ProcessRequest& request, const Job& job) {
        FakeProgram program;
        // Both folders have a "band 2", so the folder is compared too; otherwise two jobs would
        // fail and the counts below would be 2 and 4.
        if (job.label == "band 2" && job.workingFolder == "/data/modis/w1" &&
            request.program == "/opt/mrt/bin/mrtmosaic") {
            program.exitCode = 18;
        }
        return program;
    };
    const RunReport report = run(launcher);
    std::size_t resamplesOfBand2InW1 = 0;
    for (const ProcessRequest& request : launcher.requests) {
        const Job& job = launcher.jobOf(request);
        // The comparison adds 1 or 0, so the sum counts the resamples started for that band.
        resamplesOfBand2InW1 += job.label == "band 2" && job.workingFolder == "/data/modis/w1" &&
                                request.program == "/opt/mrt/bin/resample";
    }
    EXPECT_EQ(resamplesOfBand2InW1, 0u);
    EXPECT_EQ(report.progress.failed, 1u);
    EXPECT_EQ(report.progress.succeeded, 5u);
    // Ids follow plan order, so band 1 of w1 is 0 and band 2 is 1. The report must name the step
    // that failed, not the resample that never started.
    const JobResult& failed = report.jobs.at(1);
    EXPECT_EQ(failed.outcome, JobOutcome::Failed);
    EXPECT_EQ(failed.step, "mrtmosaic");
    EXPECT_EQ(failed.exitCode, 18);
    EXPECT_EQ(failed.reason, "mrtmosaic exited with 18");
}

// --- What makes a job fail ---

struct FailureCase {
    const char* name;
    friend void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.name; }
    // Given to b.hdf alone; the other jobs get a default program that ends with 0 after one second
    // and writes its outputs.
    FakeProgram program;
    // When set, start() throws for w2 and no program of that folder begins, so the job looked at
    // is d.hdf instead of b.hdf.
    bool brokenFolder;
    // Compared in full with the job's reason, so a changed message must be changed here as well.
    std::string reason;
};

class Failures : public JobRunnerTest, public ::testing::WithParamInterface<FailureCase> {};

// With two places, c.hdf starts after a.hdf or b.hdf has ended. Its success and its record show
// that a failure neither ends the run nor spoils the jobs that follow.
TEST_P(Failures, TheJobFailsSayingWhyAndTheOthersGoOn) {
    makePlan();
    options.jobs = 2;
    FakeLauncher launcher(plan, fs);
    const FailureCase& c = GetParam();
    launcher.behave = [&c](const ProcessRequest&, const Job& job) {
        return job.label == "b.hdf" ? c.program : FakeProgram{};
    };
    if (c.brokenFolder) {
        launcher.brokenFolders = {"/data/modis/w2"};
    }
    const RunReport report = run(launcher);
    const std::string failing = c.brokenFolder ? "d.hdf" : "b.hdf";
    EXPECT_EQ(outcomeOf(report, failing), JobOutcome::Failed);
    EXPECT_EQ(report.jobs.at(jobLabelled(failing).id).reason, c.reason);
    // A record would make the next run skip the job, so a failed job must not leave one.
    EXPECT_FALSE(fs.hasFile(RecordPathOf(plan, jobLabelled(failing), "/")));
    EXPECT_EQ(outcomeOf(report, "a.hdf"), JobOutcome::Succeeded);
    EXPECT_EQ(outcomeOf(report, "c.hdf"), JobOutcome::Succeeded);
    EXPECT_TRUE(fs.hasFile(RecordPathOf(plan, jobLabelled("c.hdf"), "/")));
}

// With a code other than 0 the fake writes no mosaic and no GeoTIFF, but it still appends its line
// to the job log.
FakeProgram ExitsWith(int code) {
    FakeProgram program;
    program.exitCode = code;
    return program;
}

// The exit code is 0, so only a check of the output files can tell that the job failed.
FakeProgram WritesNothing() {
    FakeProgram program;
    program.writesOutputs = false;
    return program;
}

// MRT exits 0 on a full disk, its GeoTIFF cut short.
FakeProgram RunsOutOfDisk() {
    FakeProgram program;
    // One byte is taken off the end of each GeoTIFF the program writes. CutTiffProblem cuts the
    // same amount, and the two must stay equal for the expected reason to match.
    program.outputCutBy = 1;
    return program;
}

// Asks TiffProblemOf about the same cut bytes the fake leaves, so the case below checks that the
// text reaches the reason without repeating its wording.
std::string CutTiffProblem() {
    const std::string tiff = test::TinyTiff({});
    return TiffProblemOf(tiff.substr(0, tiff.size() - 1));
}

INSTANTIATE_TEST_SUITE_P(
    JobRunner, Failures,
    ::testing::Values(
        FailureCase{"ExitCodeNotZero", ExitsWith(26), false, "resample exited with 26"},
        FailureCase{"KilledBySignal", ExitsWith(137), false, "resample exited with 137"},
        FailureCase{"ExitZeroButNoOutput", WritesNothing(), false,
                    "no output matches B_res.*.tif in /data/modis/w1"},
        FailureCase{"ExitZeroButOutputCut", RunsOutOfDisk(), false,
                    "/data/modis/w1/B_res.layer1.tif is incomplete: " + CutTiffProblem()},
        FailureCase{"WorkingFolderGone", FakeProgram{}, true,
                    "the working folder /data/modis/w2 is missing"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Every layer a job must make ---

struct LayerCase {
    const char* name;
    friend void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }
    // Also chooses the job that is held back: band 2 of w1 in a mosaic run, else b.hdf.
    bool mosaic;
    std::vector<std::string> layers; // of every granule, as GDAL reads them; none: not read
    std::size_t written;             // GeoTIFFs the failing job's resample writes, exiting 0
    std::string reason;              // empty: the job succeeds
    std::string usersFile = {};      // in w1 before the run, not a TIFF
};

class Layers : public JobRunnerTest, public ::testing::WithParamInterface<LayerCase> {};

// A resample that exits 0 after writing some of its layers must not count as done. Each case
// checks this in four places that have to agree: the result, the record, the count of failures and
// NotDoneBecause.
TEST_P(Layers, AJobIsDoneOnlyWithEveryLayerItMustMake) {
    const LayerCase& c = GetParam();
    in.mosaic = c.mosaic;
    test::TableGranuleReader reader;
    // With no layers the reader stays unused and CreateBatch gets a null pointer, so the plan
    // knows how many layers to expect but not their names, and the reasons speak of a pattern
    // instead of a file.
    if (!c.layers.empty()) {
        for (const char* granule : {"a.hdf", "b.hdf", "c.hdf", "d.hdf", "e.hdf"}) {
            reader.granules[granule] =
                test::Granule("MOD09Q1", "MOD_Grid_250m_Surface_Reflectance", c.layers);
        }
    }
    plan = Plan();
    // Called directly because makePlan passes no reader.
    CreateBatch(in, fs, plan, c.layers.empty() ? nullptr : &reader);
    if (!c.usersFile.empty()) {
        fs.write("/data/modis/w1/" + c.usersFile, "my notes", WriteMode::Create);
    }
    const std::string failing = c.mosaic ? "band 2" : "b.hdf";
    FakeLauncher launcher(plan, fs);
    launcher.behave = [&](const ProcessRequest& request, const Job& job) {
        FakeProgram program;
        // Other jobs keep layersWritten unset and write all their layers, so at most one job of
        // the plan can fail.
        if (job.label == failing && job.workingFolder == "/data/modis/w1" &&
            request.program == "/opt/mrt/bin/resample") {
            // The fake writes the layers in order and stops at this count: 2 of 3 leaves the third
            // missing, 0 leaves the first one missing.
            program.layersWritten = c.written;
        }
        return program;
    };
    const RunReport report = run(launcher);
    // Only a starting value: the loop replaces it with the one job of w1 that has the label.
    // jobLabelled would not compare the folder.
    Job job = plan.job(0);
    for (const Job& each : JobsOf(plan)) {
        if (each.label == failing && each.workingFolder == "/data/modis/w1") {
            job = each;
        }
    }
    const JobResult& result = report.jobs.at(job.id);
    EXPECT_EQ(result.reason, c.reason);
    EXPECT_EQ(result.outcome, c.reason.empty() ? JobOutcome::Succeeded : JobOutcome::Failed);
    EXPECT_EQ(fs.hasFile(RecordPathOf(plan, job, "/")), c.reason.empty());
    EXPECT_EQ(report.progress.failed, c.reason.empty() ? 0u : 1u);
    // What a later run and --status go by: done only with every layer.
    EXPECT_EQ(NotDoneBecause(plan, job, "/", fs, nullptr).empty(), c.reason.empty());
}

// Blanks and tabs in a layer's name become underscores in the expected file name, as in
// 250m_16_days_NDVI. A mosaic band needs one layer only, so band 2 asks for sur_refl_b02 and its
// reason counts "0 of 1". The user's file matches B_res.*.tif and is no TIFF, yet the job
// succeeds, which shows that with known names only the named files are examined.
INSTANTIATE_TEST_SUITE_P(
    JobRunner, Layers,
    ::testing::Values(
        LayerCase{"TwoOfThreeLayersOfGranulesNotRead",
                  false,
                  {},
                  2,
                  "2 of 3 layers match B_res.*.tif in /data/modis/w1"},
        LayerCase{"TheThirdLayerOfReadGranulesMissing",
                  false,
                  {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m"},
                  2,
                  "/data/modis/w1/B_res.sur_refl_qc_250m.tif is missing: 2 of 3 layers are there"},
        LayerCase{"ALayerNamedWithBlanksAsMrtWritesIt",
                  false,
                  {"250m 16 days NDVI", "250m\t16 days EVI", "qa"},
                  0,
                  "/data/modis/w1/B_res.250m_16_days_NDVI.tif is missing: 0 of 3 layers are there"},
        LayerCase{"AFileOfTheUsersBesideEveryLayerIsNotTheJobs",
                  false,
                  {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m"},
                  3,
                  "",
                  "B_res.my notes.tif"},
        LayerCase{"AMosaicBandMakesItsBandsLayerAlone",
                  true,
                  {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m"},
                  1,
                  ""},
        LayerCase{"AMosaicBandWithoutItsLayer",
                  true,
                  {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m"},
                  0,
                  "/data/modis/w1/w1_mos_b2_res.sur_refl_b02.tif is missing: 0 of 1 layers are "
                  "there"},
        LayerCase{"AMosaicBandOfGranulesNotReadWithoutItsLayer",
                  true,
                  {},
                  0,
                  "no output matches w1_mos_b2_res.*.tif in /data/modis/w1"}),
    [](const auto& info) { return std::string(info.param.name); });

// --- A folder's cleanup ---

struct CleanupCase {
    const char* name;
    friend void PrintTo(const CleanupCase& c, std::ostream* os) { *os << c.name; }
    bool mosaic;
    std::string failingLabel; // in w1; empty when nothing fails
    // Files that the cleanup of w1 must have removed by the end of the run; empty in the cases
    // where a job fails.
    std::vector<std::string> goneFromW1;
    // Files that must still be there because a job of w1 failed, so that it can be run again by
    // hand or by the next run.
    std::vector<std::string> keptInW1;
};

class Cleanup : public JobRunnerTest, public ::testing::WithParamInterface<CleanupCase> {};

TEST_P(Cleanup, RunsOnlyOnceEveryJobOfTheFolderSucceeded) {
    const CleanupCase& c = GetParam();
    in.mosaic = c.mosaic;
    makePlan();
    options.jobs = 2;
    FakeLauncher launcher(plan, fs);
    // Every start of a w1 job still finds the files the folder's cleanup removes.
    std::vector<std::string> written;
    // Only files that planning has already written can be watched from the first start on. The
    // parameter files are there now, but w1_mos_b1.hdf appears when its mosaic program ends, and
    // watching it would report a cleanup that never happened.
    for (const std::string& name : c.goneFromW1) {
        if (fs.hasFile("/data/modis/w1/" + name)) {
            written.push_back(name);
        }
    }
    bool cleanedEarly = false;
    launcher.behave = [&](const ProcessRequest& request, const Job& job) {
        for (const std::string& name : written) {
            // behave is called at each start, which makes it the place to look. Starts in w2 are
            // left out, since w1 may rightly be cleaned while w2 still has work.
            cleanedEarly = cleanedEarly || (request.workingFolder == "/data/modis/w1" &&
                                            !fs.hasFile("/data/modis/w1/" + name));
        }
        // In a mosaic run only the resample fails, after its mosaic was written, so w1_mos_b3.hdf
        // exists and the test can show that it is kept.
        return job.label == c.failingLabel && job.workingFolder == "/data/modis/w1" &&
                       (!c.mosaic || request.program == "/opt/mrt/bin/resample")
                   ? ExitsWith(1)
                   : FakeProgram{};
    };
    run(launcher);
    EXPECT_FALSE(cleanedEarly);
    for (const std::string& name : c.goneFromW1) {
        EXPECT_FALSE(fs.hasFile("/data/modis/w1/" + name)) << name;
    }
    for (const std::string& name : c.keptInW1) {
        EXPECT_TRUE(fs.hasFile("/data/modis/w1/" + name)) << name;
    }
}

// Cleanup goes by folder, not by job: with band 3 failed, the mosaic and parameter file of band 1
// stay too, although band 1 succeeded.
INSTANTIATE_TEST_SUITE_P(
    JobRunner, Cleanup,
    ::testing::Values(
        CleanupCase{"GranulesAllSucceeded", false, "", {"A.prm", "B.prm", "C.prm"}, {}},
        CleanupCase{"OneGranuleFailed", false, "b.hdf", {}, {"A.prm", "B.prm", "C.prm"}},
        CleanupCase{"BandsAllSucceeded",
                    true,
                    "",
                    {"files.prm", "mosaic_b1.prm", "w1_mos_b1.hdf", "w1_mos_b3.hdf"},
                    {}},
        CleanupCase{"OneBandFailed",
                    true,
                    "band 3",
                    {},
                    {"files.prm", "mosaic_b1.prm", "w1_mos_b1.hdf", "w1_mos_b3.hdf"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Logs ---

TEST_F(JobRunnerTest, TheJobLogsJoinTheRunsLogInPlanOrderWhateverOrderTheyEndedIn) {
    makePlan();
    // One place per granule, so all five start at the same moment and their run times alone decide
    // the order in which they end.
    options.jobs = 5;
    FakeLauncher launcher(plan, fs);
    // The first granule takes longest, so the jobs end in the reverse of plan order.
    launcher.behave = [](const ProcessRequest&, const Job& job) {
        FakeProgram program;
        // Ids 0 to 4 take 10, 9, 8, 7 and 6 seconds, so e.hdf ends first and a.hdf last.
        program.runsFor = 10 - static_cast<double>(job.id);
        return program;
    };
    // Text already in the log must survive, so the job logs have to be appended and not replace
    // it.
    fs.write(plan.logPath, "earlier run\n", WriteMode::Create);
    run(launcher);
    EXPECT_EQ(fs.file(plan.logPath), "earlier run\nresample a.hdf\nresample b.hdf\n"
                                     "resample c.hdf\nresample d.hdf\nresample e.hdf\n");
    // Copied on as the programs wrote it, not turned into another code page.
    EXPECT_EQ(fs.encodingOf(plan.logPath), TextEncoding::Bytes);
}

// --- Resuming ---

TEST_F(JobRunnerTest, ASecondRunSkipsWhatSucceededAndRunsWhatFailed) {
    makePlan();
    FakeLauncher first(plan, fs);
    first.behave = [](const ProcessRequest&, const Job& job) {
        return job.label == "d.hdf" ? ExitsWith(18) : FakeProgram{};
    };
    run(first);

    // The first run's cleanup removed the parameter files of w1, where all jobs succeeded.
    // Planning again writes them anew, as a second call of the command line would.
    makePlan();
    FakeLauncher second(plan, fs);
    const RunReport report = run(second);
    ASSERT_EQ(second.requests.size(), 1u);
    EXPECT_EQ(second.jobOf(second.requests[0]).label, "d.hdf");
    // Skipped jobs are counted apart from succeeded ones, so the two numbers add up to the plan's
    // five jobs.
    EXPECT_EQ(report.progress.skipped, 4u);
    EXPECT_EQ(report.progress.succeeded, 1u);
    EXPECT_EQ(outcomeOf(report, "a.hdf"), JobOutcome::Skipped);
}

struct ResumeCase {
    const char* name;
    friend void PrintTo(const ResumeCase& c, std::ostream* os) { *os << c.name; }
    // The cases are written outside the fixture and reach into it through this reference, which is
    // why the fixture's members are public.
    std::function<void(JobRunnerTest&)> between; // what happens between the two runs
    bool overwrite;
    // Labels in sorted order, because the test sorts what it collected before comparing.
    std::vector<std::string> rerun;
};

class Resuming : public JobRunnerTest, public ::testing::WithParamInterface<ResumeCase> {};

TEST_P(Resuming, RunsAgainExactlyTheJobsWhoseRecordOrOutputsNoLongerHold) {
    makePlan();
    runPlan();
    // Comes before the second makePlan, so a new pixel size gets into the new parameter files,
    // while `plan` still describes the first run for the cases that look up a record's path.
    GetParam().between(*this);
    makePlan();
    // Set only now, so the first run has the default options in all cases.
    options.overwrite = GetParam().overwrite;
    FakeLauncher second(plan, fs);
    run(second);
    std::vector<std::string> rerun;
    for (const ProcessRequest& request : second.requests) {
        rerun.push_back(second.jobOf(request).label);
    }
    std::sort(rerun.begin(), rerun.end());
    EXPECT_EQ(rerun, GetParam().rerun);
}

INSTANTIATE_TEST_SUITE_P(
    JobRunner, Resuming,
    ::testing::Values(
        ResumeCase{"NothingChanged", [](JobRunnerTest&) {}, false, {}},
        ResumeCase{"Overwrite",
                   [](JobRunnerTest&) {},
                   true,
                   {"a.hdf", "b.hdf", "c.hdf", "d.hdf", "e.hdf"}},
        ResumeCase{"GranuleDownloadedAgain",
                   [](JobRunnerTest& t) {
                       // Only the granule changes; its record and outputs are still in place, so
                       // the record must cover the job's input as well.
                       t.fs.write("/data/modis/w1/b.hdf", "granule b again", WriteMode::Create);
                   },
                   false,
                   {"b.hdf"}},
        ResumeCase{"OutputRemoved",
                   [](JobRunnerTest& t) { t.fs.remove("/data/modis/w2/E_res.layer1.tif"); },
                   false,
                   {"e.hdf"}},
        ResumeCase{"OutputEmptied",
                   [](JobRunnerTest& t) {
                       // The file still exists under its right name, so checking for its presence
                       // alone would skip the job.
                       t.fs.write("/data/modis/w2/E_res.layer1.tif", "", WriteMode::Create);
                   },
                   false,
                   {"e.hdf"}},
        ResumeCase{"OutputRewrittenWithTheSameSize",
                   [](JobRunnerTest& t) {
                       // Bytes and size equal those of the first run, so neither can give the
                       // change away; the file's stamp has to.
                       t.fs.write("/data/modis/w1/A_res.layer1.tif", test::TinyTiff({}),
                                  WriteMode::Create, TextEncoding::Bytes);
                   },
                   false,
                   {"a.hdf"}},
        ResumeCase{"PixelSizeChanged",
                   [](JobRunnerTest& t) { t.in.pixelSize = "1000"; },
                   false,
                   {"a.hdf", "b.hdf", "c.hdf", "d.hdf", "e.hdf"}},
        ResumeCase{"RecordCutShort",
                   [](JobRunnerTest& t) {
                       const std::string path = RecordPathOf(t.plan, t.jobLabelled("c.hdf"), "/");
                       const std::string whole = t.fs.file(path);
                       // Half a record stands for a write that was broken off. It must count as no
                       // match rather than be accepted for the part that is there.
                       t.fs.write(path, whole.substr(0, whole.size() / 2), WriteMode::Create);
                   },
                   false,
                   {"c.hdf"}},
        ResumeCase{"RecordNeverRenamedIntoPlace",
                   [](JobRunnerTest& t) {
                       const std::string path = RecordPathOf(t.plan, t.jobLabelled("a.hdf"), "/");
                       // Puts the files in the state of a run that died between writing the record
                       // and renaming it; the partial name must not be taken for a record.
                       t.fs.rename(path, path + ".partial");
                   },
                   false,
                   {"a.hdf"}}),
    [](const auto& info) { return std::string(info.param.name); });

// --- Stopping ---

struct CancelCase {
    const char* name;
    friend void PrintTo(const CancelCase& c, std::ostream* os) { *os << c.name; }
    std::size_t afterStarts; // the run is asked to stop once this many programs started
    bool ignoresTerminate;
    // Programs started over the whole run, including those that had ended before the stop.
    std::size_t started;
    // Jobs that were running when the stop came. Jobs that never started are reported as NotRun
    // and do not count here.
    std::size_t cancelled;
};

class Cancelling : public JobRunnerTest, public ::testing::WithParamInterface<CancelCase> {};

// Two places and a first job that alone can end make the moment of the stop exact. After three
// starts, a.hdf has ended at 1 s and c.hdf has taken its place, so b.hdf and c.hdf are cancelled,
// a.hdf keeps its record, and d.hdf and e.hdf never start.
TEST_P(Cancelling, StartsNothingMoreStopsWhatRunsAndLeavesNoRecordOrOutputOfIt) {
    const CancelCase& c = GetParam();
    makePlan();
    options.jobs = 2;
    options.stopGrace = 3;
    FakeLauncher launcher(plan, fs);
    launcher.behave = [&c](const ProcessRequest&, const Job& job) {
        FakeProgram program;
        program.runsFor = job.id == 0 ? 1 : Forever;
        program.ignoresTerminate = c.ignoresTerminate;
        return program;
    };
    // Zero means the flag is up before RunJobs begins, so no program may start at all.
    cancel = c.afterStarts == 0;
    launcher.onWait = [&](FakeLauncher& l) {
        // Checked at the start of a wait, after the free places were filled. Several programs may
        // have started since the last wait, hence "at least" and not "exactly".
        if (l.requests.size() >= c.afterStarts) {
            cancel = true;
        }
    };
    const RunReport report = run(launcher);
    EXPECT_TRUE(report.cancelled);
    EXPECT_EQ(launcher.requests.size(), c.started);
    EXPECT_EQ(report.progress.cancelled, c.cancelled);
    // The run may return only when no program is left, including those that had to be killed.
    EXPECT_EQ(launcher.runningCount(), 0u);
    // A program that obeys terminate must not be killed as well; each one that ignores it is
    // killed once.
    EXPECT_EQ(launcher.killed, c.ignoresTerminate ? c.cancelled : 0u);
    for (const Job& job : JobsOf(plan)) {
        const JobOutcome outcome = report.jobs.at(job.id).outcome;
        // The record must exist for a succeeded job and for no other outcome, or the next run
        // would skip unfinished work.
        EXPECT_EQ(fs.hasFile(RecordPathOf(plan, job, "/")), outcome == JobOutcome::Succeeded)
            << job.label;
        if (outcome == JobOutcome::Cancelled || outcome == JobOutcome::NotRun) {
            EXPECT_FALSE(outputOf(job.label)) << job.label;
        }
    }
    // Nothing is cleaned up while jobs remain.
    EXPECT_TRUE(fs.hasFile("/data/modis/w1/A.prm"));
}

INSTANTIATE_TEST_SUITE_P(JobRunner, Cancelling,
                         ::testing::Values(CancelCase{"BeforeAnyStart", 0, false, 0, 0},
                                           CancelCase{"WhileTheFirstTwoRun", 2, false, 2, 2},
                                           CancelCase{"AfterTheFirstEnded", 3, false, 3, 2},
                                           CancelCase{"ProgramsIgnoringTerminateAreKilled", 3, true,
                                                      3, 2}),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(JobRunnerTest, AStoppedJobsBegunOutputIsRemovedAndTheNextRunRedoesOnlyIt) {
    makePlan();
    options.jobs = 1;
    FakeLauncher first(plan, fs);
    first.behave = [this](const ProcessRequest& request, const Job& job) {
        FakeProgram program;
        if (job.label == "b.hdf") {
            // MRT has begun its first GeoTIFF when the stop comes.
            fs.write(request.workingFolder + "/B_res.sur_refl_b01.tif", "", WriteMode::Create);
            // The file above is begun at the start, and the program then hangs, so the stop finds
            // a job with a half-made output.
            program.runsFor = Forever;
        }
        return program;
    };
    // With one place the second start is b.hdf, so the flag goes up while it runs. Nothing starts
    // after that, so the count stays at 2 and the flag stays up.
    first.onWait = [this](FakeLauncher& l) { cancel = l.requests.size() == 2; };
    run(first);
    EXPECT_FALSE(fs.hasFile("/data/modis/w1/B_res.sur_refl_b01.tif"));
    EXPECT_FALSE(fs.hasFile(RecordPathOf(plan, jobLabelled("b.hdf"), "/")));
    // The stop leaves a mark of its own beside the missing record; the second run must remove it
    // once b.hdf succeeds, as the last check shows.
    EXPECT_TRUE(fs.hasFile(StoppedMarkPathOf(plan, jobLabelled("b.hdf"), "/")));

    cancel = false;
    makePlan();
    FakeLauncher second(plan, fs);
    const RunReport report = run(second);
    std::vector<std::string> rerun;
    for (const ProcessRequest& request : second.requests) {
        rerun.push_back(second.jobOf(request).label);
    }
    // Compared without sorting: one place is still set, so the starts follow plan order. Only
    // a.hdf had finished before the stop and is skipped.
    EXPECT_EQ(rerun, (std::vector<std::string>{"b.hdf", "c.hdf", "d.hdf", "e.hdf"}));
    EXPECT_EQ(report.progress.skipped, 1u);
    EXPECT_FALSE(report.cancelled);
    EXPECT_FALSE(fs.hasFile(StoppedMarkPathOf(plan, jobLabelled("b.hdf"), "/")));
}

TEST_F(JobRunnerTest, AProgramThatExitsZeroBesideAnOutputOfAnEarlierRunFails) {
    makePlan();
    // With no slack, a file written just before the run already counts as older than the job.
    options.timestampSlack = 0;
    // The file is a whole, valid GeoTIFF under the right name, so its age is the only thing that
    // shows b.hdf did not write it.
    fs.write("/data/modis/w1/B_res.layer1.tif", test::TinyTiff({}), WriteMode::Create,
             TextEncoding::Bytes);
    FakeLauncher launcher(plan, fs);
    launcher.behave = [](const ProcessRequest&, const Job& job) {
        return job.label == "b.hdf" ? WritesNothing() : FakeProgram{};
    };
    const RunReport report = run(launcher);
    EXPECT_EQ(outcomeOf(report, "b.hdf"), JobOutcome::Failed);
    EXPECT_EQ(report.jobs.at(jobLabelled("b.hdf").id).reason,
              "/data/modis/w1/B_res.layer1.tif is older than the job: it was left by an "
              "earlier run, not written by this one");
    EXPECT_FALSE(fs.hasFile(RecordPathOf(plan, jobLabelled("b.hdf"), "/")));
    EXPECT_EQ(outcomeOf(report, "a.hdf"), JobOutcome::Succeeded);
}

// An empty log of an earlier run (a job whose programs printed nothing) is begun again like
// any other: the job's start is this run's, so an output that earlier job left counts as old.
TEST_F(JobRunnerTest, AnEarlierEmptyLogDoesNotMoveTheJobsStartBack) {
    makePlan();
    options.timestampSlack = 0;
    // Writing an empty log over an empty one now leaves its old stamp, which is the situation
    // under test: a start time taken from that stamp would be too early.
    fs.unchangedFilesKeepTheirStamp = true;
    fs.addFolder("/data/modis/.quarvel");
    // Written before the outputs below, so its stamp is the older one. Were the job's start read
    // from it, the outputs would look newer than the start and the job would wrongly succeed.
    fs.write(JobLogPathOf(plan, jobLabelled("b.hdf"), "/"), "", WriteMode::Create);
    // All three layers are present, so the job cannot fail for a missing one and the age must be
    // the reason.
    for (const char* layer : {"layer1", "layer2", "layer3"}) {
        fs.write("/data/modis/w1/B_res." + std::string(layer) + ".tif", test::TinyTiff({}),
                 WriteMode::Create, TextEncoding::Bytes);
    }
    FakeLauncher launcher(plan, fs);
    launcher.behave = [](const ProcessRequest&, const Job& job) {
        return job.label == "b.hdf" ? WritesNothing() : FakeProgram{};
    };
    const RunReport report = run(launcher);
    EXPECT_EQ(outcomeOf(report, "b.hdf"), JobOutcome::Failed);
    EXPECT_EQ(report.jobs.at(jobLabelled("b.hdf").id).reason,
              "/data/modis/w1/B_res.layer1.tif is older than the job: it was left by an "
              "earlier run, not written by this one");
}

// A job stopped while its resample runs, in a folder that already holds files under its
// output names: what the job made or began to rewrite goes, everything else stays.
struct StoppedJobCase {
    const char* name;
    // Also chooses the job that is stopped: band 1 of w1 in a mosaic run, else b.hdf.
    bool mosaic;
    bool byTimeout;                     // else by the run's cancel
    std::vector<std::string> standing;  // in w1 before the run, never touched by the job
    std::vector<std::string> rewritten; // in w1 before the run, begun again by the job
    std::vector<std::string> made;      // begun by the job
};

class StoppedJob : public JobRunnerTest, public ::testing::WithParamInterface<StoppedJobCase> {};

// The contents tell the files apart: "kept" must be unchanged at the end, while "earlier" is
// overwritten with "half" by the job and must then be gone, though the file stood there before the
// run.
TEST_P(StoppedJob, RemovesOnlyWhatTheJobMadeOrBeganToRewrite) {
    const StoppedJobCase& c = GetParam();
    in.mosaic = c.mosaic;
    const std::string w1 = "/data/modis/w1/";
    for (const std::string& name : c.standing) {
        fs.addFile("/data/modis/w1", name, "kept " + name);
    }
    for (const std::string& name : c.rewritten) {
        fs.addFile("/data/modis/w1", name, "earlier " + name);
    }
    makePlan();
    options.jobs = 1;
    if (c.byTimeout) {
        options.jobTimeout = 60;
    }
    FakeLauncher launcher(plan, fs);
    const std::string stopped = c.mosaic ? "band 1" : "b.hdf";
    launcher.behave = [&](const ProcessRequest& request, const Job& job) {
        FakeProgram program;
        // Only the resample in w1 hangs. In a mosaic run its mrtmosaic has ended by then, so the
        // job is stopped in its second step and the mosaic file must be removed too.
        if (job.label == stopped && job.workingFolder == "/data/modis/w1" &&
            request.program == "/opt/mrt/bin/resample") {
            for (const std::string& name : c.rewritten) {
                fs.write(w1 + name, "half", WriteMode::Create);
            }
            for (const std::string& name : c.made) {
                fs.write(w1 + name, "", WriteMode::Create);
            }
            program.runsFor = Forever;
        }
        return program;
    };
    if (!c.byTimeout) {
        launcher.onWait = [&](FakeLauncher& l) {
            // The flag is kept once set. Stopping the program adds a "terminate" event, so the
            // last event no longer matches at the next wait, and without the "or" the stop would
            // be taken back.
            cancel = cancel || l.events.back() == "start resample " + stopped;
        };
    }
    const RunReport report = run(launcher);
    const JobOutcome outcome = report.jobs.at(jobLabelled(stopped).id).outcome;
    // The same stopped program counts as a failure when its time ran out and as cancelled when the
    // run was asked to stop; the removal of files must not differ.
    EXPECT_EQ(outcome, c.byTimeout ? JobOutcome::Failed : JobOutcome::Cancelled);
    for (const std::string& name : c.standing) {
        ASSERT_TRUE(fs.hasFile(w1 + name)) << name;
        // The content is compared too, since a file removed and made again would pass a check for
        // its name.
        EXPECT_EQ(fs.file(w1 + name), "kept " + name);
    }
    for (const std::string& name : c.rewritten) {
        EXPECT_FALSE(fs.hasFile(w1 + name)) << name;
    }
    for (const std::string& name : c.made) {
        EXPECT_FALSE(fs.hasFile(w1 + name)) << name;
    }
    EXPECT_TRUE(report.problems.empty());
}

// B_res.sur_refl_b01.backup.tif and B_res.my notes.tif both match B_res.*.tif, so removing by
// pattern would delete the user's files. In the third case three layers of an earlier run stay
// because the stopped job had not yet touched them.
INSTANTIATE_TEST_SUITE_P(
    JobRunner, StoppedJob,
    ::testing::Values(StoppedJobCase{"CancelledGranuleAmongTheUsersFiles",
                                     false,
                                     false,
                                     {"B_res.my notes.tif", "B_res.sur_refl_b01.backup.tif"},
                                     {},
                                     {"B_res.sur_refl_b01.tif"}},
                      StoppedJobCase{"TimedOutGranuleAmongTheUsersFiles",
                                     false,
                                     true,
                                     {"B_res.my notes.tif", "B_res.sur_refl_b01.backup.tif"},
                                     {},
                                     {"B_res.sur_refl_b01.tif"}},
                      StoppedJobCase{"AnEarlierRunsOutputsTheJobHadNotReached",
                                     false,
                                     false,
                                     {"B_res.sur_refl_b02.tif", "B_res.sur_refl_b03.tif",
                                      "B_res.sur_refl_b04.tif"},
                                     {"B_res.sur_refl_b01.tif"},
                                     {}},
                      StoppedJobCase{"CancelledMosaicBandAmongTheUsersFiles",
                                     true,
                                     false,
                                     {"w1_mos_b1_res.old.tif"},
                                     {},
                                     {"w1_mos_b1_res.sur_refl_b01.tif", "w1_mos_b1.hdf"}},
                      StoppedJobCase{"TimedOutMosaicBandRewritingAnEarlierOutput",
                                     true,
                                     true,
                                     {"w1_mos_b1_res.old.tif"},
                                     {"w1_mos_b1_res.sur_refl_b01.tif"},
                                     {"w1_mos_b1.hdf"}}),
    [](const auto& info) { return std::string(info.param.name); });

// A run that dies leaves its programs' groups named in the lock file, for the run that takes
// the folder over to stop them: the lock is told of every start and every end.
TEST_F(JobRunnerTest, TheLockAlwaysNamesTheGroupsOfTheProgramsRunningNow) {
    in.mosaic = true;
    makePlan();
    options.jobs = 3;
    std::vector<std::vector<std::uint64_t>> noted;
    FolderLock lock([] {},
                    [&noted](const std::vector<std::uint64_t>& groups) {
                        // The order in which groups are reported does not matter, so they are
                        // sorted to compare with runningHandles, which sorts as well.
                        std::vector<std::uint64_t> sorted = groups;
                        std::sort(sorted.begin(), sorted.end());
                        noted.push_back(sorted);
                    });
    options.lock = &lock;
    FakeLauncher launcher(plan, fs);
    launcher.behave = [](const ProcessRequest&, const Job& job) {
        FakeProgram program;
        // Jobs last 1 or 2 seconds per program, so starts and ends mix and the list changes in
        // both directions.
        program.runsFor = 1 + static_cast<double>(job.id % 2);
        return program;
    };
    std::size_t waits = 0;
    launcher.onWait = [&](FakeLauncher& l) {
        ++waits;
        // Runs before the wait looks for ended programs, so the lock must have been told of each
        // start and end before the run waits again. A failed ASSERT leaves only this lambda, not
        // the test.
        ASSERT_FALSE(noted.empty());
        const std::vector<ProcessHandle> running = l.runningHandles();
        EXPECT_EQ(noted.back(), std::vector<std::uint64_t>(running.begin(), running.end()));
    };
    const RunReport report = run(launcher);
    EXPECT_EQ(report.progress.succeeded, plan.jobs.size());
    // Makes sure the check above really ran: the fake returns at most one exit per wait, and six
    // bands have twelve programs to end.
    EXPECT_GT(waits, plan.jobs.size());
    ASSERT_FALSE(noted.empty());
    // The last note must be an empty list, or a later run would go looking for groups that have
    // ended.
    EXPECT_TRUE(noted.back().empty());
}

// --- Time limits ---

TEST_F(JobRunnerTest, AJobPastItsTimeoutIsStoppedAndFailsSayingSo) {
    makePlan();
    options.jobTimeout = 60;
    FakeLauncher launcher(plan, fs);
    launcher.behave = [](const ProcessRequest&, const Job& job) {
        FakeProgram program;
        // The other programs end after 5 s, well inside the limit of 60 s, so only c.hdf can reach
        // it.
        program.runsFor = job.label == "c.hdf" ? Forever : 5;
        return program;
    };
    const RunReport report = run(launcher);
    EXPECT_EQ(outcomeOf(report, "c.hdf"), JobOutcome::Failed);
    EXPECT_EQ(report.jobs.at(jobLabelled("c.hdf").id).reason,
              "resample was stopped after 60 s (--job-timeout)");
    EXPECT_EQ(report.progress.succeeded, 4u);
    // A job's timeout is that job's failure and must not be reported as a stop of the whole run.
    EXPECT_FALSE(report.cancelled);
}

TEST_F(JobRunnerTest, WithoutATimeoutALongJobIsLeftToFinish) {
    makePlan();
    FakeLauncher launcher(plan, fs);
    launcher.behave = [](const ProcessRequest&, const Job& job) {
        FakeProgram program;
        // A day on the fake clock, which costs no real waiting. jobTimeout is left at its default,
        // so nothing may be terminated.
        program.runsFor = job.label == "c.hdf" ? 86400 : 5;
        return program;
    };
    const RunReport report = run(launcher);
    EXPECT_EQ(launcher.terminated, 0u);
    EXPECT_EQ(report.progress.succeeded, 5u);
}

// --- Before anything runs ---

TEST_F(JobRunnerTest, MissingProgramsAreNamedOnceEach) {
    in.mosaic = true;
    makePlan();
    FakeLauncher launcher(plan, fs);
    launcher.missing = {"/opt/mrt/bin/mrtmosaic"};
    // Six band jobs each start mrtmosaic, yet it is listed once. The resample program exists and
    // must not appear.
    EXPECT_EQ(MissingPrograms(plan, launcher), std::vector<std::string>{"/opt/mrt/bin/mrtmosaic"});
    launcher.missing.clear();
    EXPECT_TRUE(MissingPrograms(plan, launcher).empty());
}

// --- Progress ---

class Recording : public RunObserver {
public:
    // Keeps a copy of the counts at each finish, because the run goes on changing them.
    void jobFinished(const Job&, const JobResult&, const RunProgress& progress) override {
        seen.push_back(progress);
    }
    std::vector<RunProgress> seen;
};

TEST_F(JobRunnerTest, ProgressCountsEveryJobOnceAndEstimatesFromTheJobsThatRan) {
    makePlan();
    options.jobs = 1;
    Recording recording;
    FakeLauncher launcher(plan, fs);
    // Set here because run() would pass the fixture's plain observer instead of the recording one.
    options.clock = [&launcher] { return launcher.clock; };
    RunJobs(plan, fs, launcher, options, recording, cancel);
    ASSERT_EQ(recording.seen.size(), 5u);
    for (std::size_t i = 0; i < 5; ++i) {
        EXPECT_EQ(recording.seen[i].succeeded, i + 1);
        EXPECT_EQ(recording.seen[i].total, 5u);
    }
    // One second a job, one at a time: after two jobs, three seconds are left.
    ASSERT_TRUE(recording.seen[1].remaining.has_value());
    EXPECT_NEAR(*recording.seen[1].remaining, 3.0, 1e-9);
    // Five jobs of one second each, one after another, end at 5 s; the time comes from the fake
    // clock.
    EXPECT_NEAR(recording.seen[4].elapsed, 5.0, 1e-9);
}

// The whole name must match, so text before X_res or after .tif is refused. A star may span dots,
// as "b.c" in a.b.c.tif, but the dots around it are still needed, so X_res.tif fails. A question
// mark takes exactly one character.
TEST(MatchesPattern, StarsAndQuestionMarks) {
    EXPECT_TRUE(MatchesPattern("X_res.sur_refl_b01.tif", "X_res.*.tif"));
    EXPECT_FALSE(MatchesPattern("X_res.tif", "X_res.*.tif"));
    EXPECT_FALSE(MatchesPattern("X_res.b1.tif.partial", "X_res.*.tif"));
    EXPECT_FALSE(MatchesPattern("XX_res.b1.tif", "X_res.*.tif"));
    EXPECT_TRUE(MatchesPattern("a.b.c.tif", "a.*.tif"));
    EXPECT_TRUE(MatchesPattern("ab", "a?"));
    EXPECT_FALSE(MatchesPattern("a", "a?"));
}

} // namespace
} // namespace quarvel
