#pragma once

#include "core/Plan.h"
#include "core/RunSettings.h"
#include "core/SourceListing.h"
#include "core/target/Target.h"

#include <string>
#include <vector>

namespace quarvel {

// The input list gdalbuildvrt reads for the mosaic of `band`, and the mosaic it makes of
// `stem`: GDAL's intermediates in the folder, removed with the folder's cleanup.
std::string GdalMosaicListName(int band);
std::string GdalMosaicName(const std::string& stem);

// The jobs of one folder for the GDAL engine, added to `folder` and `plan`: per granule one
// gdalwarp per selected layer, or per selected band a gdalbuildvrt over that layer of every
// granule and a gdalwarp of the mosaic. The layers are those of the folder's first granule,
// as the listing read them; `bases` are the granules' base names. Throws BatchError when the
// folder has granules but their layers are unknown.
void PlanGdalJobs(const RunSettings& settings, const ListedFolder& listed,
                  const std::vector<std::string>& bases, const Target& target, FolderPlan& folder,
                  Plan& plan);

} // namespace quarvel
