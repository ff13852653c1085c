#pragma once

#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"

#include <string>
#include <vector>

namespace quarvel {

// The warnings about a run of the GDAL engine: GDAL's `programs` that the jobs call (gdalwarp,
// gdalbuildvrt) not found in the GDAL folder, or, with no folder given, in no folder of
// `searchPath` (PATH's value, folders separated by `listSeparator`); bands selected that a
// folder's first granule lacks.
std::vector<std::string> GdalPreflight(const RunSettings& settings, const Plan& plan,
                                       const FileSystem& fs, const std::string& searchPath,
                                       char listSeparator, const std::string& separator,
                                       const std::vector<std::string>& programs);

} // namespace quarvel
