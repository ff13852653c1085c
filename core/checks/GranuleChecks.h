#pragma once

#include "core/GranuleReader.h"
#include "core/RunSettings.h"
#include "core/plan/Plan.h"

#include <string>
#include <vector>

namespace quarvel {

// What the granules themselves say about a planned run.
struct GranuleCheck {
    std::vector<std::string> warnings;
    // Whether any granule could be read: then its layer count, not the product table's, is
    // the one the band pattern was checked against.
    bool anyRead = false;
};

// The granules of one folder that cannot be read named one by one; the rest are counted.
inline constexpr std::size_t UnreadableNamedPerFolder = 10;

// Reads the metadata of every granule of the plan (never pixels) and warns, in order, about
// the band pattern against the layer count of each folder's first readable granule (folders
// of one count in one warning); then for each folder the granules that cannot be read (the
// first UnreadableNamedPerFolder by name, then how many more), the granules whose layers
// differ from the folder's first (mixed products) and, in mosaic mode, the granules on other
// grids than the first.
GranuleCheck CheckGranules(const RunSettings& settings, const Plan& plan,
                           const GranuleReader& reader, const std::string& separator);

} // namespace quarvel
