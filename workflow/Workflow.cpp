#include "workflow/Workflow.h"

#include "cluster/RunOutput.h"
#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/engine/Engine.h"
#include "core/engine/gdal/GdalEngine.h"
#include "core/output/PlanOutput.h"
#include "core/plan/PlanWriter.h"
#include "core/target/Target.h"
#include "core/text/FolderText.h"
#include "run/OutputFinder.h"
#include "run/ProcessLauncher.h"
#include "workflow/GdalinfoGranuleReader.h"
#include "workflow/GranuleCache.h"

#include <algorithm>
#include <thread>

namespace quarvel {

namespace {

// The run's reader answering from the source folder's cache of granule reads, or none when
// the run reads no granule.
std::unique_ptr<CachingGranuleReader> CachedReader(const RunSettings& settings,
                                                   const FileSystem& fs, const RunReader& reader) {
    if (reader.get() == nullptr) {
        return nullptr;
    }
    // Kept where the run writes, in the output folder where there is one.
    const std::string& source =
        settings.outputs.folder.empty() ? settings.sourceFolder : settings.outputs.folder;
    const bool backslashes =
        source.find('\\') != std::string::npos && source.find('/') == std::string::npos;
    return std::make_unique<CachingGranuleReader>(*reader.get(), fs, source,
                                                  reader.throughGdalinfo() ? "gdalinfo" : "gdal",
                                                  backslashes ? "\\" : "/");
}

// Writes through another output, then saves the granule cache (when there is one).
class CacheSavingOutput : public PlanOutput {
public:
    CacheSavingOutput(const PlanOutput& inner, CachingGranuleReader* cache)
        : inner_(inner), cache_(cache) {}
    std::size_t write(const Plan& plan, FileSystem& fs,
                      std::vector<std::string>& warnings) const override {
        const std::size_t written = inner_.write(plan, fs, warnings);
        if (cache_ != nullptr) {
            cache_->save(fs);
        }
        return written;
    }

private:
    const PlanOutput& inner_;
    CachingGranuleReader* cache_;
};

} // namespace

bool EngineReadsGranules(const Engine& engine) {
    return engine.readsGranules();
}

std::string EngineProgramsOwner(const Engine& engine) {
    if (IsGdalEngine(engine)) {
        return "GDAL's";
    }
    return std::string(engine.displayName()) + "'s";
}

RunReader::RunReader(const RunSettings& settings, const GdalAccess& gdal, bool gdalinfoThere)
    : reader_(gdal.reader) {
    // The GDAL engine needs the layer names to plan its jobs; gdalinfo gives them where the
    // build has no library of its own.
    if (reader_ == nullptr && EngineReadsGranules(*settings.engine) && gdalinfoThere) {
        gdalinfo_ =
            std::make_unique<GdalinfoGranuleReader>(WithSeparator(settings.gdalFolder, "/"));
        reader_ = gdalinfo_.get();
    }
}

RunReader::~RunReader() = default;

namespace {

void RefuseUnreadableCrs(const RunSettings& settings, const GdalAccess& gdal) {
    const std::string& crs = settings.projectionParameters.crs;
    if (crs.empty() || !gdal.crsProblem) {
        return;
    }
    if (const std::string problem = gdal.crsProblem(crs); !problem.empty()) {
        throw BatchError("GDAL reads no output CRS in --crs (" + problem + ")", crs);
    }
}

} // namespace

WrittenRun WriteRun(const RunSettings& typed, FileSystem& fs, const RunReader& reader,
                    const GdalAccess& gdal, bool forRunning,
                    std::vector<std::string> earlierWarnings) {
    RunSettings settings = typed;
    if (!gdal.warpProgram.empty()) {
        settings.warpProgram = gdal.warpProgram;
    }
    WrittenRun run;
    RefuseUnreadableCrs(settings, gdal);
    const std::unique_ptr<CachingGranuleReader> cached = CachedReader(settings, fs, reader);
    const std::unique_ptr<PlanOutput> output = OutputFor(settings);
    // The output is written holding the source folder, and the cache after it: every granule of
    // the plan has been read by then, and a refused run leaves no cache.
    const CacheSavingOutput saving(*output, cached.get());
    run.summary =
        CreateBatch(settings, fs, run.plan, cached.get(), saving, forRunning ? &run.lock : nullptr);
    // The installation's checks are of GDAL's programs, which the GDAL engine calls.
    if (IsGdalEngine(*settings.engine) && gdal.checks) {
        for (std::string& warning : gdal.checks()) {
            run.summary.warnings.push_back(std::move(warning));
        }
    }
    run.summary.warnings.insert(run.summary.warnings.begin(),
                                std::make_move_iterator(earlierWarnings.begin()),
                                std::make_move_iterator(earlierWarnings.end()));
    if (forRunning && RunsOnThisSystem(settings)) {
        run.missingPrograms = MissingPrograms(run.plan, *MakeSystemLauncher());
    }
    return run;
}

Plan PlanRun(const RunSettings& settings, FileSystem& fs, const RunReader& reader) {
    // Only a run that holds the folder writes the cache; a look at the plan reads it.
    const std::unique_ptr<CachingGranuleReader> cached = CachedReader(settings, fs, reader);
    return PlanBatch(settings, fs, cached.get());
}

bool RunsOnThisSystem(const RunSettings& settings) {
    return settings.scriptType == NativeScriptType;
}

std::string ThisSystemsScriptName(bool mosaic) {
    return StartedFileName(NativeScriptType, mosaic);
}

RunOptions RunOptionsFor(const RunnerChoices& choices) {
    const Target& native = NativeTarget();
    RunOptions options;
    options.jobs = choices.jobs.value_or(std::max(1u, std::thread::hardware_concurrency()));
    options.overwrite = choices.overwrite;
    options.jobTimeout = choices.jobTimeout;
    options.separator = native.separator;
    options.host = native.host;
    return options;
}

RunEnd RunWrittenJobs(const Plan& plan, FileSystem& fs, RunOptions options, RunObserver& observer,
                      const std::atomic<bool>& cancel, std::unique_ptr<FolderLock>& lock,
                      const std::function<void(const OutputFinder&)>& beforeRelease) {
    const std::unique_ptr<ProcessLauncher> launcher = MakeSystemLauncher();
    const std::unique_ptr<OutputFinder> outputs = MakeDiskOutputFinder();
    options.outputs = outputs.get();
    if (lock == nullptr) {
        lock = fs.lockFolder(plan.sourceFolder);
    }
    options.lock = lock.get();
    RunEnd end;
    end.report = RunJobs(plan, fs, *launcher, options, observer, cancel);
    if (beforeRelease) {
        beforeRelease(*outputs);
    }
    // The script goes while the folder is still held, so no other run's script is taken.
    end.scriptNote = SettleScriptAfterRun(plan, fs);
    options.lock = nullptr;
    lock.reset();
    return end;
}

} // namespace quarvel
