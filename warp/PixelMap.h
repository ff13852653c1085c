#pragma once

#include <gdal.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::warp {

// The output grid gdalwarp makes of a layer's grid: size, geotransform and CRS.
struct OutputGrid {
    int width = 0;
    int height = 0;
    std::array<double, 6> geoTransform{};
    std::string wkt;
};

// The input pixel of every output pixel, found once for a grid and kept for all its layers:
// the window of the input that the output reads (whole rows), and for each output pixel (row
// by row) its input pixel as an offset into that window, or None where it has none. Four
// bytes an output pixel.
struct PixelMap {
    static constexpr std::uint32_t None = 0xFFFFFFFFu;
    OutputGrid grid;
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    std::vector<std::uint32_t> offsets;
};

// The options of the output grid, as gdalwarp takes them.
struct GridOptions {
    std::string targetSrs;
    std::string xResolution;
    std::string yResolution;
    std::vector<std::string> extent; // empty, or XMIN YMIN XMAX YMAX
    std::string errorThreshold;      // in input pixels; "0" transforms every pixel
};

// The grid and the map for `source` (one layer of a grid). The output grid is the one
// gdalwarp makes: its own code (GDALWarp to a VRT, no pixels warped) decides size and
// geotransform. The map takes the centre of each output pixel through the transformer
// gdalwarp's warp uses (GDALCreateGenImgProjTransformer2, within -et by
// GDALCreateApproxTransformer over each whole output row) and keeps the input pixel that
// holds it, as GDAL's nearest-neighbour kernel does. Throws WarpError.
PixelMap MapPixels(GDALDatasetH source, const GridOptions& options);

} // namespace quarvel::warp
