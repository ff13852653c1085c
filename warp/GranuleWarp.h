#pragma once

#include "warp/WarpRequest.h"

#include <ostream>

namespace quarvel::warp {

// Runs the request: opens the granule once, resolves every layer (before any output is
// written), maps the pixels once per grid and writes each layer's GeoTIFF under a temporary
// name, renamed to its own when complete. Progress lines go to `progress` unless quiet.
// Throws WarpError naming the granule, layer or output that failed.
void WarpGranule(const WarpRequest& request, std::ostream& progress);

} // namespace quarvel::warp
