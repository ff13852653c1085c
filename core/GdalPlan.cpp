/*
 * Plans the gdalwarp and gdalbuildvrt jobs of one folder. The first granule's layers stand for the
 * whole folder: the selected band numbers pick from them, and the picked layers are combined with
 * the granules, in one job per granule or, for a mosaic, one per band. Commands are built from
 * bare file names and rely on the job's working folder, while inputs and held files carry the
 * folder's path.
 */
#include "core/GdalPlan.h"

#include "core/BandSelection.h"
#include "core/BatchError.h"
#include "core/GdalSteps.h"
#include "core/OutputNames.h"

namespace quarvel {

namespace {

struct GdalRun {
    const RunSettings& settings;
    std::vector<std::string> warpOptions;
    std::string gdalwarp;
    std::string gdalbuildvrt;
    std::string logPath;
};

// The reference points into `listed`, and PlanGdalJobs keeps pointers to its elements, so `listed`
// must stay unchanged while the jobs are built.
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

Step Warp(const GdalRun& run, const std::string& input, const std::string& output) {
    std::vector<std::string> arguments = run.warpOptions;
    // gdalwarp takes the last file name as its destination, so the output must come after the
    // input.
    arguments.push_back(input);
    arguments.push_back(output);
    return Command{run.gdalwarp, std::move(arguments)};
}

// The id is the index the job will get in plan.jobs, so each job must go through AddJob before the
// next NewJob, or two would share an id. The folder index likewise counts on this folder being the
// next one appended to plan.folders.
Job NewJob(const Plan& plan, const FolderPlan& folder, const GdalRun& run, std::string label) {
    Job job;
    job.id = plan.jobs.size();
    job.folder = plan.folders.size();
    job.label = std::move(label);
    job.workingFolder = folder.path;
    job.logFile = run.logPath;
    return job;
}

void AddJob(Job job, FolderPlan& folder, Plan& plan) {
    folder.jobs.push_back(job.id);
    plan.jobs.push_back(std::move(job));
}

} // namespace

std::string GdalMosaicListName(int band) {
    return "mosaic_b" + std::to_string(band) + ".txt";
}

std::string GdalMosaicName(const std::string& stem) {
    return stem + ".vrt";
}

void PlanGdalJobs(const RunSettings& settings, const ListedFolder& listed,
                  const std::vector<std::string>& bases, const ScriptWriter& writer,
                  FolderPlan& folder, Plan& plan) {
    // Must precede LayersOf, which throws when no first granule was read.
    if (folder.granules.empty()) {
        return;
    }
    const std::vector<Layer>& layers = LayersOf(listed, folder);
    const GdalRun run{settings, WarpOptions(settings), settings.gdalFolder + "gdalwarp",
                      settings.gdalFolder + "gdalbuildvrt", plan.logPath};
    const std::size_t bandCount =
        settings.productBandCount > 0 ? settings.productBandCount : layers.size();
    // Filled in step with `bands`: with bands 1 and 3 selected, selected[1] is the layer of band
    // 3.
    std::vector<const Layer*> selected;
    std::vector<int> bands;
    for (const int band : SelectedBands(settings.bandPattern, bandCount)) {
        // Bands count from 1, so band 3 is layers[2]. With a productBandCount of 12 and a granule
        // of 11 layers, a selected band 12 is noted as missing instead of being read past the end.
        if (static_cast<std::size_t>(band) > layers.size()) {
            folder.missingBands.push_back(band);
            continue;
        }
        selected.push_back(&layers[band - 1]);
        bands.push_back(band);
    }
    const std::string prefix = folder.path + writer.separator();
    const std::string& lineEnd = writer.lineEnd();

    if (!settings.mosaic) {
        // `bases` runs parallel to the granules and needs at least as many entries.
        for (std::size_t i = 0; i < folder.granules.size(); ++i) {
            const std::string& granule = folder.granules[i];
            Job job = NewJob(plan, folder, run, granule);
            for (const Layer* layer : selected) {
                const std::string output = GdalOutputName(bases[i], layer->name);
                job.steps.push_back(Warp(run, EosGridLayer(granule, layer->grid, layer->name),
                                         FileArgument(output)));
                job.expectedOutputs.push_back(output);
            }
            job.inputs.push_back(prefix + granule);
            AddJob(std::move(job), folder, plan);
        }
        return;
    }

    for (std::size_t k = 0; k < bands.size(); ++k) {
        const Layer& layer = *selected[k];
        // GDAL reads its names from its arguments: the folder's name needs no change.
        const std::string stem = folder.name + "_mos_b" + std::to_string(bands[k]);
        const std::string list = GdalMosaicListName(bands[k]);
        const std::string mosaic = FileArgument(GdalMosaicName(stem));
        std::string listText;
        for (const std::string& granule : folder.granules) {
            listText += EosGridLayer(granule, layer.grid, layer.name) + lineEnd;
        }
        // Only held here: the list must be on disk before gdalbuildvrt runs.
        folder.heldFiles.push_back({prefix + list, std::move(listText)});

        Job job = NewJob(plan, folder, run, "band " + std::to_string(bands[k]));
        // With -overwrite gdalbuildvrt may replace a mosaic left by an earlier run. The warp reads
        // this mosaic, so it has to be the later step.
        job.steps.push_back(
            Command{run.gdalbuildvrt, {"-overwrite", "-input_file_list", list, mosaic}});
        const std::string output = GdalOutputName(stem, layer.name);
        job.steps.push_back(Warp(run, mosaic, FileArgument(output)));
        job.expectedOutputs.push_back(output);
        for (const std::string& granule : folder.granules) {
            job.inputs.push_back(prefix + granule);
        }
        AddJob(std::move(job), folder, plan);
        if (settings.removeIntermediates) {
            folder.heldCleanup.push_back(Remove{list});
            folder.heldCleanup.push_back(Remove{mosaic});
        }
    }
}

} // namespace quarvel
