#pragma once

#include "core/RunSettings.h"
#include "core/plan/Plan.h"

namespace quarvel {

// Throws BatchError when a planned run would make no output where it has granules: a band
// pattern that selects no band (MRT), or no layer a folder's first granule has (GDAL). Its
// jobs would end without a failure and without a GeoTIFF. A run without granules is only
// warned of.
void RefuseRunWithoutOutputs(const RunSettings& settings, const Plan& plan);

// Whether MRT's SPECTRAL_SUBSET of `pattern` selects a layer of `bandCount` (0: unknown).
bool SelectsAnyBand(const std::string& pattern, std::size_t bandCount);
// Throws the refusal of a band pattern that selects no band.
[[noreturn]] void RefuseNoBand(const RunSettings& settings);

} // namespace quarvel
