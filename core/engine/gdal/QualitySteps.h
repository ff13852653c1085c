#pragma once

#include "core/GranuleInfo.h"
#include "core/RunSettings.h"
#include "core/plan/Plan.h"

#include <string>
#include <vector>

namespace quarvel {

// The quality step of the GDAL engine's jobs: after the warp, quarvel-quality masks each data
// output by its QA layers (--quality), makes its values physical (--physical) and writes the
// spectral indices (--index). The layers it reads that the band pattern did not select are
// warped for it alone and removed after it, so the job's outputs are the selected layers and
// the indices.

// Plans the folder's part of the step from its first granule (its product and `layers`) and the
// layers the pattern selected; sets the run's part on its first call. Nothing when the run has
// no quality choice. Throws BatchError when a choice cannot be made for the folder: a mosaic
// run, a product without a table, no selected layer the choice applies to, an index its
// product has no bands for, a bad rule.
void PlanQuality(const RunSettings& settings, const std::string& product,
                 const std::vector<Layer>& layers, Plan& plan, FolderPlan& folder);

// The step's gdalwarp runs of the layers read for it alone (with `warpExtras`; else the granule's
// quarvel-warp warped them), quarvel-quality, and the removals of what those warps made,
// appended to a granule's steps. `granule` is the granule as the warps are given it.
void AppendQualitySteps(const Plan& plan, const FolderPlan& folder, const std::string& granule,
                        const std::string& base, std::vector<Step>& steps, bool warpExtras);

// The index outputs of a granule, appended to its expected outputs.
void AppendQualityOutputs(const Plan& plan, const std::string& base,
                          std::vector<std::string>& outputs);

// The refusal of the quality choices by an engine that has no quality step; `engine` is its
// key.
void RefuseQualityWithout(const RunSettings& settings, const std::string& engine);

} // namespace quarvel
