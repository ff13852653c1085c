/*
 * Turns a run's plan, progress and results into the texts shown to the user. JobName and
 * DurationText supply the pieces that the progress line, the line per job and the closing summary
 * are built from, so a job or a time reads the same in each. SummaryText also reads the logs of
 * failed jobs from disk and cuts them down with LastLines. Nothing here changes the run or keeps
 * state between calls.
 */
#include "run/RunText.h"

#include "core/BatchError.h"
#include "run/JobRecord.h"

#include <cmath>
#include <cstdio>

namespace quarvel {

std::string DurationText(double seconds) {
    char text[64];
    if (seconds < 60) {
        // A negative time, as a clock set back might give, shows as "0.0 s".
        std::snprintf(text, sizeof text, "%.1f s", seconds < 0 ? 0.0 : seconds);
        return text;
    }
    // Rounding comes before splitting, so 119.7 becomes 120 and shows as "2 min 00 s", never as 60
    // seconds. From an hour on the seconds are dropped: 3725 gives "1 h 02 min".
    const long long whole = std::llround(seconds);
    if (whole < 3600) {
        std::snprintf(text, sizeof text, "%lld min %02lld s", whole / 60, whole % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld h %02lld min", whole / 3600, whole % 3600 / 60);
    }
    return text;
}

std::string StatusText(const RunProgress& progress) {
    // Jobs skipped because they were done before count as done: 10 succeeded and 2 skipped show as
    // "12 done".
    std::string text = std::to_string(progress.succeeded + progress.skipped) + " done, " +
                       std::to_string(progress.failed) + " failed, " +
                       std::to_string(progress.running) + " running of " +
                       std::to_string(progress.total) + "; " + DurationText(progress.elapsed) +
                       " elapsed";
    if (progress.remaining) {
        text += ", about " + DurationText(*progress.remaining) + " left";
    }
    return text;
}

std::string JobName(const Plan& plan, const Job& job) {
    const std::string& folder = plan.folders.at(job.folder).name;
    return (folder.empty() ? "." : folder) + " " + job.label;
}

std::string JobLine(const Plan& plan, const Job& job, const JobResult& result,
                    const RunProgress& progress) {
    // Stopped jobs are added because finished() leaves them out. The number fits the job on the
    // line only when `progress` already counts it.
    const std::string count = "[" + std::to_string(progress.finished() + progress.cancelled) + "/" +
                              std::to_string(progress.total) + "] ";
    switch (result.outcome) {
    case JobOutcome::Succeeded:
        return count + JobName(plan, job) + " ok " + DurationText(result.seconds);
    case JobOutcome::Failed:
        return count + JobName(plan, job) + " failed: " + result.reason + " (" +
               DurationText(result.seconds) + ")";
    case JobOutcome::Cancelled:
        return count + JobName(plan, job) + " stopped";
    case JobOutcome::Skipped:
        return count + JobName(plan, job) + " done before";
    case JobOutcome::NotRun:
        break;
    }
    return count + JobName(plan, job) + " not run";
}

// Walks backwards from the end, so only the tail of a long log is split. `end` is the position
// just past the current line. For "a\nb\n" it first meets the empty piece after the last break,
// then "b", then "a".
std::vector<std::string> LastLines(const std::string& text, std::size_t count) {
    std::vector<std::string> lines;
    std::size_t end = text.size();
    while (end > 0 && lines.size() < count) {
        const std::size_t start = text.rfind('\n', end - 1);
        const std::size_t from = start == std::string::npos ? 0 : start + 1;
        std::string line = text.substr(from, end - from);
        if (!line.empty() && line.back() == '\r') {
            line.pop_back();
        }
        // Blank lines are passed over without using up the count; inserting at the front restores
        // the order of the text.
        if (line.find_first_not_of(" \t") != std::string::npos) {
            lines.insert(lines.begin(), line);
        }
        if (start == std::string::npos) {
            break;
        }
        end = start;
    }
    return lines;
}

std::string SummaryText(const Plan& plan, const RunReport& report, const FileSystem& fs,
                        const std::string& separator) {
    const RunProgress& p = report.progress;
    // These counts are unsigned, so the subtraction relies on finished and stopped jobs together
    // never exceeding the total.
    const std::size_t notRun = p.total - p.finished() - p.cancelled;
    std::string text = std::to_string(p.total) + (p.total == 1 ? " job: " : " jobs: ") +
                       std::to_string(p.succeeded) + " succeeded, " + std::to_string(p.failed) +
                       " failed, " + std::to_string(p.skipped) + " done before";
    if (p.cancelled > 0) {
        text += ", " + std::to_string(p.cancelled) + " stopped";
    }
    if (notRun > 0) {
        text += ", " + std::to_string(notRun) + " not run";
    }
    text += "; " + DurationText(p.elapsed) + "\n";
    if (report.cancelled) {
        text += "Interrupted: a later run picks up where this one stopped.\n";
    }
    bool heading = false;
    for (std::size_t id = 0; id < plan.jobs.size(); ++id) {
        // Results are matched to jobs by position: report.jobs needs an entry for each job of the
        // plan, or at() throws.
        const JobResult& result = report.jobs.at(id);
        if (result.outcome != JobOutcome::Failed) {
            continue;
        }
        const Job job = plan.job(id);
        if (!heading) {
            text += "Failed:\n";
            heading = true;
        }
        text += "  " + JobName(plan, job) + ": " + result.reason + "\n";
        std::optional<std::string> log;
        // A log that cannot be read must not cost the user the summary; the job is then listed
        // with its reason alone.
        try {
            log = fs.read(JobLogPathOf(plan, job, separator));
        } catch (const BatchError&) {
        }
        for (const std::string& line : LastLines(log.value_or(""), 5)) {
            text += "    | " + line + "\n";
        }
    }
    for (const std::string& problem : report.problems) {
        text += "Problem: " + problem + "\n";
    }
    // The run's log is made only when a job that ran logged something.
    if (fs.fileExists(plan.logPath)) {
        text += "Log: " + plan.logPath + "\n";
    }
    return text;
}

} // namespace quarvel
