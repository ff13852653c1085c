#pragma once

#include "core/disk/FileSystem.h"
#include "core/engine/mrt/ParameterFile.h"
#include "core/plan/Plan.h"
#include "run/OutputFinder.h"
#include "run/ProcessLauncher.h"

#include <atomic>
#include <chrono>
#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

enum class JobOutcome {
    NotRun,    // not started: the run was stopped first
    Skipped,   // its record matched and its outputs were there: done by an earlier run
    Succeeded, // every step exited with 0 and its outputs are there
    Failed,    // a step failed, could not start, or left no whole new output
    Cancelled, // stopped while it ran; what it had begun was removed
};

struct JobResult {
    JobOutcome outcome = JobOutcome::NotRun;
    std::string step;            // the program whose step failed ("resample", "mrtmosaic")
    std::optional<int> exitCode; // that step's exit code, when it ran to an end
    std::string reason;          // what went wrong, in words
    double seconds = 0;
};

// Where a run stands, for progress lines and windows.
struct RunProgress {
    std::size_t total = 0;
    std::size_t succeeded = 0;
    std::size_t skipped = 0;
    std::size_t failed = 0;
    std::size_t cancelled = 0;
    std::size_t running = 0;
    double elapsed = 0;
    std::optional<double> remaining; // once a job has finished in this run

    std::size_t finished() const { return succeeded + skipped + failed; }
};

struct RunOptions {
    std::size_t jobs = 1;
    bool overwrite = false;              // run every job, records or not
    std::optional<double> jobTimeout;    // seconds a job may run before it is stopped
    double stopGrace = 3;                // seconds from terminate to kill
    std::string separator = "/";         // of the plan's paths
    MrtHost host = MrtHost::Posix;       // where MRT runs: where MRTDATADIR points
    std::chrono::milliseconds tick{250}; // how often a waiting run looks up
    std::function<double()> clock;       // seconds; the steady clock when empty
    // How much older than its job's start an output may look and still be the job's, in
    // seconds: file systems keep coarse modification times (FAT two seconds).
    double timestampSlack = 2;
    // How a job's outputs are looked for; through the file system's listing when null.
    const OutputFinder* outputs = nullptr;
    // The lock that holds the plan's source folder, when the run keeps one: it is told the
    // process groups of the running programs whenever they change.
    FolderLock* lock = nullptr;
};

// Told of the run as it goes, on the thread that runs it.
class RunObserver {
public:
    virtual ~RunObserver() = default;
    virtual void jobStarted(const Job& job, const RunProgress& progress) {
        (void)job;
        (void)progress;
    }
    virtual void jobFinished(const Job& job, const JobResult& result, const RunProgress& progress) {
        (void)job;
        (void)result;
        (void)progress;
    }
    virtual void tick(const RunProgress& progress) { (void)progress; }
};

struct RunReport {
    std::vector<JobResult> jobs; // in the order of Plan::jobs
    RunProgress progress;        // as the run ended
    bool cancelled = false;
    std::vector<std::string> problems; // what went wrong outside the jobs (a cleanup, the log)
};

// Runs the jobs of a written plan, up to options.jobs at once: each job's steps in order, a
// step only after the one before it succeeded, a folder's cleanup once all of its jobs
// succeeded (never after a failure). Every job logs to its own log under .quarvel/ (the -g
// of its resample steps is pointed there and the programs' output goes there too); each job
// that succeeds leaves its record. At the end the logs of the jobs that ran are appended to
// the plan's log in plan order. When `cancel` turns true no job starts any more, the running
// ones are stopped and what they had begun is removed.
RunReport RunJobs(const Plan& plan, FileSystem& fs, ProcessLauncher& launcher,
                  const RunOptions& options, RunObserver& observer,
                  const std::atomic<bool>& cancel);

// The programs the plan's steps start that `launcher` cannot find, each named once.
std::vector<std::string> MissingPrograms(const Plan& plan, const ProcessLauncher& launcher);

// Whether `name` matches `pattern`, where "*" stands for any run of characters and "?" for
// one.
bool MatchesPattern(const std::string& name, const std::string& pattern);

// The name of a step's program without its folder or ".exe", as the user knows it.
std::string ProgramName(const Step& step);

} // namespace quarvel
