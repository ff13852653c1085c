#pragma once

#include <optional>
#include <string>
#include <vector>

namespace quarvel {

// The first band of a raster, read at most `maxSide` pixels on its longer side: a quick look
// at an output, not its data.
struct RasterBand {
    int width = 0;
    int height = 0;
    std::vector<double> values; // row by row, from the top left
    std::optional<double> nodata;
};

class RasterReader {
public:
    virtual ~RasterReader() = default;
    // Nothing (an empty band) when the file cannot be read as a raster.
    virtual RasterBand readFirstBand(const std::string& path, int maxSide) const = 0;
};

} // namespace quarvel
