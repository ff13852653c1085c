#pragma once

#include "core/GranuleReader.h"
#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/plan/CreateBatch.h"
#include "core/plan/Plan.h"
#include "run/JobRunner.h"

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

// The one composition of a run, for the window and the command line alike: which reader reads
// the granules, what is written (the script, or the SLURM files and job list), the warnings in
// the order they are told, the lock handed from writing to running, the engine's programs
// checked before a job starts, and the runner's options. The front ends turn their inputs into
// RunSettings and show what comes back.

// What the build can do with GDAL: a reader of granules through the GDAL library, and checks
// of the GDAL installation that a run of the GDAL engine adds to its warnings. A build without
// the library leaves both empty; the GDAL engine then reads layers through GDAL's gdalinfo.
struct Stack;

struct GdalAccess {
    GdalAccess(const GranuleReader* granuleReader = nullptr,
               std::function<std::vector<std::string>()> installationChecks = {})
        : reader(granuleReader), checks(std::move(installationChecks)) {}
    const GranuleReader* reader = nullptr;
    std::function<std::vector<std::string>()> checks;
    // What is wrong with a CRS typed for the GDAL engine (granule/GdalCrs.h); unset where the
    // build has no GDAL library, and then gdalwarp is the first to read it.
    std::function<std::string(const std::string&)> crsProblem;
    // quarvel-quality beside the running program, where it is; empty: found on PATH.
    std::string qualityProgram;
    // Writes a stack of dates (stack/StackVrt.h), throwing std::runtime_error; none where the
    // build has no GDAL, which leaves --stack to the scripts' quarvel-stack.
    std::function<void(const Stack&)> writeStack;
    // The path of quarvel-warp, beside the running program; empty: the settings' own.
    std::string warpProgram;
};

// Whether `engine` plans its jobs from the layers read from the granules.
bool EngineReadsGranules(const Engine& engine);

// Whose programs the jobs of `engine` call, as a message names them: "MRT's", "GDAL's".
std::string EngineProgramsOwner(const Engine& engine);

// The reader of a run's granules: the GDAL library's where the build has it; else, for an
// engine that reads granules, GDAL's gdalinfo in the settings' GDAL folder (on PATH when it is
// empty), unless the caller knows it is not there; else none.
class RunReader {
public:
    RunReader(const RunSettings& settings, const GdalAccess& gdal, bool gdalinfoThere = true);
    ~RunReader();
    RunReader(const RunReader&) = delete;
    RunReader& operator=(const RunReader&) = delete;

    const GranuleReader* get() const { return reader_; }
    // Whether the reader is gdalinfo, standing in for the library.
    bool throughGdalinfo() const { return gdalinfo_ != nullptr; }

private:
    std::unique_ptr<GranuleReader> gdalinfo_;
    const GranuleReader* reader_ = nullptr;
};

// A run written, and what its jobs need to run.
struct WrittenRun {
    RunSummary summary;
    Plan plan;
    // The source folder, held from the first file written, when the jobs are to run next.
    std::unique_ptr<FolderLock> lock;
    // With `forRunning`, for a plan that runs on this system: the programs its jobs call that
    // are not there.
    std::vector<std::string> missingPrograms;
};

// Lists, plans, checks and writes a run (CreateBatch) with the reader and the output the
// settings call for. The summary's warnings are `earlierWarnings` (such as what the store held
// that the front end could not take), then the run's own, then the GDAL installation's for the
// GDAL engine. With `forRunning` the lock is kept in the result and the engine's programs are
// looked for. Throws BatchError as CreateBatch does.
WrittenRun WriteRun(const RunSettings& settings, FileSystem& fs, const RunReader& reader,
                    const GdalAccess& gdal, bool forRunning,
                    std::vector<std::string> earlierWarnings = {});

// Plans the run as WriteRun would, writing nothing (for a look at the jobs' state).
Plan PlanRun(const RunSettings& settings, FileSystem& fs, const RunReader& reader);

// Whether the jobs of a plan written for `settings` can run on this system: its script is
// this system's kind.
bool RunsOnThisSystem(const RunSettings& settings);
// The name of the script this system runs, for saying why another cannot run here.
std::string ThisSystemsScriptName(bool mosaic);

// What the user chose for running the jobs; what is not given takes the runner's default.
struct RunnerChoices {
    std::optional<std::size_t> jobs; // default: the number of logical CPUs
    bool overwrite = false;
    std::optional<double> jobTimeout;
};

// The runner's options on this system for `choices`.
RunOptions RunOptionsFor(const RunnerChoices& choices);

// How a run of written jobs ended.
struct RunEnd {
    RunReport report;
    // The line the summary ends with when the script was removed, else empty.
    std::string scriptNote;
};

// Runs the jobs of a written plan on this system, holding the source folder with `lock`
// (taken here when null) until the last job's record is written and the script is settled;
// `lock` is given back then. `beforeRelease` is called in between, the folder still held.
// Throws BatchError when the folder cannot be held.
RunEnd RunWrittenJobs(const Plan& plan, FileSystem& fs, RunOptions options, RunObserver& observer,
                      const std::atomic<bool>& cancel, std::unique_ptr<FolderLock>& lock,
                      const std::function<void(const OutputFinder&)>& beforeRelease = {});

} // namespace quarvel
