#pragma once

#include "core/engine/mrt/ParameterFile.h"
#include "core/plan/Step.h"

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quarvel {

class FileSystem;
class ScriptWriter;
struct FolderPlan;
struct Job;
struct JobRef;
struct ListedFolder;
struct Plan;
struct PlannedFile;
struct RunSettings;

// What turns a folder of granules into jobs: MRT's resample and mrtmosaic, GDAL's gdalwarp, or
// another. An engine plans a folder as the items of its jobs (a granule, a band) and makes each
// job, file and removal from the plan's folders when it is asked for, so that a plan keeps only
// domain facts and job references. Engines are registered once (Engines.h); the plan, the
// settings and the window refer to one by its key.
class Engine {
public:
    virtual ~Engine() = default;

    // As stored in the settings and typed after --engine ("mrt").
    virtual std::string_view key() const = 0;
    // As the window's list shows it ("MRT").
    virtual std::string_view displayName() const = 0;
    // Whether planning needs the layers of each folder's first granule read.
    virtual bool readsGranules() const { return false; }
    // Whether it writes the formats and compressions of OutputChoices, rather than plain
    // uncompressed GeoTIFFs only.
    virtual bool writesOutputFormats() const { return false; }
    // The programs a run of `settings` starts, with their folder.
    virtual std::vector<std::string> programs(const RunSettings& settings) const;

    // Throws BatchError, before anything is listed or written, when a run of `settings`
    // cannot be planned at all on `fs` (a program it cannot do without is missing); by
    // default never.
    virtual void refuseSettings(const RunSettings& settings, const FileSystem& fs) const;

    // Planning. Whether the granules' base names are kept (for the names of their files and
    // outputs), which also makes granules refused whose base names coincide.
    virtual bool needsBaseNames(bool mosaic) const;
    // The name a granule's outputs take from its base name, before MRT's "_res".
    virtual std::string outputBaseName(const std::string& base, MrtHost host) const;
    // Plans the folder at `index` of `plan`, whose granules are in it already, given their
    // base names when they are kept: adds its jobs (Plan::addJob) and whatever facts they are
    // made of; by default one job a granule, keeping the base names.
    virtual void planFolder(const RunSettings& settings, const ListedFolder& listed,
                            std::vector<std::string> bases, std::size_t index, Plan& plan) const;
    // Throws BatchError when the plan's jobs would make no output at all.
    virtual void refuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan) const;

    // Made when asked. The job `ref` whole into `job`, whose room is used again; by default
    // labelled with its granule, reading it, with the steps and outputs below.
    virtual void fillJob(const Plan& plan, std::size_t id, Job& job) const;
    virtual void steps(const Plan& plan, const JobRef& ref, std::vector<Step>& steps) const = 0;
    virtual void expectedOutputs(const Plan& plan, const JobRef& ref,
                                 std::vector<std::string>& outputs) const;
    // Where the job's one output pattern stands for a GeoTIFF per layer, each named after its
    // layer (MRT's "X_res.*.tif"): the numbers, from 1, of the layers it makes. Empty where
    // the outputs are named whole, as by default.
    virtual std::vector<int> layerBands(const Plan& plan, const JobRef& ref) const;
    // The files the run writes that the job reads, with their texts.
    virtual std::vector<PlannedFile> jobFiles(const Plan& plan, const JobRef& ref) const;
    // The files of the folder at `index` that no one job owns (a mosaic list), then those
    // each of its jobs reads (a parameter file); the one at `k` with its path, and with
    // `withText` its text.
    virtual std::size_t folderFileCount(const Plan& plan, std::size_t index) const;
    virtual void folderFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                            PlannedFile& file) const;
    virtual std::size_t jobFileCount(const Plan& plan, std::size_t index) const;
    virtual void jobFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                         PlannedFile& file) const;
    // How many of the folder's first jobs each read job file k, named after the granule's
    // base name with fixed endings (which lets their lengths be checked by their bytes).
    virtual std::size_t granuleJobCount(const Plan& plan, std::size_t index) const;
    // The steps that follow every job of the folder at `index` once all succeeded.
    virtual void cleanup(const Plan& plan, std::size_t index, std::vector<Step>& steps) const;

    // The script's header for `writer`; `namesHoldBang` as ScriptWriter::header says.
    virtual std::string scriptHeader(const ScriptWriter& writer, const Plan& plan,
                                     bool namesHoldBang) const;
    // Whether a step or a removal of the plan may hold a "!", beyond the folders' and granules'
    // names: by default every job is made and looked at.
    virtual bool stepsMayHoldBang(const Plan& plan) const;

    // Warnings about the settings alone, about one planned folder, and about the whole plan
    // (`searchPath` is PATH's value, its folders separated by `listSeparator`).
    virtual void warnAboutSettings(const RunSettings& settings, const FileSystem& fs, MrtHost host,
                                   std::vector<std::string>& warnings) const;
    virtual void warnAboutFolder(const FolderPlan& folder, const std::string& separator,
                                 MrtHost host, std::vector<std::string>& warnings) const;
    virtual void warnAboutPlan(const RunSettings& settings, const Plan& plan, const FileSystem& fs,
                               const std::string& searchPath, char listSeparator,
                               const std::string& separator,
                               std::vector<std::string>& warnings) const;
};

} // namespace quarvel
