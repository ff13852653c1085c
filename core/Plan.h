#pragma once

#include "core/ParameterFile.h"
#include "core/RunSettings.h"
#include "core/plan/Step.h"

#include <cstddef>
#include <cstdint>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

// A file the run writes before any job runs, with its whole text.
struct PlannedFile {
    std::string path;
    std::string text;
};

// One unit of MRT's work: a granule reprojected, or one band's mosaic made and reprojected.
// Its steps run in order, each only after the one before it succeeded.
struct Job {
    std::size_t id = 0;     // its position in Plan::jobs
    std::size_t folder = 0; // its folder's position in Plan::folders
    std::string label;      // the granule's file name, or "band N"
    std::string workingFolder;
    std::vector<Step> steps;
    std::vector<std::string> inputs; // the granules it reads
    // The files MRT is expected to make, as name patterns in the working folder: MRT names
    // each GeoTIFF after the output name and the layer ("X_res.*.tif").
    std::vector<std::string> expectedOutputs;
    std::string logFile;
};

struct FolderPlan {
    std::string name; // as listed; empty when the source folder is processed itself
    std::string path; // the folder, without a separator at its end
    // The files written whole into the folder, before the parameter files of its granule or
    // mosaic jobs (which FilesOf adds); in the order they are written.
    std::vector<PlannedFile> heldFiles;
    std::vector<std::size_t> jobs; // positions in Plan::jobs, in order
    // Steps to run once every job of the folder succeeded, before the removals that its
    // granule or mosaic jobs need (which CleanupOf adds).
    std::vector<Step> heldCleanup;
    std::vector<std::string> granules; // the granules' file names, as listed
    // Whether each granule has a job of MRT's of its own, in the order of `granules`, with a
    // parameter file and its removal made when asked from its base name and whether MRT must
    // be given its name as listed (MrtFacts::host, HoldsInnerHdf).
    bool granuleJobs = false;
    std::vector<std::string> bases;
    std::vector<bool> namedAsListed;
    // Whether the folder has MRT's mosaic jobs, one per band of MrtFacts::bands, whose
    // parameter files (and, with MrtFacts::removeIntermediates, whose removals) are made when
    // asked.
    bool bandJobs = false;
    std::vector<std::string> skippedMosaics; // files taken for earlier mosaics of this tool
    // The longest name, as MRT writes it, of a layer the folder's outputs are named after: of
    // the layers the pattern selects in its first granule, else LongestKnownLayerName.
    std::string longestLayer;
    // Bands the pattern selects that the folder's first granule does not hold (GDAL engine).
    std::vector<int> missingBands;
};

// What MRT's jobs of a run share. A plan of a hundred thousand granules keeps only this and
// each granule's names: a job's steps, its parameter file, its removals and its outputs are
// made from them when they are asked for.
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
};

struct Plan;

// The jobs of a plan, in order. A job held whole (the GDAL engine's, or one added by hand)
// is kept as it was added; MRT's jobs are kept as their granule or band and made whole, as a
// Job, each time one is asked for.
class JobList {
public:
    class const_iterator {
    public:
        using iterator_category = std::input_iterator_tag;
        using value_type = Job;
        using difference_type = std::ptrdiff_t;
        using pointer = const Job*;
        using reference = Job;

        const_iterator(const JobList* list, std::size_t at) : list_(list), at_(at) {}
        Job operator*() const { return (*list_)[at_]; }
        const_iterator& operator++() {
            ++at_;
            return *this;
        }
        bool operator==(const const_iterator& other) const { return at_ == other.at_; }
        bool operator!=(const const_iterator& other) const { return at_ != other.at_; }

    private:
        const JobList* list_;
        std::size_t at_;
    };

    std::size_t size() const { return entries_.size(); }
    bool empty() const { return entries_.empty(); }
    Job operator[](std::size_t id) const;
    Job at(std::size_t id) const;
    Job back() const { return at(entries_.size() - 1); }
    const_iterator begin() const { return {this, 0}; }
    const_iterator end() const { return {this, entries_.size()}; }

    // Adds a job held whole; its id and folder are taken as they are.
    void push_back(Job job);
    void reserve(std::size_t count) { entries_.reserve(count); }
    // Adds the job of granule `granule` of folder `folder`, or of the mosaic of `band`.
    void addGranuleJob(std::size_t folder, std::size_t granule);
    void addBandJob(std::size_t folder, int band);

    // The job at `id` made whole into `job`, whose room is used again.
    void fill(std::size_t id, Job& job) const;
    // The steps of the job at `id`: those of a job held whole, or made into `scratch`.
    const std::vector<Step>& steps(std::size_t id, std::vector<Step>& scratch) const;
    // The expected outputs of the job at `id`, likewise.
    const std::vector<std::string>& expectedOutputs(std::size_t id,
                                                    std::vector<std::string>& scratch) const;
    // The job held whole at `id`, or null for one made when asked.
    const Job* held(std::size_t id) const;
    // The parameter files the job's resample steps read, with their texts.
    std::vector<PlannedFile> parameterFiles(std::size_t id) const;

private:
    friend struct Plan;
    enum class Form : std::uint8_t { Held, Granule, Band };
    struct Entry {
        std::uint32_t folder;
        std::uint32_t item; // the held job's, granule's or band's number
        Form form;
    };

    const Plan* plan_ = nullptr;
    std::vector<Entry> entries_;
    std::vector<Job> held_;
};

struct PlanData {
    std::string sourceFolder; // ending with its separator
    std::string mrtFolder;
    std::string mrtDataFolder; // empty: found from mrtFolder
    std::string scriptPath;
    std::string logPath;
    bool mosaic = false;
    Engine engine = Engine::Mrt;
    MrtFacts mrt;
    std::vector<FolderPlan> folders;
};

// A plan refers to itself from its jobs, so a copy's jobs are those of the copy.
struct Plan : PlanData {
    Plan() { jobs.plan_ = this; }
    Plan(const Plan& other) : PlanData(other), jobs(other.jobs) { jobs.plan_ = this; }
    Plan(Plan&& other) noexcept : PlanData(std::move(other)), jobs(std::move(other.jobs)) {
        jobs.plan_ = this;
        other.jobs.plan_ = &other;
    }
    Plan& operator=(const Plan& other) {
        PlanData::operator=(other);
        jobs = other.jobs;
        jobs.plan_ = this;
        return *this;
    }
    Plan& operator=(Plan&& other) noexcept {
        PlanData::operator=(std::move(other));
        jobs = std::move(other.jobs);
        jobs.plan_ = this;
        other.jobs.plan_ = &other;
        return *this;
    }
    ~Plan() = default;

    JobList jobs;
};

// Every file the run writes into the folder at `index`, in order: its held files, then the
// parameter files of its granule or mosaic jobs.
std::vector<PlannedFile> FilesOf(const Plan& plan, std::size_t index);
// The same one at a time into `file`, whose room is used again; with `withText` false only
// the paths are made.
template <typename Visit>
void ForEachFile(const Plan& plan, std::size_t index, bool withText, PlannedFile& file,
                 Visit&& visit);
// The number of parameter files made for the jobs of the folder at `index` (one a granule
// job, or one a mosaic job), which follow its held files, and the one at `k` of them: its
// path, and with `withText` its text.
std::size_t MadeFileCount(const Plan& plan, std::size_t index);
void MadeFile(const Plan& plan, std::size_t index, std::size_t k, bool withText, PlannedFile& file);
// The number of granule jobs of the folder at `index`: the first that many of its jobs.
std::size_t GranuleJobCount(const Plan& plan, std::size_t index);

// The folder's cleanup, in order: its held steps, then the removal of each granule job's
// parameter file, or of each mosaic job's list, parameter file and mosaic.
std::vector<Step> CleanupOf(const Plan& plan, std::size_t index);
// The same without a copy where nothing is made.
const std::vector<Step>& CleanupOf(const Plan& plan, std::size_t index, std::vector<Step>& scratch);

template <typename Visit>
void ForEachFile(const Plan& plan, std::size_t index, bool withText, PlannedFile& file,
                 Visit&& visit) {
    const FolderPlan& folder = plan.folders[index];
    for (const PlannedFile& held : folder.heldFiles) {
        visit(held);
    }
    const std::size_t made = MadeFileCount(plan, index);
    for (std::size_t k = 0; k < made; ++k) {
        MadeFile(plan, index, k, withText, file);
        visit(static_cast<const PlannedFile&>(file));
    }
}

} // namespace quarvel
