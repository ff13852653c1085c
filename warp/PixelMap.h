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
// How an output pixel takes its value from the input pixels around its source position.
enum class Resampling { Nearest, Bilinear, Cubic };

// For bilinear and cubic, an output pixel's kernel: its first input column and row (either
// may lie outside the input, whose pixels the kernel then leaves out) and the fractions of a
// pixel its source position lies past their centres, from which its weights follow.
struct Kernel {
    std::int32_t column = 0;
    std::int32_t row = 0;
    float fx = 0;
    float fy = 0;
};

struct PixelMap {
    static constexpr std::uint32_t None = 0xFFFFFFFFu;
    OutputGrid grid;
    Resampling resampling = Resampling::Nearest;
    int sourceWidth = 0;
    int sourceHeight = 0;
    int windowX = 0;
    int windowY = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    // The input pixel holding the source position, for every resampling: an output pixel
    // whose own input pixel is outside or nodata gets none.
    std::vector<std::uint32_t> offsets;
    // Bilinear and cubic only: the kernel of each output pixel, row by row.
    std::vector<Kernel> kernels;
};

// The kernel's width in input pixels (1, 2 or 4), and its weights along one axis for a
// position `fraction` of a pixel past the centre of the tap before it, as GDAL's kernels
// weigh them (cubic: Keys, a = -0.5), never widened for an output coarser than the input
// (MRT does not widen them).
int KernelTaps(Resampling resampling);
void KernelWeights(Resampling resampling, float fraction, float* weights);

// The options of the output grid, as gdalwarp takes them.
struct GridOptions {
    std::string targetSrs;
    std::string xResolution;
    std::string yResolution;
    std::vector<std::string> extent; // empty, or XMIN YMIN XMAX YMAX
    std::string errorThreshold;      // in input pixels; "0" transforms every pixel
    Resampling resampling = Resampling::Nearest;
};

// The grid and the map for `source` (one layer of a grid). The output grid is the one
// gdalwarp makes: its own code (GDALWarp to a VRT, no pixels warped) decides size and
// geotransform. The map takes the centre of each output pixel through the transformer
// gdalwarp's warp uses (GDALCreateGenImgProjTransformer2, within -et by
// GDALCreateApproxTransformer over each whole output row) and keeps the input pixel that
// holds it, as GDAL's nearest-neighbour kernel does; for bilinear and cubic also the kernel
// around it, found here once for every layer (the window then holds the kernels' rows too).
// Throws WarpError.
PixelMap MapPixels(GDALDatasetH source, const GridOptions& options);

} // namespace quarvel::warp
