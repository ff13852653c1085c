/*
 * Throws a BatchError for a plan that has granules but would make no output. MRT runs are judged
 * once, by the band pattern; GDAL runs folder by folder, by the outputs their held jobs expect.
 */
#include "core/PlanOutputs.h"

#include "core/BandSelection.h"
#include "core/BatchError.h"

#include <algorithm>

namespace quarvel {

namespace {

// Whether MRT's SPECTRAL_SUBSET of `pattern` selects a layer: MRT reads the pattern as typed,
// so without a known band count every 1 counts.
bool SelectsAnyBand(const std::string& pattern, std::size_t bandCount) {
    // With no band count, "0 0 1" passes and "0 0 0" does not.
    if (bandCount == 0) {
        return pattern.find('1') != std::string::npos;
    }
    return !SelectedBands(pattern, bandCount).empty();
}

[[noreturn]] void RefuseNoBand(const RunSettings& settings) {
    // Only mosaics blame the missing count, since other runs then accept any 1 in the pattern.
    const std::string why = settings.mosaic && settings.productBandCount == 0
                                ? "; no product was chosen, so the band count is 0"
                                : "";
    throw BatchError("The band pattern selects no band, so no job would make an output" + why,
                     settings.bandPattern);
}

} // namespace

void RefuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan) {
    const auto hasGranules = [](const FolderPlan& folder) { return !folder.granules.empty(); };
    // A plan without granules passes; nothing is refused here for being empty.
    if (std::none_of(plan.folders.begin(), plan.folders.end(), hasGranules)) {
        return;
    }
    if (settings.engine == Engine::Mrt) {
        // Mosaic jobs are made per band, so an empty band list means no job.
        const bool selects = settings.mosaic
                                 ? !plan.mrt.bands.empty()
                                 : SelectsAnyBand(settings.bandPattern, settings.productBandCount);
        if (!selects) {
            RefuseNoBand(settings);
        }
        return;
    }
    for (const FolderPlan& folder : plan.folders) {
        // The GDAL engine holds its jobs whole; a job with nothing to warp would succeed at once.
        const bool makesOutputs =
            !folder.jobs.empty() &&
            std::all_of(folder.jobs.begin(), folder.jobs.end(), [&plan](std::size_t id) {
                const Job* job = plan.jobs.held(id);
                return job == nullptr || !job->expectedOutputs.empty();
            });
        if (folder.granules.empty() || makesOutputs) {
            continue;
        }
        // No missing bands means the pattern itself selected nothing. RefuseNoBand does not
        // return, so the throw below is for bands this folder lacks.
        if (folder.missingBands.empty()) {
            RefuseNoBand(settings);
        }
        throw BatchError("The band pattern selects no layer the folder's first granule has, so "
                         "its jobs would make no output",
                         folder.path);
    }
}

} // namespace quarvel
