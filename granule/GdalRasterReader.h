#pragma once

#include "granule/RasterBand.h"

namespace quarvel {

// Reads an output's first band through GDAL, averaged down to the size asked for.
class GdalRasterReader : public RasterReader {
public:
    RasterBand readFirstBand(const std::string& path, int maxSide) const override;
};

} // namespace quarvel
