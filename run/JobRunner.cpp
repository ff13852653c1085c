#include "run/JobRunner.h"

#include "core/BatchError.h"
#include "core/script/ScriptWriter.h"
#include "run/JobRecord.h"

#include <algorithm>
#include <cstdint>
#include <map>
#include <set>
#include <sstream>

namespace quarvel {

namespace {

bool IsAbsolute(const std::string& path) {
    return (!path.empty() && (path[0] == '/' || path[0] == '\\')) ||
           (path.size() > 1 && path[1] == ':');
}

std::string InFolder(const std::string& folder, const std::string& name,
                     const std::string& separator) {
    return IsAbsolute(name) ? name : folder + separator + name;
}

// "60", "0.5": as the user would have typed it.
std::string SecondsText(double seconds) {
    std::ostringstream text;
    text << seconds;
    return text.str();
}

// What a job is doing while the run holds it.
struct Active {
    std::size_t step = 0;
    double started = 0;
    std::optional<ProcessHandle> process;
    bool stopping = false; // terminate was sent
    bool killed = false;   // kill was sent
    double stopSent = 0;
    bool timedOut = false;
    // When the job began, as the file system stamps what is written (its log's modification
    // once created): stopping it removes only what it made or began to rewrite, and an output
    // older than this is not its work.
    std::optional<std::int64_t> begun;
};

class Runner {
public:
    Runner(const Plan& plan, FileSystem& fs, ProcessLauncher& launcher, const RunOptions& options,
           RunObserver& observer, const std::atomic<bool>& cancel)
        : plan_(plan), fs_(fs), launcher_(launcher), options_(options), observer_(observer),
          cancel_(cancel), listing_(fs),
          finder_(options.outputs != nullptr ? *options.outputs : listing_) {
        report_.jobs.resize(plan.jobs.size());
        report_.progress.total = plan.jobs.size();
        folderLeft_.resize(plan.folders.size());
        folderFailed_.resize(plan.folders.size(), false);
        for (std::size_t f = 0; f < plan.folders.size(); ++f) {
            folderLeft_[f] = plan.folders[f].jobs.size();
        }
        environment_ = {{"MRTDATADIR", DataFolderOf(plan, options.host)}};
    }

    RunReport run() {
        start_ = now();
        fs_.makeFolder(RunFolderOf(plan_, options_.separator)
                           .substr(0, RunFolderOf(plan_, options_.separator).size() -
                                          options_.separator.size()));
        std::vector<std::size_t> queue;
        for (const Job& job : JobsOf(plan_)) {
            if (!options_.overwrite && doneBefore(job)) {
                report_.jobs[job.id].outcome = JobOutcome::Skipped;
                ++report_.progress.skipped;
                if (--folderLeft_[job.folder] == 0) {
                    cleanUp(job.folder);
                }
            } else {
                queue.push_back(job.id);
            }
        }
        const std::size_t limit = std::max<std::size_t>(options_.jobs, 1);
        std::size_t next = 0;
        double lastTick = now();
        while (true) {
            if (cancel_ && !report_.cancelled) {
                report_.cancelled = true;
                for (auto& [id, active] : active_) {
                    stop(id, active);
                }
            }
            while (!report_.cancelled && active_.size() < limit && next < queue.size()) {
                begin(plan_.job(queue[next++]));
            }
            if (active_.empty() && (report_.cancelled || next >= queue.size())) {
                break;
            }
            for (const ProcessExit& exit : launcher_.wait(options_.tick)) {
                ended(exit);
            }
            watchClocks();
            if (now() - lastTick >= options_.tick.count() / 1000.0) {
                lastTick = now();
                observer_.tick(progress());
            }
        }
        appendLogs();
        report_.progress = progress();
        return std::move(report_);
    }

private:
    double now() const {
        if (options_.clock) {
            return options_.clock();
        }
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }

    std::string logOf(const Job& job) const { return JobLogPathOf(plan_, job, options_.separator); }

    bool doneBefore(const Job& job) {
        try {
            return NotDoneBecause(plan_, job, options_.separator, fs_, &finder_).empty();
        } catch (const BatchError&) {
            return false;
        }
    }

    // The outputs of a job whose programs all exited with 0, or why they do not count: every
    // output it must make (each selected layer's GeoTIFF) must be there, be a whole TIFF, and
    // have been written since the job began (an output left from before is not this job's
    // work). MRT exits 0 on a full disk, so a layer it never wrote is told only here.
    std::string checkOutputs(const Job& job, const Active& active,
                             std::vector<RecordedOutput>& outputs) {
        const std::int64_t slack = static_cast<std::int64_t>(options_.timestampSlack * 1e9);
        try {
            for (const RequiredOutput& required : RequiredOutputsOf(plan_, job)) {
                const std::vector<std::string> present =
                    PresentOutputs(required, job.workingFolder, options_.separator, fs_, finder_);
                // What is there is looked at first: a cut layer tells more than a count.
                std::vector<std::string> found;
                const std::string shortfall =
                    Shortfall(required, present, job.workingFolder, options_.separator, &found);
                for (const std::string& name : found) {
                    const std::string path = InFolder(job.workingFolder, name, options_.separator);
                    const std::string problem = finder_.tiffProblem(job.workingFolder, name);
                    if (!problem.empty()) {
                        return path + " is incomplete: " + problem;
                    }
                    const std::optional<FileStamp> stamp = fs_.stamp(path);
                    if (!stamp) {
                        return path + " vanished before its record was written";
                    }
                    if (active.begun && stamp->modified + slack < *active.begun) {
                        return path + " is older than the job: it was left by an earlier run, " +
                               "not written by this one";
                    }
                    outputs.push_back({name, *stamp});
                }
                if (!shortfall.empty()) {
                    return shortfall;
                }
            }
        } catch (const BatchError& e) {
            return e.what();
        }
        return {};
    }

    void begin(const Job& job) {
        Active& active = active_[job.id];
        active.started = now();
        try {
            // An earlier record goes first: a job stopped from here on leaves none.
            fs_.remove(RecordPathOf(plan_, job, options_.separator));
            // The log is made anew: its modification is the job's start, and an earlier empty
            // log written over with no bytes would keep the earlier run's.
            fs_.remove(logOf(job));
            fs_.write(logOf(job), "", WriteMode::Create);
            fs_.remove(StoppedMarkPathOf(plan_, job, options_.separator));
        } catch (const BatchError& e) {
            fail(job, active, "", std::nullopt, e.what());
            return;
        }
        active.begun = beginning(job);
        observer_.jobStarted(job, progress());
        advance(job, active);
    }

    // Starts the job's next step, or finishes the job when none is left.
    void advance(const Job& job, Active& active) {
        while (active.step < job.steps.size()) {
            const Step& step = job.steps[active.step];
            if (const Remove* remove = std::get_if<Remove>(&step)) {
                try {
                    if (!remove->path.empty()) {
                        fs_.remove(InFolder(job.workingFolder, remove->path, options_.separator));
                    }
                } catch (const BatchError& e) {
                    fail(job, active, "", std::nullopt, e.what());
                    return;
                }
                ++active.step;
                continue;
            }
            ProcessRequest request{
                ProgramOf(step), {}, job.workingFolder, environment_, logOf(job)};
            if (const Resample* resample = std::get_if<Resample>(&step)) {
                // resample logs to the job's own log, not the one its line in a script names.
                Resample own = *resample;
                own.log = logOf(job);
                request.arguments = ArgumentsOf(own);
            } else {
                request.arguments = ArgumentsOf(step);
            }
            try {
                active.process = launcher_.start(request);
            } catch (const LaunchError& e) {
                fail(job, active, ProgramName(step), std::nullopt, e.what());
                return;
            }
            processes_[*active.process] = job.id;
            noteGroups();
            return;
        }
        std::vector<RecordedOutput> outputs;
        const std::string problem = checkOutputs(job, active, outputs);
        if (!problem.empty()) {
            fail(job, active, "", std::nullopt, problem);
            return;
        }
        try {
            WriteRecord(plan_, job, options_.separator, fs_, outputs);
        } catch (const BatchError& e) {
            fail(job, active, "", std::nullopt,
                 std::string("its record cannot be written: ") + e.what());
            return;
        }
        JobResult& result = report_.jobs[job.id];
        result.outcome = JobOutcome::Succeeded;
        result.seconds = now() - active.started;
        ++report_.progress.succeeded;
        ++ran_;
        ranSeconds_ += result.seconds;
        active_.erase(job.id);
        observer_.jobFinished(job, result, progress());
        if (--folderLeft_[job.folder] == 0) {
            cleanUp(job.folder);
        }
    }

    void ended(const ProcessExit& exit) {
        const auto found = processes_.find(exit.process);
        if (found == processes_.end()) {
            return;
        }
        const Job& job = plan_.job(found->second);
        processes_.erase(found);
        noteGroups();
        Active& active = active_.at(job.id);
        active.process.reset();
        const Step& step = job.steps[active.step];
        if (active.stopping) {
            removeBegun(job, active);
            if (active.timedOut) {
                fail(job, active, ProgramName(step), std::nullopt,
                     ProgramName(step) + " was stopped after " + SecondsText(*options_.jobTimeout) +
                         " s (--job-timeout)");
            } else {
                JobResult& result = report_.jobs[job.id];
                result.outcome = JobOutcome::Cancelled;
                markStopped(job);
                result.seconds = now() - active.started;
                ++report_.progress.cancelled;
                active_.erase(job.id);
                observer_.jobFinished(job, result, progress());
            }
            return;
        }
        if (exit.exitCode != 0) {
            fail(job, active, ProgramName(step), exit.exitCode,
                 ProgramName(step) + " exited with " + std::to_string(exit.exitCode));
            return;
        }
        ++active.step;
        advance(job, active);
    }

    void markStopped(const Job& job) {
        try {
            MarkStopped(plan_, job, options_.separator, fs_);
        } catch (const BatchError& e) {
            report_.problems.push_back(e.what());
        }
    }

    void fail(const Job& job, Active& active, const std::string& step, std::optional<int> exitCode,
              const std::string& reason) {
        JobResult& result = report_.jobs[job.id];
        result.outcome = JobOutcome::Failed;
        result.step = step;
        result.exitCode = exitCode;
        result.reason = reason;
        result.seconds = now() - active.started;
        ++report_.progress.failed;
        ++ran_;
        ranSeconds_ += result.seconds;
        folderFailed_[job.folder] = true;
        active_.erase(job.id);
        observer_.jobFinished(job, result, progress());
    }

    void stop(std::size_t, Active& active) {
        if (!active.process || active.stopping) {
            return;
        }
        active.stopping = true;
        active.stopSent = now();
        launcher_.terminate(*active.process);
    }

    void watchClocks() {
        const double at = now();
        for (auto& [id, active] : active_) {
            if (!active.process) {
                continue;
            }
            if (options_.jobTimeout && !active.stopping &&
                at - active.started >= *options_.jobTimeout) {
                active.timedOut = true;
                stop(id, active);
            }
            if (active.stopping && !active.killed && at - active.stopSent >= options_.stopGrace) {
                active.killed = true;
                launcher_.kill(*active.process);
            }
        }
    }

    // Every file under one of the job's output names (its GeoTIFFs, the mosaic its mosaic
    // step makes), by path. A folder that cannot be read holds none.
    std::vector<std::string> filesUnderOutputNames(const Job& job) const {
        std::vector<std::string> paths;
        try {
            for (const std::string& pattern : job.expectedOutputs) {
                for (const std::string& name : finder_.find(job.workingFolder, pattern)) {
                    paths.push_back(InFolder(job.workingFolder, name, options_.separator));
                }
            }
        } catch (const BatchError&) {
        }
        for (const Step& step : job.steps) {
            if (const Mosaic* mosaic = std::get_if<Mosaic>(&step)) {
                paths.push_back(InFolder(job.workingFolder, mosaic->output, options_.separator));
            }
        }
        return paths;
    }

    // The job's log is created as it begins, on the disk its outputs go to: its modification
    // is the job's start on the clock that stamps them. Taken from the disk, not this
    // process's clock, which runs ahead of the coarse one the file system stamps with.
    std::optional<std::int64_t> beginning(const Job& job) const {
        try {
            if (const std::optional<FileStamp> stamp = fs_.stamp(logOf(job))) {
                return stamp->modified;
            }
        } catch (const BatchError&) {
        }
        return std::nullopt;
    }

    // What a stopped job had begun to write: the files under its output names modified since
    // it began (made by it, or begun again over an earlier file). A file it never touched
    // stays, whatever its name: a GeoTIFF of an earlier run, the user's own
    // "X_res.notes.tif". Without the job's start nothing can be told apart, so nothing goes.
    void removeBegun(const Job& job, const Active& active) {
        if (!active.begun) {
            return;
        }
        for (const std::string& path : filesUnderOutputNames(job)) {
            try {
                const std::optional<FileStamp> now = fs_.stamp(path);
                if (now && now->modified >= *active.begun) {
                    fs_.remove(path);
                }
            } catch (const BatchError& e) {
                report_.problems.push_back(e.what());
            }
        }
    }

    // The lock file names the groups that run now, for a run that takes the folder over
    // after this one died to stop them before it writes anything.
    void noteGroups() {
        if (options_.lock == nullptr) {
            return;
        }
        std::vector<std::uint64_t> groups;
        for (const auto& [process, id] : processes_) {
            groups.push_back(process);
        }
        options_.lock->noteJobGroups(groups);
    }

    void cleanUp(std::size_t folder) {
        if (folderFailed_[folder]) {
            return;
        }
        const FolderPlan& planned = plan_.folders[folder];
        for (const Step& step : CleanupOf(plan_, folder)) {
            const Remove* remove = std::get_if<Remove>(&step);
            if (remove == nullptr || remove->path.empty()) {
                continue;
            }
            try {
                fs_.remove(InFolder(planned.path, remove->path, options_.separator));
            } catch (const BatchError& e) {
                report_.problems.push_back(e.what());
            }
        }
    }

    void appendLogs() {
        for (std::size_t id = 0; id < plan_.jobs.size(); ++id) {
            const JobOutcome outcome = report_.jobs[id].outcome;
            if (outcome == JobOutcome::NotRun || outcome == JobOutcome::Skipped) {
                continue;
            }
            const Job job = plan_.job(id);
            try {
                const std::optional<std::string> text = fs_.read(logOf(job));
                if (text && !text->empty()) {
                    // The programs' own bytes, in whatever code page they wrote.
                    fs_.write(plan_.logPath, *text, WriteMode::Append, TextEncoding::Bytes);
                }
            } catch (const BatchError& e) {
                report_.problems.push_back(e.what());
            }
        }
    }

    RunProgress progress() const {
        RunProgress out = report_.progress;
        out.running = active_.size();
        out.elapsed = now() - start_;
        // The jobs not started yet take the mean job's time, as many at once as the run
        // allows; the running ones what is left of the mean after their age.
        if (ran_ > 0) {
            const double mean = ranSeconds_ / static_cast<double>(ran_);
            const std::size_t notStarted = out.total - out.finished() - out.cancelled - out.running;
            double runningLeft = 0;
            for (const auto& [id, active] : active_) {
                runningLeft = std::max(runningLeft, mean - (out.elapsed + start_ - active.started));
            }
            out.remaining = static_cast<double>(notStarted) * mean /
                                static_cast<double>(std::max<std::size_t>(options_.jobs, 1)) +
                            runningLeft;
        }
        return out;
    }

    const Plan& plan_;
    FileSystem& fs_;
    ProcessLauncher& launcher_;
    const RunOptions& options_;
    RunObserver& observer_;
    const std::atomic<bool>& cancel_;
    ListingOutputFinder listing_;
    const OutputFinder& finder_;
    std::vector<std::pair<std::string, std::string>> environment_;
    RunReport report_;
    std::vector<std::size_t> folderLeft_;
    std::vector<bool> folderFailed_;
    std::map<std::size_t, Active> active_;
    std::map<ProcessHandle, std::size_t> processes_;
    std::size_t ran_ = 0;
    double ranSeconds_ = 0;
    double start_ = 0;
};

} // namespace

RunReport RunJobs(const Plan& plan, FileSystem& fs, ProcessLauncher& launcher,
                  const RunOptions& options, RunObserver& observer,
                  const std::atomic<bool>& cancel) {
    return Runner(plan, fs, launcher, options, observer, cancel).run();
}

std::vector<std::string> MissingPrograms(const Plan& plan, const ProcessLauncher& launcher) {
    std::set<std::string> seen;
    std::vector<std::string> missing;
    std::vector<Step> scratch;
    for (std::size_t id = 0; id < plan.jobs.size(); ++id) {
        for (const Step& step : plan.steps(id, scratch)) {
            const std::string& program = ProgramOf(step);
            if (std::holds_alternative<Remove>(step) || !seen.insert(program).second) {
                continue;
            }
            if (!launcher.programExists(program)) {
                missing.push_back(program);
            }
        }
    }
    return missing;
}

bool MatchesPattern(const std::string& name, const std::string& pattern) {
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t star = std::string::npos;
    std::size_t resume = 0;
    while (n < name.size()) {
        if (p < pattern.size() && (pattern[p] == '?' || pattern[p] == name[n])) {
            ++n;
            ++p;
        } else if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            resume = n;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++resume;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*') {
        ++p;
    }
    return p == pattern.size();
}

std::string ProgramName(const Step& step) {
    std::string name = ProgramOf(step);
    const std::size_t cut = name.find_last_of("\\/");
    if (cut != std::string::npos) {
        name.erase(0, cut + 1);
    }
    if (name.size() > 4) {
        std::string end = name.substr(name.size() - 4);
        std::transform(end.begin(), end.end(), end.begin(),
                       [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
        if (end == ".exe") {
            name.erase(name.size() - 4);
        }
    }
    return name;
}

} // namespace quarvel
