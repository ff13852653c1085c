#pragma once

#include "core/GranuleReader.h"
#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"

#include <string>

namespace quarvel {

// --product naming a product the table lacks: the first granule's name must name it (its
// first dot-field), and then the band count comes from the granule's layers, and without a
// pattern given (`patternGiven`) every layer is selected. Without a reader the band count is
// the given pattern's. Returns what is wrong, or the empty text.
std::string ApplyGranuleProduct(const std::string& product, bool patternGiven,
                                RunSettings& settings, FileSystem& fs, const GranuleReader* reader);

} // namespace quarvel
