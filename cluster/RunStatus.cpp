#include "cluster/RunStatus.h"

#include "run/JobRecord.h"

namespace quarvel {

namespace {

const std::string Slash = "/";

} // namespace

RunStatus StatusOf(const Plan& plan, const FileSystem& fs) {
    RunStatus status;
    for (const Job& job : plan.jobs) {
        if (RecordMatches(plan, job, Slash, fs)) {
            ++status.done;
        } else if (fs.fileExists(JobLogPathOf(plan, job, Slash))) {
            status.failed.push_back(job.id);
        } else {
            ++status.notRun;
        }
    }
    return status;
}

std::string StatusReport(const Plan& plan, const RunStatus& status) {
    const std::size_t total = status.done + status.failed.size() + status.notRun;
    std::string text = std::to_string(total) + (total == 1 ? " job: " : " jobs: ") +
                       std::to_string(status.done) + " done, " +
                       std::to_string(status.failed.size()) + " failed, " +
                       std::to_string(status.notRun) + " not run\n";
    for (const std::size_t id : status.failed) {
        const Job job = plan.jobs.at(id);
        const std::string& folder = plan.folders.at(job.folder).name;
        text += "failed: " + (folder.empty() ? std::string("(the source folder)") : folder) + ": " +
                job.label + " (log " + JobLogPathOf(plan, job, Slash) + ")\n";
    }
    return text;
}

} // namespace quarvel
