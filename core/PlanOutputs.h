#pragma once

#include "core/Plan.h"
#include "core/RunSettings.h"

namespace quarvel {

// Throws BatchError when a planned run would make no output where it has granules: a band
// pattern that selects no band (MRT), or no layer a folder's first granule has (GDAL). Its
// jobs would end without a failure and without a GeoTIFF. A run without granules is only
// warned of.
void RefuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan);

} // namespace quarvel
