#include "core/engine/gdal/GdalEngine.h"

#include "core/BatchError.h"
#include "core/checks/BandSelection.h"
#include "core/engine/gdal/GdalPreflight.h"
#include "core/engine/gdal/GdalSteps.h"
#include "core/engine/gdal/QualitySteps.h"
#include "core/plan/Plan.h"
#include "core/plan/PlanOutputs.h"
#include "core/plan/SourceListing.h"
#include "core/text/Text.h"

#include <algorithm>

namespace quarvel {

namespace {

const std::vector<Layer>& LayersOf(const ListedFolder& listed, const FolderPlan& folder) {
    if (!listed.firstGranule) {
        const std::string why = listed.firstGranuleError.empty() ? "no granule of it was read"
                                                                 : listed.firstGranuleError;
        throw BatchError("GDAL needs the layer names of the folder's granules, but its first "
                         "granule could not be read (" +
                             why + ")",
                         folder.path);
    }
    return listed.firstGranule->layers;
}

void SetWarp(Step& step, const GdalFacts& gdal, const std::string& layer, std::string input,
             std::string output) {
    Command& warp = Become<Command>(step);
    warp.program = gdal.gdalwarp;
    warp.arguments = gdal.warpOptions;
    WarpOptionsForLayer(warp.arguments, layer);
    warp.arguments.push_back(std::move(input));
    warp.arguments.push_back(std::move(output));
}

// The granule as gdalwarp is given it: its name in the working folder, or its path where the
// outputs go to an output folder.
std::string GranuleArgument(const Plan& plan, const FolderPlan& folder, const std::string& name) {
    return folder.granuleFolder.empty() ? name
                                        : Concat({folder.granuleFolder, plan.mrt.separator, name});
}

// GDAL reads its names from its arguments: the folder's name needs no change.
std::string MosaicStemOf(const FolderPlan& folder, const FolderLayer& layer) {
    return MosaicNameOf(folder) + "_mos_b" + std::to_string(layer.band);
}

} // namespace

std::string GdalMosaicListName(int band, const std::string& date) {
    return "mosaic_b" + std::to_string(band) + (date.empty() ? "" : "_" + date) + ".txt";
}

std::string GdalMosaicName(const std::string& stem) {
    return stem + ".vrt";
}

std::vector<std::string> GdalEngine::programs(const RunSettings& settings) const {
    std::vector<std::string> programs{settings.gdalFolder + "gdalwarp"};
    if (settings.mosaic) {
        programs.push_back(settings.gdalFolder + "gdalbuildvrt");
    }
    return programs;
}

bool GdalEngine::needsBaseNames(bool) const {
    return true;
}

void GdalEngine::planFolder(const RunSettings& settings, const ListedFolder& listed,
                            std::vector<std::string> bases, std::size_t index, Plan& plan) const {
    FolderPlan& folder = plan.folders.at(index);
    if (folder.granules.empty()) {
        return;
    }
    const std::vector<Layer>& layers = LayersOf(listed, folder);
    if (plan.gdal.gdalwarp.empty()) {
        plan.gdal = {WarpOptions(settings), settings.gdalFolder + "gdalwarp",
                     settings.gdalFolder + "gdalbuildvrt"};
    }
    const std::size_t bandCount =
        settings.productBandCount > 0 ? settings.productBandCount : layers.size();
    for (const int band : SelectedBands(settings.bandPattern, bandCount)) {
        if (static_cast<std::size_t>(band) > layers.size()) {
            folder.missingBands.push_back(band);
            continue;
        }
        const Layer& layer = layers[static_cast<std::size_t>(band) - 1];
        folder.layers.push_back({band, layer.name, layer.grid});
    }
    PlanQuality(settings, listed.firstGranule->product, layers, plan, folder);
    if (!settings.mosaic) {
        folder.bases = std::move(bases);
        for (std::size_t i = 0; i < folder.granules.size(); ++i) {
            plan.addJob(index, i);
        }
        return;
    }
    for (std::size_t k = 0; k < folder.layers.size(); ++k) {
        plan.addJob(index, k);
    }
}

void GdalEngine::refuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan) const {
    for (const FolderPlan& folder : plan.folders) {
        // A job with nothing to warp would succeed at once.
        if (folder.granules.empty() || !folder.layers.empty()) {
            continue;
        }
        if (folder.missingBands.empty()) {
            RefuseNoBand(settings);
        }
        throw BatchError("The band pattern selects no layer the folder's first granule has, so "
                         "its jobs would make no output",
                         folder.path);
    }
}

void GdalEngine::steps(const Plan& plan, const JobRef& ref, std::vector<Step>& steps) const {
    const FolderPlan& folder = plan.folders.at(ref.folder);
    if (!plan.mosaic) {
        const std::string& granule = folder.granules.at(ref.item);
        const std::string& base = folder.bases.at(ref.item);
        steps.resize(folder.layers.size());
        for (std::size_t k = 0; k < folder.layers.size(); ++k) {
            const FolderLayer& layer = folder.layers[k];
            SetWarp(steps[k], plan.gdal, layer.name,
                    EosGridLayer(GranuleArgument(plan, folder, granule), layer.grid, layer.name),
                    FileArgument(GdalOutputName(base, layer.name)));
        }
        AppendQualitySteps(plan, folder, granule, base, steps);
        return;
    }
    const FolderLayer& layer = folder.layers.at(ref.item);
    const std::string stem = MosaicStemOf(folder, layer);
    const std::string mosaic = FileArgument(GdalMosaicName(stem));
    steps.resize(2);
    Command& build = Become<Command>(steps[0]);
    build.program = plan.gdal.gdalbuildvrt;
    build.arguments = {"-overwrite", "-input_file_list",
                       GdalMosaicListName(layer.band, folder.date), mosaic};
    SetWarp(steps[1], plan.gdal, layer.name, mosaic,
            FileArgument(GdalOutputName(stem, layer.name)));
}

void GdalEngine::expectedOutputs(const Plan& plan, const JobRef& ref,
                                 std::vector<std::string>& outputs) const {
    const FolderPlan& folder = plan.folders.at(ref.folder);
    if (plan.mosaic) {
        const FolderLayer& layer = folder.layers.at(ref.item);
        outputs.assign(1, GdalOutputName(MosaicStemOf(folder, layer), layer.name));
        return;
    }
    const std::string& base = folder.bases.at(ref.item);
    outputs.resize(folder.layers.size());
    for (std::size_t k = 0; k < folder.layers.size(); ++k) {
        outputs[k] = GdalOutputName(base, folder.layers[k].name);
    }
    AppendQualityOutputs(plan, base, outputs);
}

void GdalEngine::fillJob(const Plan& plan, std::size_t id, Job& job) const {
    if (!plan.mosaic) {
        Engine::fillJob(plan, id, job);
        return;
    }
    const JobRef& ref = plan.jobs.at(id);
    const FolderPlan& folder = plan.folders.at(ref.folder);
    job.id = id;
    job.folder = ref.folder;
    job.label = MosaicJobLabel(folder, folder.layers.at(ref.item).band);
    job.workingFolder = folder.path;
    job.logFile = plan.logPath;
    steps(plan, ref, job.steps);
    job.inputs.resize(folder.granules.size());
    for (std::size_t g = 0; g < folder.granules.size(); ++g) {
        ConcatInto(job.inputs[g],
                   {GranuleFolderOf(folder), plan.mrt.separator, folder.granules[g]});
    }
    expectedOutputs(plan, ref, job.expectedOutputs);
}

std::size_t GdalEngine::folderFileCount(const Plan& plan, std::size_t index) const {
    return plan.mosaic ? plan.folders.at(index).layers.size() : 0;
}

void GdalEngine::folderFile(const Plan& plan, std::size_t index, std::size_t k, bool withText,
                            PlannedFile& file) const {
    // The list of one band's layer in every granule, which gdalbuildvrt reads.
    const FolderPlan& folder = plan.folders.at(index);
    const FolderLayer& layer = folder.layers.at(k);
    ConcatInto(file.path,
               {folder.path, plan.mrt.separator, GdalMosaicListName(layer.band, folder.date)});
    file.text.clear();
    if (!withText) {
        return;
    }
    for (const std::string& granule : folder.granules) {
        file.text += EosGridLayer(GranuleArgument(plan, folder, granule), layer.grid, layer.name);
        file.text += plan.mrt.lineEnd;
    }
}

void GdalEngine::cleanup(const Plan& plan, std::size_t index, std::vector<Step>& steps) const {
    const FolderPlan& folder = plan.folders.at(index);
    if (!plan.mosaic || !plan.mrt.removeIntermediates) {
        steps.clear();
        return;
    }
    steps.resize(2 * folder.layers.size());
    for (std::size_t k = 0; k < folder.layers.size(); ++k) {
        const FolderLayer& layer = folder.layers[k];
        Become<Remove>(steps[2 * k]).path = GdalMosaicListName(layer.band, folder.date);
        Become<Remove>(steps[2 * k + 1]).path =
            FileArgument(GdalMosaicName(MosaicStemOf(folder, layer)));
    }
}

bool GdalEngine::stepsMayHoldBang(const Plan& plan) const {
    // GDAL's jobs are made of the folders' and granules' names, the programs, the warp
    // options and the layers' names and grids (with those warped for the quality step).
    const auto holds = [](const std::string& text) { return text.find('!') != std::string::npos; };
    if (holds(plan.gdal.gdalwarp) || holds(plan.gdal.gdalbuildvrt) || holds(plan.quality.program) ||
        std::any_of(plan.gdal.warpOptions.begin(), plan.gdal.warpOptions.end(), holds)) {
        return true;
    }
    return std::any_of(plan.folders.begin(), plan.folders.end(), [&holds](const FolderPlan& f) {
        const std::vector<QualityLayer>& extras = f.quality.extraLayers;
        return std::any_of(f.layers.begin(), f.layers.end(),
                           [&holds](const FolderLayer& layer) {
                               return holds(layer.name) || holds(layer.grid);
                           }) ||
               std::any_of(extras.begin(), extras.end(), [&holds](const QualityLayer& layer) {
                   return holds(layer.name) || holds(layer.grid);
               });
    });
}

void GdalEngine::warnAboutPlan(const RunSettings& settings, const Plan& plan, const FileSystem& fs,
                               const std::string& searchPath, char listSeparator,
                               const std::string& separator,
                               std::vector<std::string>& warnings) const {
    for (std::string& warning :
         GdalPreflight(settings, plan, fs, searchPath, listSeparator, separator)) {
        warnings.push_back(std::move(warning));
    }
}

} // namespace quarvel
