#pragma once

#include "core/GranuleReader.h"

namespace quarvel {

// Reads granules through GDAL's HDF4 driver: opens the file read-only, lists its HDF-EOS
// grid fields and opens each one for its size and slices, reading metadata only, never pixels.
class GdalGranuleReader : public GranuleReader {
public:
    // Registers GDAL's drivers, once per process.
    GdalGranuleReader();

    GranuleInfo read(const std::string& path) const override;
};

} // namespace quarvel
