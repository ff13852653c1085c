/*
 * Composes MRT's jobs, parameter files and removals from the names and facts a plan keeps, and
 * hands out jobs held whole as they were added. An entry's form picks the path: Held reads the
 * stored job, while Granule and Band build one from the folder and MrtFacts. Steps, parameter
 * files, expected outputs and removals each work out their file names separately, so a change to a
 * name has to be made in all of them. Composed jobs read their folder through plan_, so the
 * folder's names must be in place before such a job is read.
 */
#include "core/BandSelection.h"
#include "core/OutputNames.h"
#include "core/Plan.h"
#include "core/PlanBuilder.h"
#include "core/Text.h"

#include <algorithm>
#include <initializer_list>
#include <stdexcept>
#include <string_view>

namespace quarvel {

namespace {

// The names a granule's job and files are made of.
struct GranuleNames {
    // References into the FolderPlan, so this must not outlive the folder or a change to its
    // lists.
    const std::string& listed;
    const std::string& base;
    bool asListed; // MRT reads the granule under its listed name, not its base name
};

// `granules`, `bases` and `namedAsListed` run in parallel; a granule missing from one of them
// throws here instead of mixing names.
GranuleNames NamesOf(const FolderPlan& folder, std::size_t granule) {
    return {folder.granules.at(granule), folder.bases.at(granule),
            folder.namedAsListed.at(granule)};
}

// `step` made a resample of the parameter file made of `parameterFile`, logging to `log`.
void SetResample(Step& step, const MrtFacts& mrt,
                 std::initializer_list<std::string_view> parameterFile, const std::string& log) {
    Resample& resample = Become<Resample>(step);
    resample.program = mrt.resample;
    ConcatInto(resample.parameterFile, parameterFile);
    resample.log = log;
}

// A granule job is a single resample. Its parameter file is named with the full folder path,
// spelled as GranuleParameterFile spells it.
void GranuleSteps(const Plan& plan, const FolderPlan& folder, const GranuleNames& names,
                  std::vector<Step>& steps) {
    // The vector may still hold the two steps of a mosaic job, so it is cut to one.
    steps.resize(1);
    SetResample(steps[0], plan.mrt,
                {folder.path, plan.mrt.separator, names.base, ParameterFileSuffix}, plan.logPath);
}

std::string Prefix(const Plan& plan, const FolderPlan& folder) {
    return folder.path + plan.mrt.separator;
}

// Shared by the parameter file and the expected outputs of a mosaic job, so the pattern looked for
// follows the name MRT is told to write.
std::string MosaicOutputValue(const Plan& plan, const std::string& prefix,
                              const std::string& stem) {
    const std::string outputName = OutputFileName(stem);
    return OutputFileValue(prefix + outputName, outputName, plan.mrt.host);
}

// Two steps in a fixed order: mrtmosaic joins the one band of the listed granules, then resample
// reprojects that mosaic. List, mosaic and parameter file go by bare names, so both steps depend
// on running in the job's working folder.
void BandSteps(const Plan& plan, const FolderPlan& folder, int band, std::vector<Step>& steps) {
    const MrtFacts& mrt = plan.mrt;
    steps.resize(2);
    Mosaic& mosaic = Become<Mosaic>(steps[0]);
    mosaic.program = mrt.mrtmosaic;
    mosaic.list = MosaicListName;
    mosaic.subset = SubsetSelecting(mrt.productBandCount, band);
    mosaic.output = MosaicFileName(folder.name, band, mrt.host);
    SetResample(steps[1], mrt, {MosaicParameterFileName(band)}, plan.logPath);
}

// With `withText` false only the path is renewed; `file.text` keeps whatever the last file left in
// it.
void GranuleParameterFile(const Plan& plan, const FolderPlan& folder, std::size_t granule,
                          bool withText, PlannedFile& file) {
    const MrtFacts& mrt = plan.mrt;
    const GranuleNames names = NamesOf(folder, granule);
    const std::string& prefix = folder.path;
    const std::string& separator = mrt.separator;
    ConcatInto(file.path, {prefix, separator, names.base, ParameterFileSuffix});
    if (!withText) {
        return;
    }
    // Where the bare name begins in the full paths below: for folder "/data/a" and separator "/"
    // this is 7 + 1 = 8, so substr(8) of "/data/a/x.hdf" is "x.hdf".
    const std::size_t folderSize = prefix.size() + separator.size();
    const std::string input = names.asListed ? Concat({prefix, separator, names.listed})
                                             : Concat({prefix, separator, names.base, ".hdf"});
    const std::string output = Concat({prefix, separator, names.base, OutputSuffix});
    const std::string outputValue =
        OutputFileValue(output, std::string_view(output).substr(folderSize), mrt.host);
    ParameterFileTextInto(
        file.text,
        {InputFileValue(input, std::string_view(input).substr(folderSize), mrt.host),
         mrt.bandPattern, &mrt.corners, outputValue, &mrt.projection, mrt.pixelSize},
        mrt.lineEnd);
}

// The parameter file of the mosaic job of `band`, which resample reads in the folder.
void BandParameterFile(const Plan& plan, const FolderPlan& folder, int band, bool withText,
                       PlannedFile& file) {
    const MrtFacts& mrt = plan.mrt;
    ConcatInto(file.path, {folder.path, mrt.separator, MosaicParameterFileName(band)});
    if (!withText) {
        return;
    }
    const std::string prefix = Prefix(plan, folder);
    const std::string stem = MosaicStem(folder.name, band, mrt.host);
    // Has to spell the same name as MosaicFileName gives the mosaic step, since this is the file
    // that step wrote.
    const std::string mosaicFile = stem + ".hdf";
    // The mosaic holds just the band taken into it, so resample selects band 1 whatever `band` is:
    // for band 6 the mosaic step selects 6 and this file selects 1.
    ParameterFileTextInto(file.text,
                          {InputFileValue(prefix + mosaicFile, mosaicFile, mrt.host),
                           SubsetSelecting(mrt.productBandCount, 1), &mrt.corners,
                           MosaicOutputValue(plan, prefix, stem), &mrt.projection, mrt.pixelSize},
                          mrt.lineEnd);
}

} // namespace

std::size_t GranuleJobCount(const Plan& plan, std::size_t index) {
    const FolderPlan& folder = plan.folders.at(index);
    return folder.granuleJobs ? folder.granules.size() : 0;
}

// Granule jobs are tested first here and in MadeFile, so both agree on what `k` counts.
std::size_t MadeFileCount(const Plan& plan, std::size_t index) {
    const FolderPlan& folder = plan.folders.at(index);
    if (folder.granuleJobs) {
        return folder.granules.size();
    }
    return folder.bandJobs ? plan.mrt.bands.size() : 0;
}

// `k` must be below MadeFileCount. For mosaics it is a position in MrtFacts::bands, not a band
// number: with bands 1 and 6, `k` = 1 makes the file of band 6.
void MadeFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
              PlannedFile& file) {
    const FolderPlan& folder = plan.folders.at(index);
    if (folder.granuleJobs) {
        GranuleParameterFile(plan, folder, k, withText, file);
    } else {
        BandParameterFile(plan, folder, plan.mrt.bands.at(k), withText, file);
    }
}

std::vector<PlannedFile> FilesOf(const Plan& plan, std::size_t index) {
    std::vector<PlannedFile> files;
    PlannedFile file;
    // Each file is copied because ForEachFile writes the next made file over the same object.
    ForEachFile(plan, index, true, file,
                [&files](const PlannedFile& each) { files.push_back(each); });
    return files;
}

// The result refers either to the plan's own steps or to `scratch`, so it holds only until one of
// them changes.
const std::vector<Step>& CleanupOf(const Plan& plan, std::size_t index,
                                   std::vector<Step>& scratch) {
    const FolderPlan& folder = plan.folders.at(index);
    // removeIntermediates decides only about mosaic files; the parameter files of granule jobs are
    // removed either way.
    const bool removesMosaics = folder.bandJobs && plan.mrt.removeIntermediates;
    if (!folder.granuleJobs && !removesMosaics) {
        return folder.heldCleanup;
    }
    // Steps made one after another into the room of the last folder's.
    const std::size_t made =
        folder.granuleJobs ? folder.granules.size() : 3 * plan.mrt.bands.size();
    // Sized exactly, because `remove` writes at `at` without a check: 2 held steps and 7 bands
    // give 2 + 3 * 7 = 23. For granule jobs this needs as many bases as granules.
    scratch.resize(folder.heldCleanup.size() + made);
    std::copy(folder.heldCleanup.begin(), folder.heldCleanup.end(), scratch.begin());
    std::size_t at = folder.heldCleanup.size();
    const auto remove = [&scratch, &at](std::initializer_list<std::string_view> path) {
        ConcatInto(Become<Remove>(scratch[at++]).path, path);
    };
    if (folder.granuleJobs) {
        for (const std::string& base : folder.bases) {
            remove({folder.path, plan.mrt.separator, base, ParameterFileSuffix});
        }
        return scratch;
    }
    for (const int band : plan.mrt.bands) {
        remove({MosaicListName});
        remove({MosaicParameterFileName(band)});
        remove({MosaicFileName(folder.name, band, plan.mrt.host)});
    }
    return scratch;
}

std::vector<Step> CleanupOf(const Plan& plan, std::size_t index) {
    std::vector<Step> scratch;
    return CleanupOf(plan, index, scratch);
}

Job JobList::operator[](std::size_t id) const {
    Job job;
    fill(id, job);
    return job;
}

// back() of an empty list arrives here with its id wrapped round to the largest size_t, and is
// refused like any other id past the end.
Job JobList::at(std::size_t id) const {
    if (id >= entries_.size()) {
        throw std::out_of_range("no job " + std::to_string(id) + " in the plan");
    }
    return (*this)[id];
}

void JobList::push_back(Job job) {
    // The entry takes held_.size() before the job is added, which is the position the job then
    // gets. Adding the job first would put the number one too high, and `job.folder` has to be
    // read before the move.
    entries_.push_back({static_cast<std::uint32_t>(job.folder),
                        static_cast<std::uint32_t>(held_.size()), Form::Held});
    held_.push_back(std::move(job));
}

void JobList::addGranuleJob(std::size_t folder, std::size_t granule) {
    entries_.push_back(
        {static_cast<std::uint32_t>(folder), static_cast<std::uint32_t>(granule), Form::Granule});
}

// The item is the band number itself, not its position in MrtFacts::bands.
void JobList::addBandJob(std::size_t folder, int band) {
    entries_.push_back(
        {static_cast<std::uint32_t>(folder), static_cast<std::uint32_t>(band), Form::Band});
}

// The pointer is into held_, so a later push_back may leave it dangling. An id past the end
// throws; null means only that the job is composed.
const Job* JobList::held(std::size_t id) const {
    const Entry& entry = entries_.at(id);
    return entry.form == Form::Held ? &held_[entry.item] : nullptr;
}

// `scratch` stays untouched for a held job, so callers must use the returned reference and not
// `scratch` itself.
const std::vector<Step>& JobList::steps(std::size_t id, std::vector<Step>& scratch) const {
    const Entry& entry = entries_.at(id);
    if (entry.form == Form::Held) {
        return held_[entry.item].steps;
    }
    const FolderPlan& folder = plan_->folders.at(entry.folder);
    if (entry.form == Form::Granule) {
        GranuleSteps(*plan_, folder, NamesOf(folder, entry.item), scratch);
    } else {
        BandSteps(*plan_, folder, static_cast<int>(entry.item), scratch);
    }
    return scratch;
}

const std::vector<std::string>& JobList::expectedOutputs(std::size_t id,
                                                         std::vector<std::string>& scratch) const {
    const Entry& entry = entries_.at(id);
    if (entry.form == Form::Held) {
        return held_[entry.item].expectedOutputs;
    }
    const FolderPlan& folder = plan_->folders.at(entry.folder);
    const std::string prefix = Prefix(*plan_, folder);
    scratch.resize(1);
    if (entry.form == Form::Granule) {
        // The same path and bare name GranuleParameterFile passes to OutputFileValue, so the
        // pattern matches the output name written there.
        const std::string output = prefix + folder.bases.at(entry.item) + OutputSuffix;
        scratch[0] = OutputPattern(OutputFileValue(
            output, std::string_view(output).substr(prefix.size()), plan_->mrt.host));
    } else {
        scratch[0] = OutputPattern(MosaicOutputValue(
            *plan_, prefix,
            MosaicStem(folder.name, static_cast<int>(entry.item), plan_->mrt.host)));
    }
    return scratch;
}

// `job` may still hold another job, so every field of Job has to be set on each path; one left out
// would carry over from the job before.
void JobList::fill(std::size_t id, Job& job) const {
    const Entry& entry = entries_.at(id);
    if (entry.form == Form::Held) {
        // Copied with the id and folder it was added with, even if that id is not its position.
        job = held_[entry.item];
        return;
    }
    const FolderPlan& folder = plan_->folders.at(entry.folder);
    const std::string prefix = Prefix(*plan_, folder);
    job.id = id;
    job.folder = entry.folder;
    job.workingFolder = folder.path;
    job.logFile = plan_->logPath;
    if (entry.form == Form::Granule) {
        const GranuleNames names = NamesOf(folder, entry.item);
        job.label = names.listed;
        GranuleSteps(*plan_, folder, names, job.steps);
        job.inputs.resize(1);
        ConcatInto(job.inputs[0], {prefix, names.listed});
        // The returned reference can be dropped: held jobs have left above, so the result is
        // written into the job's own vector.
        expectedOutputs(id, job.expectedOutputs);
        return;
    }
    const int band = static_cast<int>(entry.item);
    job.label = "band " + std::to_string(band);
    BandSteps(*plan_, folder, band, job.steps);
    // A mosaic reads every granule of its folder, so each band's job lists them all.
    job.inputs.resize(folder.granules.size());
    for (std::size_t g = 0; g < folder.granules.size(); ++g) {
        ConcatInto(job.inputs[g], {prefix, folder.granules[g]});
    }
    expectedOutputs(id, job.expectedOutputs);
}

std::vector<PlannedFile> JobList::parameterFiles(std::size_t id) const {
    const Entry& entry = entries_.at(id);
    if (entry.form != Form::Held) {
        std::vector<PlannedFile> files(1);
        const FolderPlan& folder = plan_->folders.at(entry.folder);
        if (entry.form == Form::Granule) {
            GranuleParameterFile(*plan_, folder, entry.item, true, files[0]);
        } else {
            BandParameterFile(*plan_, folder, static_cast<int>(entry.item), true, files[0]);
        }
        return files;
    }
    // The argument after -p, found among the folder's held files by its path or its name.
    std::vector<PlannedFile> files;
    // Stays empty, as steps() returns a held job's own steps.
    std::vector<Step> scratch;
    const FolderPlan& folder = plan_->folders.at(entry.folder);
    for (const Step& step : steps(id, scratch)) {
        const Resample* resample = std::get_if<Resample>(&step);
        if (resample == nullptr) {
            continue;
        }
        const std::string& named = resample->parameterFile;
        for (const PlannedFile& file : folder.heldFiles) {
            const std::size_t size = file.path.size();
            // A bare name matches the end of a path only after a separator: "a.prm" matches
            // "/d/a.prm" but not "/d/ba.prm". The size test comes first because the subtractions
            // would wrap round for a shorter path.
            const bool same = file.path == named ||
                              (size > named.size() &&
                               file.path.compare(size - named.size(), named.size(), named) == 0 &&
                               (file.path[size - named.size() - 1] == '\\' ||
                                file.path[size - named.size() - 1] == '/'));
            if (same) {
                files.push_back(file);
                break;
            }
        }
    }
    return files;
}

} // namespace quarvel
