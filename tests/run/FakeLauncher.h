#pragma once

#include "core/plan/Plan.h"
#include "run/OutputFinder.h"
#include "run/ProcessLauncher.h"
#include "tests/common/TinyTiff.h"
#include "tests/core/MemoryFileSystem.h"

#include <algorithm>
#include <functional>
#include <limits>
#include <optional>
#include <string>
#include <vector>

namespace quarvel::test {

// How one started program behaves.
struct FakeProgram {
    int exitCode = 0;
    double runsFor = 1; // seconds on the fake clock; infinity for a program that hangs
    bool writesOutputs = true;
    bool ignoresTerminate = false;
    // Bytes its GeoTIFFs lack at their end, as when the disk filled while MRT wrote them.
    std::size_t outputCutBy = 0;
    // How many of its layers' GeoTIFFs it writes before it stops, exiting 0 as MRT does when
    // the disk is full after the first; all of them when not set.
    std::optional<std::size_t> layersWritten;
};

// Starts no process: each program "runs" on a fake clock and, when it ends with 0, leaves in
// the memory file system what MRT would (the mosaic of -o, one small whole GeoTIFF per
// layer the job must make: the layers' names where the plan knows them, else "layer1",
// "layer2" ..., as many as it selects).
// It keeps every start, stop and end in `events`, and the most programs running at once.
class FakeLauncher : public ProcessLauncher {
public:
    FakeLauncher(const Plan& plan, MemoryFileSystem& fs) : plan_(plan), fs_(fs) {}

    std::function<FakeProgram(const ProcessRequest&, const Job&)> behave =
        [](const ProcessRequest&, const Job&) { return FakeProgram{}; };
    // Called at the start of every wait, e.g. to ask the run to stop.
    std::function<void(FakeLauncher&)> onWait;
    std::vector<std::string> missing;       // programs programExists denies
    std::vector<std::string> brokenFolders; // working folders start() refuses

    double clock = 0;
    std::vector<std::string> events;
    std::vector<ProcessRequest> requests;
    std::size_t mostAtOnce = 0;
    std::size_t terminated = 0;
    std::size_t killed = 0;

    std::size_t runningCount() const { return running_.size(); }
    std::vector<ProcessHandle> runningHandles() const {
        std::vector<ProcessHandle> handles;
        for (const Running& r : running_) {
            handles.push_back(r.handle);
        }
        std::sort(handles.begin(), handles.end());
        return handles;
    }

    // The job a request belongs to: by the parameter file (-p) or the mosaic (-o) it names.
    Job jobOf(const ProcessRequest& request) const {
        for (const Job& job : JobsOf(plan_)) {
            if (job.workingFolder != request.workingFolder) {
                continue;
            }
            for (const Step& step : job.steps) {
                const std::vector<std::string> arguments = ArgumentsOf(step);
                if (ProgramOf(step) == request.program &&
                    Named(arguments, "-p") == Named(request.arguments, "-p") &&
                    Named(arguments, "-o") == Named(request.arguments, "-o")) {
                    return job;
                }
            }
        }
        throw std::logic_error("no job starts " + request.program);
    }

    static std::string Named(const std::vector<std::string>& args, const std::string& flag) {
        for (std::size_t i = 0; i + 1 < args.size(); ++i) {
            if (args[i] == flag) {
                return args[i + 1];
            }
        }
        return {};
    }

    ProcessHandle start(const ProcessRequest& request) override {
        if (std::find(brokenFolders.begin(), brokenFolders.end(), request.workingFolder) !=
            brokenFolders.end()) {
            throw LaunchError("the working folder " + request.workingFolder + " is missing");
        }
        Job job = jobOf(request);
        const ProcessHandle handle = ++last_;
        FakeProgram program = behave(request, job);
        running_.push_back({handle, request, job, program, clock, false, false});
        requests.push_back(request);
        events.push_back("start " + Short(request) + " " + job.label);
        mostAtOnce = std::max(mostAtOnce, running_.size());
        return handle;
    }

    std::vector<ProcessExit> wait(std::chrono::milliseconds timeout) override {
        if (onWait) {
            onWait(*this);
        }
        for (auto it = running_.begin(); it != running_.end(); ++it) {
            if (ends(*it)) {
                return {finish(it)};
            }
        }
        double next = clock + timeout.count() / 1000.0;
        for (const Running& r : running_) {
            if (!r.stopped) {
                next = std::min(next, r.started + r.program.runsFor);
            }
        }
        clock = next;
        return {};
    }

    void terminate(ProcessHandle process) override {
        ++terminated;
        for (Running& r : running_) {
            if (r.handle == process) {
                events.push_back("terminate " + r.job.label);
                r.stopped = !r.program.ignoresTerminate;
            }
        }
    }

    void kill(ProcessHandle process) override {
        ++killed;
        for (Running& r : running_) {
            if (r.handle == process) {
                events.push_back("kill " + r.job.label);
                r.stopped = true;
                r.killed = true;
            }
        }
    }

    bool programExists(const std::string& program) const override {
        return std::find(missing.begin(), missing.end(), program) == missing.end();
    }

    // An output of `job` as MRT names it: the expected pattern with its "*" a layer name.
    static std::string OutputName(const std::string& pattern) {
        return LayerOutputName(pattern, 1);
    }
    // Its output of layer `k` where the layers' names are not known ("layer2").
    static std::string LayerOutputName(const std::string& pattern, std::size_t k) {
        std::string name = pattern;
        const std::size_t star = name.find('*');
        if (star != std::string::npos) {
            name.replace(star, 1, "layer" + std::to_string(k));
        }
        return name;
    }

private:
    struct Running {
        ProcessHandle handle;
        ProcessRequest request;
        Job job;
        FakeProgram program;
        double started;
        bool stopped;
        bool killed;
    };

    static std::string Short(const ProcessRequest& request) {
        const std::size_t cut = request.program.find_last_of('/');
        return request.program.substr(cut + 1);
    }

    bool ends(const Running& r) const {
        return r.stopped || clock >= r.started + r.program.runsFor;
    }

    ProcessExit finish(std::vector<Running>::iterator it) {
        const Running r = *it;
        running_.erase(it);
        const int code = r.killed ? 137 : r.stopped ? 143 : r.program.exitCode;
        events.push_back("end " + Short(r.request) + " " + r.job.label + " " +
                         std::to_string(code));
        fs_.write(r.request.outputPath, Short(r.request) + " " + r.job.label + "\n",
                  WriteMode::Append);
        if (code == 0 && r.program.writesOutputs) {
            const std::string mosaic = Named(r.request.arguments, "-o");
            if (!mosaic.empty()) {
                fs_.write(r.request.workingFolder + "/" + mosaic, "mosaic", WriteMode::Create);
            } else {
                std::size_t left =
                    r.program.layersWritten.value_or(std::numeric_limits<std::size_t>::max());
                for (const RequiredOutput& required : RequiredOutputsOf(plan_, r.job)) {
                    std::vector<std::string> names = required.names;
                    for (std::size_t k = 1; names.empty() || names.size() < required.count; ++k) {
                        names.push_back(LayerOutputName(required.pattern, k));
                    }
                    for (const std::string& name : names) {
                        if (left == 0) {
                            break;
                        }
                        --left;
                        std::string tiff = TinyTiff({});
                        tiff.resize(tiff.size() - std::min(tiff.size(), r.program.outputCutBy));
                        fs_.write(r.request.workingFolder + "/" + name, tiff, WriteMode::Create,
                                  TextEncoding::Bytes);
                    }
                }
            }
        }
        return {r.handle, code};
    }

    const Plan& plan_;
    MemoryFileSystem& fs_;
    std::vector<Running> running_;
    ProcessHandle last_ = 0;
};

} // namespace quarvel::test
