#pragma once

#include "core/disk/FileSystem.h"

#include <optional>
#include <string>

namespace quarvel {

// The granule whose layers stand for the whole source folder: the first granule (earlier
// mosaics of this tool left out) of the first folder that holds one, folders in the order
// ListSource gives them. `sourceFolder` gets a separator when it lacks one. Empty when the
// folder holds no granule; throws BatchError when it cannot be listed.
std::optional<std::string> FirstGranulePath(const std::string& sourceFolder, FileSystem& fs);

} // namespace quarvel
