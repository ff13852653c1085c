#pragma once

#include "core/RunSettings.h"
#include "core/engine/Engines.h"
#include "core/engine/mrt/ParameterFile.h"
#include "core/plan/Step.h"
#include "core/quality/QualityPlan.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

namespace quarvel {

// A file the run writes before any job runs, with its whole text.
struct PlannedFile {
    std::string path;
    std::string text;
};

// One unit of work: a granule reprojected, or one band's mosaic made and reprojected. Its
// steps run in order, each only after the one before it succeeded.
struct Job {
    std::size_t id = 0;     // its position in Plan::jobs
    std::size_t folder = 0; // its folder's position in Plan::folders
    std::string label;      // the granule's file name, or "band N"
    std::string workingFolder;
    std::vector<Step> steps;
    std::vector<std::string> inputs; // the granules it reads
    // The files it is expected to make, as name patterns in the working folder: MRT names
    // each GeoTIFF after the output name and the layer ("X_res.*.tif").
    std::vector<std::string> expectedOutputs;
    std::string logFile;
};

// A job as the plan keeps it: its folder and its item there (a granule's or a band's number,
// as its engine says), from which the engine makes it whole when it is asked for.
struct JobRef {
    std::uint32_t folder;
    std::uint32_t item;
};

// A layer a folder's jobs read, as its first granule holds it.
struct FolderLayer {
    int band = 0; // its number, from 1
    std::string name;
    std::string grid;
};

struct FolderPlan;
// The folder of the granules of `folder`.
const std::string& GranuleFolderOf(const FolderPlan& folder);

struct FolderPlan {
    std::string name; // as listed; empty when the source folder is processed itself
    std::string path; // the folder the jobs work in, without a separator at its end
    // The folder of its granules where it is not `path` (an output folder was chosen), without a
    // separator at its end; empty when the granules and the outputs share `path`.
    std::string granuleFolder;
    // The acquisition date (AYYYYDDD) of all its granules, where the run groups each folder's
    // granules by date: one FolderPlan a date, each path planned as often; else empty.
    std::string date;
    std::vector<std::size_t> jobs;     // positions in Plan::jobs, in order
    std::vector<std::string> granules; // the granules' file names, as listed
    // The granules' base names, where the engine keeps them (Engine::needsBaseNames), and
    // whether MRT must be given each granule's name as listed (MrtFacts::host, HoldsInnerHdf).
    std::vector<std::string> bases;
    std::vector<bool> namedAsListed;
    std::vector<std::string> skippedMosaics; // files taken for earlier mosaics of this tool
    // The longest name, as MRT writes it, of a layer the folder's outputs are named after: of
    // the layers the pattern selects in its first granule, else LongestKnownLayerName.
    std::string longestLayer;
    // The names of the layers of the folder's first granule, in the order MRT counts them, as
    // MRT writes them into an output's name; empty where the granules are not read.
    std::vector<std::string> layerNames;
    // The layers the pattern selects in the folder's first granule, where the engine reads
    // granules, and the bands it selects that the granule does not hold.
    std::vector<FolderLayer> layers;
    std::vector<int> missingBands;
    FolderQuality quality;
};

// The name a folder's mosaics are named after: the folder's, with its date where it has one.
std::string MosaicNameOf(const FolderPlan& folder);
// The label of the mosaic job of `band` ("band 1", "A2009001 band 1"), which also keeps the
// records of one date's mosaics apart from another's.
std::string MosaicJobLabel(const FolderPlan& folder, int band);

// What the jobs of a run share. A plan of a hundred thousand granules keeps only this and
// each granule's names: a job's steps, its files, its removals and its outputs are made from
// them when they are asked for.
struct MrtFacts {
    MrtHost host = MrtHost::Posix;
    std::string separator = "/";
    std::string lineEnd = "\n";
    std::string bandPattern;
    std::string pixelSize;
    ProjectionLines projection;
    Corners corners;
    std::string resample; // the programs, with their folder
    std::string mrtmosaic;
    std::size_t productBandCount = 0;
    std::vector<int> bands; // the bands the pattern selects, for mosaic jobs
    bool removeIntermediates = true;
    // RESAMPLING_TYPE's word of the method chosen, and the selected bands whose layers hold
    // bit fields: their mosaic files, and the files of granules that hold one, keep
    // NEAREST_NEIGHBOR.
    std::string resampling = "NEAREST_NEIGHBOR";
    std::vector<int> bitFieldBands;
};

// What the GDAL engine's jobs share.
struct GdalFacts {
    std::vector<std::string> warpOptions;
    std::string gdalwarp; // the programs, with their folder
    std::string gdalbuildvrt;
    std::string quarvelWarp; // empty: each layer is warped by gdalwarp
};

// A run's folders and references to its jobs, which its engine makes whole when asked; a
// plain value, copied and moved as one.
struct Plan {
    // The folder the run writes into, ending with its separator: the source folder, or the
    // output folder where one is chosen (its script, log, job records and lock).
    std::string sourceFolder;
    // The source folder, ending with its separator, where it is not sourceFolder.
    std::string granuleSource;
    std::string mrtFolder;
    std::string mrtDataFolder; // empty: found from mrtFolder
    std::string scriptPath;
    std::string logPath;
    bool mosaic = false;
    const Engine* engine = &DefaultEngine();
    MrtFacts mrt;
    GdalFacts gdal;
    // The selected layers of the first granule read that hold bit fields and so keep the
    // nearest pixel, by name, for the warning when another method was chosen.
    std::vector<std::string> bitFieldLayers;
    QualityFacts quality;
    std::vector<FolderPlan> folders;
    std::vector<JobRef> jobs;
    // With a stack of dates: the program the script's last steps call (core/plan/Stacks.h).
    std::string stackProgram;
    // The granules the dates and tiles asked for left out, and what the user should know of
    // those left out for want of a date or tile in their names.
    std::size_t leftOut = 0;
    std::vector<std::string> selectionWarnings;

    // Adds a job of the folder at `folder`, of its engine's `item`.
    void addJob(std::size_t folder, std::size_t item);
    // The job at `id` made whole; throws std::out_of_range when the plan has no such job.
    Job job(std::size_t id) const;
    // The same into `job`, whose room is used again.
    void fillJob(std::size_t id, Job& job) const;
    // The steps, and the expected outputs, of the job at `id`, made into `scratch`.
    const std::vector<Step>& steps(std::size_t id, std::vector<Step>& scratch) const;
    const std::vector<std::string>& expectedOutputs(std::size_t id,
                                                    std::vector<std::string>& scratch) const;
    // The files the run writes that the job at `id` reads (its parameter files), with texts.
    std::vector<PlannedFile> jobFiles(std::size_t id) const;
};

// The plan's jobs made whole one after another, in order: for (const Job& job : JobsOf(plan)).
class JobsOf {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Job;
        using difference_type = std::ptrdiff_t;
        using pointer = const Job*;
        using reference = Job;

        const_iterator(const Plan& plan, std::size_t at) : plan_(&plan), at_(at) {}
        Job operator*() const { return plan_->job(at_); }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const Plan* plan_;
        std::size_t at_;
    };

    explicit JobsOf(const Plan& plan) : plan_(plan) {}
    const_iterator begin() const { return {plan_, 0}; }
    const_iterator end() const { return {plan_, plan_.jobs.size()}; }

private:
    const Plan& plan_;
};

// Every file the run writes into the folder at `index`, in order, one at a time into `file`, whose
// room is used again; with `withText` false only the paths are made.
template <typename Visit>
void ForEachFile(const Plan& plan, std::size_t index, bool withText, PlannedFile& file,
                 Visit&& visit);
// The number of files of the folder at `index` that no one job reads alone, which come
// first, and the one at `k` of them.
std::size_t FolderFileCount(const Plan& plan, std::size_t index);
void FolderFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                PlannedFile& file);
// The number of files made for the jobs of the folder at `index` (one a granule job, or one a
// mosaic job), which follow its own, and the one at `k` of them: its path, and with
// `withText` its text.
std::size_t MadeFileCount(const Plan& plan, std::size_t index);
void MadeFile(const Plan& plan, std::size_t index, std::size_t k, bool withText, PlannedFile& file);
// The number of the folder's first jobs that each read made file k (Engine::granuleJobCount).
std::size_t GranuleJobCount(const Plan& plan, std::size_t index);

// The folder's cleanup, in order, once every job of it succeeded.
std::vector<Step> CleanupOf(const Plan& plan, std::size_t index);
// The same made into `scratch`.
const std::vector<Step>& CleanupOf(const Plan& plan, std::size_t index, std::vector<Step>& scratch);

template <typename Visit>
void ForEachFile(const Plan& plan, std::size_t index, bool withText, PlannedFile& file,
                 Visit&& visit) {
    const std::size_t own = FolderFileCount(plan, index);
    for (std::size_t k = 0; k < own; ++k) {
        FolderFile(plan, index, k, withText, file);
        visit(static_cast<const PlannedFile&>(file));
    }
    const std::size_t made = MadeFileCount(plan, index);
    for (std::size_t k = 0; k < made; ++k) {
        MadeFile(plan, index, k, withText, file);
        visit(static_cast<const PlannedFile&>(file));
    }
}

} // namespace quarvel
