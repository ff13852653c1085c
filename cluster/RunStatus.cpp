/*
 * Works out a run's progress from the plan and the files on disk, then words it as text. StatusOf
 * puts each job into exactly one of four groups, and StatusReport looks the ids it kept up again,
 * so both must be given the same plan.
 */
#include "cluster/RunStatus.h"

#include "core/BatchError.h"
#include "run/JobRecord.h"

#include <memory>

namespace quarvel {

namespace {

const std::string Slash = "/";

} // namespace

RunStatus StatusOf(const Plan& plan, const FileSystem& fs, const OutputFinder* finder) {
    std::unique_ptr<OutputFinder> disk;
    // `disk` owns the fallback finder until the function returns; `finder` only points at it.
    if (finder == nullptr) {
        disk = MakeDiskOutputFinder();
        finder = disk.get();
    }
    RunStatus status;
    for (const Job& job : JobsOf(plan)) {
        bool done = false;
        try {
            // The call returns a reason, so an empty text means done. A BatchError leaves `done`
            // false, and the job is then judged by its mark and log instead of ending the whole
            // report.
            done = NotDoneBecause(plan, job, Slash, fs, finder).empty();
        } catch (const BatchError&) {
        }
        if (done) {
            ++status.done;
        } else if (fs.fileExists(StoppedMarkPathOf(plan, job, Slash))) {
            // Looked for before the log, because a stopped job that also has a log would otherwise
            // count as failed.
            status.stopped.push_back(job.id);
        } else if (fs.fileExists(JobLogPathOf(plan, job, Slash))) {
            status.failed.push_back(job.id);
        } else {
            ++status.notRun;
        }
    }
    return status;
}

std::string StatusReport(const Plan& plan, const RunStatus& status) {
    const std::size_t total =
        status.done + status.failed.size() + status.stopped.size() + status.notRun;
    // With 3 done, 1 failed, none stopped and 2 not run, the line reads "6 jobs: 3 done, 1 failed,
    // 2 not run".
    std::string text = std::to_string(total) + (total == 1 ? " job: " : " jobs: ") +
                       std::to_string(status.done) + " done, " +
                       std::to_string(status.failed.size()) + " failed, ";
    if (!status.stopped.empty()) {
        text += std::to_string(status.stopped.size()) + " stopped, ";
    }
    text += std::to_string(status.notRun) + " not run\n";
    auto name = [&plan](const char* state, std::size_t id) {
        const Job job = plan.job(id);
        const std::string& folder = plan.folders.at(job.folder).name;
        return state + (folder.empty() ? std::string("(the source folder)") : folder) + ": " +
               job.label + " (log " + JobLogPathOf(plan, job, Slash) + ")\n";
    };
    for (const std::size_t id : status.failed) {
        text += name("failed: ", id);
    }
    for (const std::size_t id : status.stopped) {
        text += name("stopped: ", id);
    }
    return text;
}

} // namespace quarvel
