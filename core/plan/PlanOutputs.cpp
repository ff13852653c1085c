#include "core/plan/PlanOutputs.h"

#include "core/BatchError.h"
#include "core/checks/BandSelection.h"
#include "core/engine/Engine.h"

#include <algorithm>

namespace quarvel {

// Whether MRT's SPECTRAL_SUBSET of `pattern` selects a layer: MRT reads the pattern as typed,
// so without a known band count every 1 counts.
bool SelectsAnyBand(const std::string& pattern, std::size_t bandCount) {
    if (bandCount == 0) {
        return pattern.find('1') != std::string::npos;
    }
    return !SelectedBands(pattern, bandCount).empty();
}

[[noreturn]] void RefuseNoBand(const RunSettings& settings) {
    const std::string why = settings.mosaic && settings.productBandCount == 0
                                ? "; no product was chosen, so the band count is 0"
                                : "";
    throw BatchError("The band pattern selects no band, so no job would make an output" + why,
                     settings.bandPattern);
}

void RefuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan) {
    const auto hasGranules = [](const FolderPlan& folder) { return !folder.granules.empty(); };
    if (std::none_of(plan.folders.begin(), plan.folders.end(), hasGranules)) {
        return;
    }
    plan.engine->refuseRunWithoutOutputs(settings, plan);
}

} // namespace quarvel
