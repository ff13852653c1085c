#pragma once

#include "warp/WarpRequest.h"

#include <ostream>
#include <string>
#include <utility>
#include <vector>

namespace quarvel::warp {

// Runs the request, granule by granule: opens each granule once, resolves its layers (before
// its first output is written), maps the pixels once per grid (kept for the granules after
// it with the same grid) and writes each layer's GeoTIFF under a temporary name, renamed to
// its own when complete. Progress lines (the outputs written) go to `progress` unless quiet.
// Throws WarpError naming the granule, layer or output that failed.
void WarpGranules(const WarpRequest& request, std::ostream& progress);

// The dataset metadata items each output of `granule` (a path) gets from its MODIS name:
// ACQUISITION_DATE, the ISO date of its "AYYYYDDD" part, and TILE, its "hNNvNN" part; those
// its name lacks are left out.
std::vector<std::pair<std::string, std::string>> GranuleItems(const std::string& granule);

} // namespace quarvel::warp
