#include "core/engine/mrt/MrtEngine.h"

#include "core/engine/gdal/QualitySteps.h"

#include "core/BatchError.h"
#include "core/checks/BandSelection.h"
#include "core/checks/Preflight.h"
#include "core/disk/FileSystem.h"
#include "core/engine/Resampling.h"
#include "core/plan/Plan.h"
#include "core/plan/PlanBuilder.h"
#include "core/plan/PlanOutputs.h"
#include "core/script/ScriptWriter.h"
#include "core/target/OutputNames.h"
#include "core/text/Text.h"

#include <algorithm>
#include <initializer_list>
#include <string_view>

namespace quarvel {

namespace {

// The names a granule's job and files are made of.
struct GranuleNames {
    const std::string& listed;
    const std::string& base;
    bool asListed; // MRT reads the granule under its listed name, not its base name
};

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

void GranuleSteps(const Plan& plan, const FolderPlan& folder, const GranuleNames& names,
                  std::vector<Step>& steps) {
    steps.resize(1);
    SetResample(steps[0], plan.mrt,
                {folder.path, plan.mrt.separator, names.base, ParameterFileSuffix}, plan.logPath);
}

std::string Prefix(const Plan& plan, const FolderPlan& folder) {
    return folder.path + plan.mrt.separator;
}

std::string GranulePrefix(const Plan& plan, const FolderPlan& folder) {
    return GranuleFolderOf(folder) + plan.mrt.separator;
}

// With an output folder MRT reads each granule under its path, as neither its parameter file
// nor its mosaic list can name it relative to the working folder: a path MRT's readers break
// is refused.
void RefuseUnreadableGranulePaths(const Plan& plan, const FolderPlan& folder, bool mosaic) {
    if (folder.granuleFolder.empty()) {
        return;
    }
    const std::string prefix = GranulePrefix(plan, folder);
    const MrtHost host = plan.mrt.host;
    for (const std::string& name : folder.granules) {
        const std::string path = prefix + name;
        const bool breaks =
            mosaic ? MosaicListBreaks(path, host) : ParameterReaderBreaks(path, host);
        // A name that breaks MRT's reader breaks it wherever the output goes (warnAboutFolder).
        if (breaks &&
            !(mosaic ? MosaicListBreaks(name, host) : ParameterReaderBreaks(name, host))) {
            throw BatchError("MRT cannot read the granules of this folder under their paths, "
                             "which hold " +
                                 std::string(mosaic ? "$( or :" : ", = # $( or :") +
                                 ", and with an output folder it is given their paths; rename "
                                 "the folder or choose no output folder",
                             GranuleFolderOf(folder));
        }
    }
}

std::string MosaicOutputValue(const Plan& plan, const std::string& prefix,
                              const std::string& stem) {
    const std::string outputName = OutputFileName(stem);
    return OutputFileValue(prefix + outputName, outputName, plan.mrt.host);
}

void BandSteps(const Plan& plan, const FolderPlan& folder, int band, std::vector<Step>& steps) {
    const MrtFacts& mrt = plan.mrt;
    steps.resize(2);
    Mosaic& mosaic = Become<Mosaic>(steps[0]);
    mosaic.program = mrt.mrtmosaic;
    mosaic.list = MosaicListNameOf(folder.date);
    mosaic.subset = SubsetSelecting(mrt.productBandCount, band);
    mosaic.output = MosaicFileName(MosaicNameOf(folder), band, mrt.host);
    SetResample(steps[1], mrt, {MosaicParameterFileName(band, folder.date)}, plan.logPath);
}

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
    const std::size_t folderSize = prefix.size() + separator.size();
    const std::string& granules = GranuleFolderOf(folder);
    const std::string input = names.asListed ? Concat({granules, separator, names.listed})
                                             : Concat({granules, separator, names.base, ".hdf"});
    const std::string output = Concat({prefix, separator, names.base, OutputSuffix});
    const std::string outputValue =
        OutputFileValue(output, std::string_view(output).substr(folderSize), mrt.host);
    // Beside its outputs a granule MRT cannot read under its path is named in the working
    // folder; elsewhere it is named by its path alone (planFolder refuses the others).
    const std::string_view bareInput = folder.granuleFolder.empty()
                                           ? std::string_view(input).substr(folderSize)
                                           : std::string_view(input);
    ParameterFileTextInto(file.text,
                          {InputFileValue(input, bareInput, mrt.host), mrt.bandPattern,
                           &mrt.corners, outputValue, &mrt.projection, mrt.pixelSize,
                           MrtFileResampling(mrt, nullptr)},
                          mrt.lineEnd);
}

// The parameter file of the mosaic job of `band`, which resample reads in the folder.
void BandParameterFile(const Plan& plan, const FolderPlan& folder, int band, bool withText,
                       PlannedFile& file) {
    const MrtFacts& mrt = plan.mrt;
    ConcatInto(file.path, {folder.path, mrt.separator, MosaicParameterFileName(band, folder.date)});
    if (!withText) {
        return;
    }
    const std::string prefix = Prefix(plan, folder);
    const std::string stem = MosaicStem(MosaicNameOf(folder), band, mrt.host);
    const std::string mosaicFile = stem + ".hdf";
    const std::vector<int> bands{band};
    ParameterFileTextInto(file.text,
                          {InputFileValue(prefix + mosaicFile, mosaicFile, mrt.host),
                           SubsetSelecting(mrt.productBandCount, 1), &mrt.corners,
                           MosaicOutputValue(plan, prefix, stem), &mrt.projection, mrt.pixelSize,
                           MrtFileResampling(mrt, &bands)},
                          mrt.lineEnd);
}

// On NTFS a granule's parameter file can be the folder's mosaic list under another case.
void RefuseListNamedParameterFile(const std::string& folder, const std::vector<std::string>& files,
                                  const std::vector<std::string>& baseNames, MrtHost host) {
    if (host != MrtHost::Windows) {
        return; // base names are upper-cased, the list's name is not
    }
    const std::string list = ComparableName(MosaicListName, host);
    for (std::size_t i = 0; i < baseNames.size(); ++i) {
        // No letter of "FILES" folds from more than three bytes.
        if (baseNames[i].size() > 15) {
            continue;
        }
        const std::string parameterFile = GranuleParameterFileName(baseNames[i]);
        if (ComparableName(parameterFile, host) == list) {
            throw BatchError("The granule " + Shown(files[i]) + " would have the parameter file " +
                                 Shown(parameterFile) + ", which is the folder's list " +
                                 Shown(MosaicListName) + " on this file system; rename it",
                             folder);
        }
    }
}

} // namespace

std::vector<std::string> MrtEngine::programs(const RunSettings& settings) const {
    std::vector<std::string> programs{settings.mrtFolder + "resample"};
    if (settings.mosaic) {
        programs.push_back(settings.mrtFolder + "mrtmosaic");
    }
    return programs;
}

bool MrtEngine::needsBaseNames(bool mosaic) const {
    // MRT's mosaics are named after the folder: only granule jobs need the granules' base
    // names, and only they can clash.
    return !mosaic;
}

std::string MrtEngine::outputBaseName(const std::string& base, MrtHost host) const {
    return MrtOutputSafeName(base, host);
}

void MrtEngine::planFolder(const RunSettings& settings, const ListedFolder&,
                           std::vector<std::string> bases, std::size_t index, Plan& plan) const {
    RefuseQualityWithout(settings, "mrt");
    FolderPlan& folder = plan.folders.at(index);
    RefuseUnreadableGranulePaths(plan, folder, settings.mosaic);
    if (settings.mosaic) {
        // Each band's job, parameter file and removals are made from the folder's name when
        // they are asked for.
        for (const int band : plan.mrt.bands) {
            plan.addJob(index, static_cast<std::size_t>(band));
        }
        return;
    }
    RefuseListNamedParameterFile(folder.path, folder.granules, bases, plan.mrt.host);
    // Each job, its parameter file and its removal are made from the granule's names when
    // they are asked for. On Windows MRT finds the granule under its upper-cased base name,
    // unless that name stands for another file.
    folder.bases = std::move(bases);
    folder.namedAsListed.reserve(folder.granules.size());
    for (const std::string& listed : folder.granules) {
        folder.namedAsListed.push_back(plan.mrt.host == MrtHost::Posix || HoldsInnerHdf(listed));
    }
    folder.jobs.reserve(folder.granules.size());
    for (std::size_t i = 0; i < folder.granules.size(); ++i) {
        plan.addJob(index, i);
    }
}

void MrtEngine::refuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan) const {
    const bool selects = settings.mosaic
                             ? !plan.mrt.bands.empty()
                             : SelectsAnyBand(settings.bandPattern, settings.productBandCount);
    if (!selects) {
        RefuseNoBand(settings);
    }
}

void MrtEngine::steps(const Plan& plan, const JobRef& ref, std::vector<Step>& steps) const {
    const FolderPlan& folder = plan.folders.at(ref.folder);
    if (plan.mosaic) {
        BandSteps(plan, folder, static_cast<int>(ref.item), steps);
    } else {
        GranuleSteps(plan, folder, NamesOf(folder, ref.item), steps);
    }
}

void MrtEngine::expectedOutputs(const Plan& plan, const JobRef& ref,
                                std::vector<std::string>& outputs) const {
    const FolderPlan& folder = plan.folders.at(ref.folder);
    const std::string prefix = Prefix(plan, folder);
    outputs.resize(1);
    if (plan.mosaic) {
        outputs[0] = OutputPattern(MosaicOutputValue(
            plan, prefix,
            MosaicStem(MosaicNameOf(folder), static_cast<int>(ref.item), plan.mrt.host)));
        return;
    }
    const std::string output = prefix + folder.bases.at(ref.item) + OutputSuffix;
    outputs[0] = OutputPattern(
        OutputFileValue(output, std::string_view(output).substr(prefix.size()), plan.mrt.host));
}

void MrtEngine::fillJob(const Plan& plan, std::size_t id, Job& job) const {
    const JobRef& ref = plan.jobs.at(id);
    const FolderPlan& folder = plan.folders.at(ref.folder);
    job.id = id;
    job.folder = ref.folder;
    job.workingFolder = folder.path;
    job.logFile = plan.logPath;
    steps(plan, ref, job.steps);
    expectedOutputs(plan, ref, job.expectedOutputs);
    if (!plan.mosaic) {
        job.label = folder.granules.at(ref.item);
        job.inputs.resize(1);
        ConcatInto(job.inputs[0], {GranulePrefix(plan, folder), job.label});
        return;
    }
    job.label = MosaicJobLabel(folder, static_cast<int>(ref.item));
    job.inputs.resize(folder.granules.size());
    const std::string granules = GranulePrefix(plan, folder);
    for (std::size_t g = 0; g < folder.granules.size(); ++g) {
        ConcatInto(job.inputs[g], {granules, folder.granules[g]});
    }
}

std::vector<int> MrtEngine::layerBands(const Plan& plan, const JobRef& ref) const {
    if (plan.mosaic) {
        // A band's mosaic holds that band's layer alone: its job makes one GeoTIFF.
        return {static_cast<int>(ref.item)};
    }
    // MRT applies the pattern to the layers the granule holds; where they are not known, to
    // the product's bands.
    const std::vector<std::string>& layers = plan.folders.at(ref.folder).layerNames;
    return SelectedBands(plan.mrt.bandPattern,
                         layers.empty() ? plan.mrt.productBandCount : layers.size());
}

std::vector<PlannedFile> MrtEngine::jobFiles(const Plan& plan, const JobRef& ref) const {
    std::vector<PlannedFile> files(1);
    const FolderPlan& folder = plan.folders.at(ref.folder);
    if (plan.mosaic) {
        BandParameterFile(plan, folder, static_cast<int>(ref.item), true, files[0]);
    } else {
        GranuleParameterFile(plan, folder, ref.item, true, files[0]);
    }
    return files;
}

std::size_t MrtEngine::folderFileCount(const Plan&, std::size_t) const {
    return 1;
}

void MrtEngine::folderFile(const Plan& plan, std::size_t index, std::size_t, bool withText,
                           PlannedFile& file) const {
    // The folder's mosaic input list, which per-granule runs write too.
    const FolderPlan& folder = plan.folders.at(index);
    const std::string prefix = Prefix(plan, folder);
    ConcatInto(file.path, {prefix, MosaicListNameOf(folder.date)});
    file.text.clear();
    if (!withText) {
        return;
    }
    const std::string granules = GranulePrefix(plan, folder);
    const bool beside = folder.granuleFolder.empty();
    std::string path = granules; // each granule's, made in place after the prefix
    for (const std::string& name : folder.granules) {
        path.resize(granules.size());
        path += name;
        AppendMosaicListLine(file.text, path, beside ? name : path, plan.mrt.host);
        file.text += plan.mrt.lineEnd;
    }
}

std::size_t MrtEngine::jobFileCount(const Plan& plan, std::size_t index) const {
    return plan.mosaic ? plan.mrt.bands.size() : plan.folders.at(index).granules.size();
}

void MrtEngine::jobFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                        PlannedFile& file) const {
    const FolderPlan& folder = plan.folders.at(index);
    if (plan.mosaic) {
        BandParameterFile(plan, folder, plan.mrt.bands.at(k), withText, file);
    } else {
        GranuleParameterFile(plan, folder, k, withText, file);
    }
}

std::size_t MrtEngine::granuleJobCount(const Plan& plan, std::size_t index) const {
    return plan.mosaic ? 0 : plan.folders.at(index).granules.size();
}

void MrtEngine::cleanup(const Plan& plan, std::size_t index, std::vector<Step>& steps) const {
    const FolderPlan& folder = plan.folders.at(index);
    if (plan.mosaic && !plan.mrt.removeIntermediates) {
        steps.clear();
        return;
    }
    // Steps made one after another into the room of the last folder's.
    steps.resize(plan.mosaic ? 3 * plan.mrt.bands.size() : folder.granules.size());
    std::size_t at = 0;
    const auto remove = [&steps, &at](std::initializer_list<std::string_view> path) {
        ConcatInto(Become<Remove>(steps[at++]).path, path);
    };
    if (!plan.mosaic) {
        for (const std::string& base : folder.bases) {
            remove({folder.path, plan.mrt.separator, base, ParameterFileSuffix});
        }
        return;
    }
    for (const int band : plan.mrt.bands) {
        remove({MosaicListNameOf(folder.date)});
        remove({MosaicParameterFileName(band, folder.date)});
        remove({MosaicFileName(MosaicNameOf(folder), band, plan.mrt.host)});
    }
}

std::string MrtEngine::scriptHeader(const ScriptWriter& writer, const Plan& plan,
                                    bool namesHoldBang) const {
    return writer.header(DataFolderOf(plan, writer.host()), namesHoldBang);
}

bool MrtEngine::stepsMayHoldBang(const Plan& plan) const {
    // MRT's jobs are made of the folders' and granules' names, the programs and the log.
    const auto holds = [](const std::string& text) { return text.find('!') != std::string::npos; };
    return holds(plan.mrt.resample) || holds(plan.mrt.mrtmosaic);
}

void MrtEngine::warnAboutSettings(const RunSettings& settings, const FileSystem& fs, MrtHost host,
                                  std::vector<std::string>& warnings) const {
    for (const std::string& path : programs(settings)) {
        if (!fs.fileExists(path) && !fs.fileExists(path + ".exe")) {
            warnings.push_back("The MRT folder holds no " + path.substr(settings.mrtFolder.size()) +
                               " program: " + Shown(settings.mrtFolder));
        }
    }
    const std::string dataDir = settings.mrtDataFolder.empty()
                                    ? DataFolderOf(settings.mrtFolder, host)
                                    : settings.mrtDataFolder;
    std::string missing;
    for (const char* table : {"datum.txt", "spheroid.txt"}) {
        if (!fs.fileExists(dataDir + table)) {
            missing += std::string(missing.empty() ? "" : " and ") + table;
        }
    }
    if (!missing.empty()) {
        warnings.push_back("The MRT data folder lacks " + missing + ": " + Shown(dataDir));
    }
}

void MrtEngine::warnAboutFolder(const FolderPlan& folder, const std::string& separator,
                                MrtHost host, std::vector<std::string>& warnings) const {
    // The folder's own name never reaches MRT's readers (the scripts name files relative to
    // it), but a granule's name does.
    for (const std::string& name : folder.granules) {
        if (ParameterReaderBreaks(name, host)) {
            warnings.push_back(std::string("MRT cannot read a granule whose name holds ") +
                               (host == MrtHost::Posix ? ", = # $( or :" : ", = # or $(") + ": " +
                               Shown(GranuleFolderOf(folder) + separator + name));
        }
    }
}

} // namespace quarvel
