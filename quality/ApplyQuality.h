#pragma once

#include "quality/QualityRequest.h"

#include <ostream>

namespace quarvel::quality {

// Runs the request: reads every layer's GeoTIFF, writes each rewritten layer and each index
// under a temporary name beside its final one, and renames them all once every one is
// complete. Warnings (a file whose scale_factor disagrees with the product's table) go to
// `warnings`. Throws QualityError naming the file or layer that failed; the final names are
// then left as they were.
void ApplyQuality(const QualityRequest& request, std::ostream& warnings);

} // namespace quarvel::quality
