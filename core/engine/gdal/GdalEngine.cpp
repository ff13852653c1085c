/*
 * Plans and builds the jobs that warp granules with quarvel-warp or with GDAL's own programs.
 * planFolder runs for a folder first and stores its selected layers, base names and the warp
 * options in the Plan; steps, expectedOutputs, folderFile and cleanup later derive what they need
 * from that Plan, so the engine holds no state but its warper. A job's item counts granules in
 * granule mode and positions in the folder's layers in mosaic mode. Names are composed anew on
 * each call by shared helpers, which is what makes a list, the step that reads it and its removal
 * agree.
 */
#include "core/engine/gdal/GdalEngine.h"

#include "core/BatchError.h"
#include "core/checks/BandSelection.h"
#include "core/disk/FileSystem.h"
#include "core/engine/Resampling.h"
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

// The reference points into `listed`, which has to outlive it. Without a first granule this throws
// with the listing's own error, or with a general reason where that is empty, so planFolder may
// dereference listed.firstGranule once this has returned.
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

// The step gets its own copy of the plan's options before a layer of bit fields changes the method
// in it, so the other layers and jobs keep the method chosen. Input and output go last and in this
// order, as gdalwarp takes the final name for its destination.
void SetWarp(Step& step, const GdalFacts& gdal, const std::string& layer, std::string input,
             std::string output) {
    Command& warp = Become<Command>(step);
    warp.program = gdal.gdalwarp;
    warp.arguments = gdal.warpOptions;
    WarpOptionsForLayer(warp.arguments, layer);
    warp.arguments.push_back(std::move(input));
    warp.arguments.push_back(std::move(output));
}

// The granule as a step is given it: its name in the working folder, or its path where the
// outputs go to an output folder.
std::string GranuleArgument(const Plan& plan, const FolderPlan& folder, const std::string& name) {
    return folder.granuleFolder.empty() ? name
                                        : Concat({folder.granuleFolder, plan.mrt.separator, name});
}

// One quarvel-warp of `layers` of the granule: `options` as gdalwarp would take them, the
// granule, then GRID:FIELD=OUTPUT for each layer (quarvel-warp splits it after the longest of
// the granule's layer names it starts with, so a field or output holding "=" is read as meant).
void SetQuarvelWarp(Step& step, const GdalFacts& gdal, std::vector<std::string> options,
                    const std::string& granule, const std::string& base,
                    const std::vector<QualityLayer>& layers) {
    Command& warp = Become<Command>(step);
    warp.program = gdal.quarvelWarp;
    warp.arguments = std::move(options);
    warp.arguments.reserve(warp.arguments.size() + 1 + layers.size());
    warp.arguments.push_back(FileArgument(granule));
    for (const QualityLayer& layer : layers) {
        // For grid G, layer NDVI and base X this reads G:NDVI=X_res.NDVI.tif, unless
        // MrtWrittenName alters the output name.
        warp.arguments.push_back(layer.grid + ":" + layer.name + "=" +
                                 FileArgument(GdalOutputName(base, layer.name)));
    }
}

// The granule's quarvel-warp steps: one of every selected layer and of those its quality step
// reads, and a second of the layers of bit fields where they keep the nearest pixel and the
// others do not.
void AddQuarvelWarps(const Plan& plan, const FolderPlan& folder, const std::string& granule,
                     const std::string& base, std::vector<Step>& steps) {
    std::vector<std::string> nearestOptions = plan.gdal.warpOptions;
    MakeNearest(nearestOptions);
    // Equal lists mean the run already uses the nearest pixel, and then all layers share one step.
    // With bilinear, the layers NDVI and QA give two steps: NDVI in the first, QA in the second.
    const bool oneMethod = nearestOptions == plan.gdal.warpOptions;
    std::vector<QualityLayer> chosen;
    std::vector<QualityLayer> nearest;
    const auto add = [&](const std::string& name, const std::string& grid) {
        (oneMethod || !HoldsBitFields(name) ? chosen : nearest).push_back({name, grid});
    };
    for (const FolderLayer& layer : folder.layers) {
        add(layer.name, layer.grid);
    }
    // The layers added for the quality step go through the same test as the selected ones, so
    // those of bit fields are not averaged either.
    for (const QualityLayer& layer : folder.quality.extraLayers) {
        add(layer.name, layer.grid);
    }
    const std::string input = GranuleArgument(plan, folder, granule);
    // A group without layers gets no step: with bilinear and only QA to warp, the nearest step
    // stands alone.
    if (!chosen.empty()) {
        SetQuarvelWarp(steps.emplace_back(), plan.gdal, plan.gdal.warpOptions, input, base, chosen);
    }
    if (!nearest.empty()) {
        SetQuarvelWarp(steps.emplace_back(), plan.gdal, std::move(nearestOptions), input, base,
                       nearest);
    }
}

// GDAL reads its names from its arguments: the folder's name needs no change.
std::string MosaicStemOf(const FolderPlan& folder, const FolderLayer& layer) {
    // The band number keeps the mosaics of one folder apart, as in _mos_b1 and _mos_b3. steps,
    // expectedOutputs and cleanup all build on this stem, so a change here moves the mosaic, its
    // output and its removal together.
    return MosaicNameOf(folder) + "_mos_b" + std::to_string(layer.band);
}

} // namespace

// Without a date band 1 gives mosaic_b1.txt; the date keeps the lists of two dates apart for the
// same band.
std::string GdalMosaicListName(int band, const std::string& date) {
    return "mosaic_b" + std::to_string(band) + (date.empty() ? "" : "_" + date) + ".txt";
}

std::string GdalMosaicName(const std::string& stem) {
    return stem + ".vrt";
}

std::string_view GdalEngine::key() const {
    return warper_ == GdalWarper::QuarvelWarp ? "gdal" : "gdalwarp";
}

std::string_view GdalEngine::displayName() const {
    return warper_ == GdalWarper::QuarvelWarp ? "GDAL" : "GDAL (gdalwarp)";
}

// Apart from the two names above, each choice between the warpers is made here, or by the empty
// plan.gdal.quarvelWarp that planFolder derives from it.
bool GdalEngine::runsQuarvelWarp(bool mosaic) const {
    // A mosaic is one layer a job: gdalwarp warps it as well.
    return warper_ == GdalWarper::QuarvelWarp && !mosaic;
}

// The cast is made on a pointer, so another engine gives null, and with it false, where a cast of
// the reference would throw std::bad_cast.
bool IsGdalEngine(const Engine& engine) {
    return dynamic_cast<const GdalEngine*>(&engine) != nullptr;
}

void GdalEngine::refuseSettings(const RunSettings& settings, const FileSystem& fs) const {
    // Refuses only a quarvel-warp that is given by path and found there neither as written nor
    // with .exe added. A mosaic run passes in any case, since its jobs call gdalwarp and
    // gdalbuildvrt.
    const std::string& program = settings.warpProgram;
    // A bare name is looked for on PATH when the jobs run.
    if (!runsQuarvelWarp(settings.mosaic) || program.find_first_of("/\\") == std::string::npos ||
        fs.fileExists(program) || fs.fileExists(program + ".exe")) {
        return;
    }
    throw BatchError("quarvel-warp, which the GDAL engine runs, is not installed beside this "
                     "program; install it, or choose --engine gdalwarp to warp with GDAL's "
                     "gdalwarp",
                     program);
}

std::vector<std::string> GdalEngine::programs(const RunSettings& settings) const {
    if (runsQuarvelWarp(settings.mosaic)) {
        return {settings.warpProgram};
    }
    // Folder and name are joined as they are: gdalFolder has to end with a separator, or be empty,
    // which leaves the bare name.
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
    // A folder without granules gets no layers and no jobs. It has to leave before LayersOf, which
    // would throw for it when no first granule was read.
    if (folder.granules.empty()) {
        return;
    }
    const std::vector<Layer>& layers = LayersOf(listed, folder);
    // Filled by the first folder that has granules and shared by the rest, as it depends on the
    // settings alone. The gdalwarp text is not empty once set, so it marks the work as done. An
    // empty quarvelWarp later tells steps to take the gdalwarp path.
    if (plan.gdal.gdalwarp.empty()) {
        plan.gdal = {WarpOptions(settings), settings.gdalFolder + "gdalwarp",
                     settings.gdalFolder + "gdalbuildvrt",
                     runsQuarvelWarp(settings.mosaic) ? settings.warpProgram : std::string()};
    }
    // A product band count above 0 takes the place of the granule's layer count as the range of
    // the pattern. With a count of 12 and a granule of 11 layers, a selected band 12 lands in
    // missingBands and the other bands are still planned.
    const std::size_t bandCount =
        settings.productBandCount > 0 ? settings.productBandCount : layers.size();
    for (const int band : SelectedBands(settings.bandPattern, bandCount)) {
        if (static_cast<std::size_t>(band) > layers.size()) {
            folder.missingBands.push_back(band);
            continue;
        }
        // Bands count from 1, the vector from 0. The band is stored with its layer because
        // unselected and missing bands make it differ from the position in folder.layers.
        const Layer& layer = layers[static_cast<std::size_t>(band) - 1];
        folder.layers.push_back({band, layer.name, layer.grid});
    }
    // Comes after the loop, so the folder it is handed already has its selected layers, and before
    // the modes part, so it runs for both.
    PlanQuality(settings, listed.firstGranule->product, layers, plan, folder);
    if (!settings.mosaic) {
        // Kept for granule jobs only, where steps and expectedOutputs look up the base by the
        // granule's index.
        folder.bases = std::move(bases);
        for (std::size_t i = 0; i < folder.granules.size(); ++i) {
            plan.addJob(index, i);
        }
        return;
    }
    // The item is a position in folder.layers and not a band: with bands 1 and 3 selected, item 1
    // is band 3.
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
        // No layers and no missing bands means that the pattern selected no band at all. Missing
        // bands without layers mean that it selected only bands past the granule's last layer.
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
        if (!plan.gdal.quarvelWarp.empty()) {
            // AddQuarvelWarps appends, so whatever the caller's vector held has to go first.
            steps.clear();
            AddQuarvelWarps(plan, folder, granule, base, steps);
            // The quality step's extra layers have been warped by AddQuarvelWarps at this point;
            // in the gdalwarp branch below only the selected layers have, hence the different last
            // argument.
            AppendQualitySteps(plan, folder, GranuleArgument(plan, folder, granule), base, steps,
                               false);
            return;
        }
        // Step k warps layer k, the same index its file has in expectedOutputs. The resize also
        // drops surplus steps the vector came with.
        steps.resize(folder.layers.size());
        for (std::size_t k = 0; k < folder.layers.size(); ++k) {
            const FolderLayer& layer = folder.layers[k];
            SetWarp(steps[k], plan.gdal, layer.name,
                    EosGridLayer(GranuleArgument(plan, folder, granule), layer.grid, layer.name),
                    FileArgument(GdalOutputName(base, layer.name)));
        }
        AppendQualitySteps(plan, folder, GranuleArgument(plan, folder, granule), base, steps, true);
        return;
    }
    const FolderLayer& layer = folder.layers.at(ref.item);
    const std::string stem = MosaicStemOf(folder, layer);
    const std::string mosaic = FileArgument(GdalMosaicName(stem));
    // The order matters: the first step builds the mosaic that the second one reads, and both are
    // given the same `mosaic` text. The list is named without a folder because the job runs in
    // folder.path, where folderFile places it.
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
        // These names lack the "./" that FileArgument may put before them in the commands; both
        // forms mean the same file in the job's working folder.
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
    // Each granule of the folder is an input of each mosaic job, since a job takes its one layer
    // from all of them.
    job.inputs.resize(folder.granules.size());
    for (std::size_t g = 0; g < folder.granules.size(); ++g) {
        ConcatInto(job.inputs[g],
                   {GranuleFolderOf(folder), plan.mrt.separator, folder.granules[g]});
    }
    expectedOutputs(plan, ref, job.expectedOutputs);
}

// The k of folderFile runs below this count: one list for each selected layer of a mosaic, and no
// file for granule jobs.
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
    // The path alone is enough for such a caller. The text is cleared before this return so that
    // nothing of an earlier file stays in `file`.
    if (!withText) {
        return;
    }
    // One source a line, the last one ended too. Where the granules have no folder of their own
    // the line holds a bare name, which resolves because fillJob sets the working folder to
    // folder.path.
    for (const std::string& granule : folder.granules) {
        file.text += EosGridLayer(GranuleArgument(plan, folder, granule), layer.grid, layer.name);
        file.text += plan.mrt.lineEnd;
    }
}

void GdalEngine::cleanup(const Plan& plan, std::size_t index, std::vector<Step>& steps) const {
    const FolderPlan& folder = plan.folders.at(index);
    // Granule jobs have no list or mosaic to remove, and a run may keep its intermediates; the
    // vector is emptied so that no earlier step is left in it.
    if (!plan.mosaic || !plan.mrt.removeIntermediates) {
        steps.clear();
        return;
    }
    // Two removals a layer, the list in slot 2k and the mosaic in 2k + 1: three layers make 6
    // steps, and the last layer takes 4 and 5. The names have to be composed just as steps
    // composes them.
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
    // One "!" in one of these texts answers true for the whole plan. A quarvelWarp left empty
    // holds none, so it needs no test of its own.
    if (holds(plan.gdal.gdalwarp) || holds(plan.gdal.gdalbuildvrt) || holds(plan.quality.program) ||
        holds(plan.gdal.quarvelWarp) ||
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
    // quarvel-warp was looked for before (refuseSettings).
    std::vector<std::string> gdalPrograms;
    // A mosaic run needs both GDAL programs whichever warper was chosen. A granule run of
    // quarvel-warp needs neither, and GdalPreflight, given an empty list, then reports missing
    // bands only.
    if (!runsQuarvelWarp(settings.mosaic)) {
        gdalPrograms.push_back("gdalwarp");
    }
    if (settings.mosaic) {
        gdalPrograms.push_back("gdalbuildvrt");
    }
    for (std::string& warning :
         GdalPreflight(settings, plan, fs, searchPath, listSeparator, separator, gdalPrograms)) {
        warnings.push_back(std::move(warning));
    }
}

} // namespace quarvel
