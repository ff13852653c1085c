/*
 * Works out, for each pixel of an output grid, which input pixel or kernel neighbourhood it is
 * taken from, without reading raster values. MapPixels drives it: GridOf has GDAL lay out the
 * grid, GridDataset carries that grid as a bandless dataset, and Transformer takes output pixel
 * centres back to input positions. Those positions become offsets and, for bilinear and cubic,
 * Kernel entries, while the input rows they touch are gathered into one window. KernelTaps and
 * KernelWeights define the kernels that those entries position.
 */
#include "warp/PixelMap.h"

#include "warp/WarpRequest.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <cpl_vsi.h>
#include <gdal_alg.h>
#include <gdal_utils.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <memory>

namespace quarvel::warp {

namespace {

std::string LastGdalError(const std::string& fallback) {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message != '\0' ? std::string(message) : fallback;
}

// GDAL's own output grid for `source`: gdalwarp's options, written as a VRT in memory.
OutputGrid GridOf(GDALDatasetH source, const GridOptions& options) {
    // The /vsimem names are shared by the whole process, so the atomic counter keeps simultaneous
    // calls from using the same file.
    static std::atomic<int> counter{0};
    const std::string name = "/vsimem/quarvel-warp-grid-" + std::to_string(++counter) + ".vrt";
    CPLStringList arguments;
    // Only the geometry is read back from this VRT, so the resampling is near here whatever the
    // request asks for.
    for (const char* argument : {"-of", "VRT", "-r", "near", "-et"}) {
        arguments.AddString(argument);
    }
    arguments.AddString(options.errorThreshold.c_str());
    arguments.AddString("-t_srs");
    arguments.AddString(options.targetSrs.c_str());
    arguments.AddString("-tr");
    arguments.AddString(options.xResolution.c_str());
    arguments.AddString(options.yResolution.c_str());
    // Without an extent, GDAL derives one from the source's own footprint.
    if (!options.extent.empty()) {
        arguments.AddString("-te");
        for (const std::string& edge : options.extent) {
            arguments.AddString(edge.c_str());
        }
    }
    std::unique_ptr<GDALWarpAppOptions, decltype(&GDALWarpAppOptionsFree)> warpOptions(
        GDALWarpAppOptionsNew(arguments.List(), nullptr), GDALWarpAppOptionsFree);
    if (!warpOptions) {
        throw WarpError("GDAL does not take the output grid (-t_srs, -tr, -te): " +
                        LastGdalError("bad -t_srs, -tr or -te"));
    }
    GDALWarpAppOptionsSetQuiet(warpOptions.get(), TRUE);
    int usageError = FALSE;
    // Clears earlier errors, so that the message thrown below comes from this warp.
    CPLErrorReset();
    GDALDatasetH sources[] = {source};
    GDALDatasetH warped =
        GDALWarp(name.c_str(), nullptr, 1, sources, warpOptions.get(), &usageError);
    if (warped == nullptr) {
        VSIUnlink(name.c_str());
        throw WarpError("GDAL cannot make the output grid (-t_srs, -tr, -te): " +
                        LastGdalError("bad -t_srs, -tr or -te"));
    }
    // Everything is copied out before the close, since the projection string belongs to the
    // dataset. The unlink comes last because closing a VRT can still write its file.
    OutputGrid grid;
    grid.width = GDALGetRasterXSize(warped);
    grid.height = GDALGetRasterYSize(warped);
    GDALGetGeoTransform(warped, grid.geoTransform.data());
    grid.wkt = GDALGetProjectionRef(warped);
    GDALClose(warped);
    VSIUnlink(name.c_str());
    return grid;
}

// A dataset without bands that carries the output grid, for the transformer.
struct GridDataset {
    GDALDatasetH handle = nullptr;
    explicit GridDataset(const OutputGrid& grid) {
        GDALDriverH memory = GDALGetDriverByName("MEM");
        if (memory == nullptr) {
            throw WarpError("GDAL has no MEM driver");
        }
        // Zero bands means that no pixel memory is allocated, however large the grid is.
        handle = GDALCreate(memory, "", grid.width, grid.height, 0, GDT_Byte, nullptr);
        if (handle == nullptr) {
            throw WarpError("GDAL cannot hold the output grid: " + LastGdalError("MEM"));
        }
        std::array<double, 6> transform = grid.geoTransform;
        GDALSetGeoTransform(handle, transform.data());
        GDALSetProjection(handle, grid.wkt.c_str());
    }
    ~GridDataset() { GDALClose(handle); }
    GridDataset(const GridDataset&) = delete;
    GridDataset& operator=(const GridDataset&) = delete;
};

// Owns GDAL's exact transformer and, for a positive maxError, an approximate one wrapped around
// it. The wrapper calls the exact one, so it is destroyed first.
struct Transformer {
    void* exact = nullptr;
    void* approximate = nullptr;
    Transformer(GDALDatasetH source, GDALDatasetH output, double maxError) {
        exact = GDALCreateGenImgProjTransformer2(source, output, nullptr);
        if (exact == nullptr) {
            throw WarpError("GDAL cannot transform the granule's grid to the output: " +
                            LastGdalError("no transformation"));
        }
        // The approximation transforms a few points of a run exactly and interpolates the others
        // while the error stays within maxError, in input pixels. With 0, each point is computed
        // exactly.
        if (maxError > 0) {
            approximate = GDALCreateApproxTransformer(GDALGenImgProjTransform, exact, maxError);
        }
    }
    ~Transformer() {
        if (approximate != nullptr) {
            GDALDestroyApproxTransformer(approximate);
        }
        GDALDestroyGenImgProjTransformer(exact);
    }
    Transformer(const Transformer&) = delete;
    Transformer& operator=(const Transformer&) = delete;

    // Output pixel/line to input pixel/line, in place.
    void ToSource(int count, double* x, double* y, double* z, int* success) const {
        // TRUE selects the output-to-input direction.
        if (approximate != nullptr) {
            GDALApproxTransform(approximate, TRUE, count, x, y, z, success);
        } else {
            GDALGenImgProjTransform(exact, TRUE, count, x, y, z, success);
        }
    }
};

} // namespace

// Taps along one axis; a two-dimensional kernel uses this number squared.
int KernelTaps(Resampling resampling) {
    switch (resampling) {
    case Resampling::Bilinear:
        return 2;
    case Resampling::Cubic:
        return 4;
    case Resampling::Nearest:
        break;
    }
    return 1;
}

// Fills KernelTaps(resampling) weights for one axis, so the caller's array needs that much room.
// The fraction is the distance, from 0 to 1, past the tap just before the position: bilinear at
// 0.25 gives 0.75 and 0.25.
void KernelWeights(Resampling resampling, float fraction, float* weights) {
    const double t = fraction;
    if (resampling == Resampling::Bilinear) {
        weights[0] = static_cast<float>(1 - t);
        weights[1] = static_cast<float>(t);
        return;
    }
    if (resampling == Resampling::Cubic) {
        // Keys' cubic convolution, a = -0.5, at the distances of the four taps.
        const auto keys = [](double x) {
            x = std::abs(x);
            if (x <= 1) {
                return (1.5 * x - 2.5) * x * x + 1;
            }
            if (x < 2) {
                return ((-0.5 * x + 2.5) * x - 4) * x + 2;
            }
            return 0.0;
        };
        for (int i = 0; i < 4; ++i) {
            // At t = 0.5 the distances are 1.5, 0.5, -0.5 and -1.5, giving -0.0625, 0.5625, 0.5625
            // and -0.0625, which add up to 1.
            weights[i] = static_cast<float>(keys(t + 1 - i));
        }
        return;
    }
    weights[0] = 1;
}

PixelMap MapPixels(GDALDatasetH source, const GridOptions& options) {
    PixelMap map;
    map.grid = GridOf(source, options);
    const int width = map.grid.width;
    const int height = map.grid.height;
    const int sourceWidth = GDALGetRasterXSize(source);
    const int sourceHeight = GDALGetRasterYSize(source);
    const GridDataset output(map.grid);
    const Transformer transformer(source, output.handle, CPLAtof(options.errorThreshold.c_str()));

    // The input pixel of every output pixel as its index in the whole input, then, once the
    // rows read are known, as its offset in them. The window is whole rows: the layers are
    // decoded a row at a time anyway, and an offset is then the index less a constant.
    if (static_cast<double>(sourceWidth) * sourceHeight >= PixelMap::None) {
        throw WarpError("the granule's grid is too large for this program (" +
                        std::to_string(sourceWidth) + " x " + std::to_string(sourceHeight) +
                        " pixels)");
    }
    map.resampling = options.resampling;
    map.sourceWidth = sourceWidth;
    map.sourceHeight = sourceHeight;
    const int taps = KernelTaps(options.resampling);
    const bool kernels = options.resampling != Resampling::Nearest;
    if (kernels) {
        map.kernels.assign(static_cast<std::size_t>(width) * height, Kernel{});
    }
    map.offsets.assign(static_cast<std::size_t>(width) * height, PixelMap::None);
    std::vector<double> x(width), y(width), z(width);
    std::vector<int> success(width);
    // Start values that any real row replaces; south still at -1 after the loop means that no
    // output pixel met the input.
    int north = INT_MAX, south = -1;
    for (int row = 0; row < height; ++row) {
        for (int column = 0; column < width; ++column) {
            // Pixel centres, refilled for each row because ToSource overwrites the arrays with
            // input positions.
            x[column] = column + 0.5;
            y[column] = row + 0.5;
            z[column] = 0;
        }
        transformer.ToSource(width, x.data(), y.data(), z.data(), success.data());
        std::uint32_t* offsets = map.offsets.data() + static_cast<std::size_t>(row) * width;
        for (int column = 0; column < width; ++column) {
            // As GDAL's kernel takes a source position: a point on the far edge of the input
            // still falls in its last pixel.
            const double sx = x[column];
            const double sy = y[column];
            // NaN needs its own test: it would pass each range comparison, and converting it to
            // int is undefined.
            if (!success[column] || std::isnan(sx) || std::isnan(sy) || sx < 0 || sy < 0 ||
                sx + 1e-10 > sourceWidth || sy + 1e-10 > sourceHeight) {
                continue;
            }
            // The small nudge lets rounding noise just below a boundary count as the next pixel:
            // 6.99999999999 becomes 7.
            const int ix = std::min(static_cast<int>(sx + 1e-10), sourceWidth - 1);
            const int iy = std::min(static_cast<int>(sy + 1e-10), sourceHeight - 1);
            offsets[column] = static_cast<std::uint32_t>(iy) * sourceWidth + ix;
            if (!kernels) {
                north = std::min(north, iy);
                south = std::max(south, iy);
                continue;
            }
            // The kernel's taps around the position, measured from the pixels' centres.
            const double kx = std::floor(sx - 0.5);
            const double ky = std::floor(sy - 0.5);
            Kernel& kernel = map.kernels[static_cast<std::size_t>(row) * width + column];
            kernel.column = static_cast<std::int32_t>(kx) - (taps / 2 - 1);
            kernel.row = static_cast<std::int32_t>(ky) - (taps / 2 - 1);
            kernel.fx = static_cast<float>(sx - 0.5 - kx);
            kernel.fy = static_cast<float>(sy - 0.5 - ky);
            // The window, unlike the kernel, is clamped to rows that exist.
            north = std::min(north, std::max(0, kernel.row));
            south = std::max(south, std::min(sourceHeight - 1, kernel.row + taps - 1));
        }
    }
    if (south < 0) {
        return map; // the output lies wholly outside the granule
    }
    map.windowX = 0;
    map.windowY = north;
    map.windowWidth = sourceWidth;
    map.windowHeight = south - north + 1;
    // With a width of 2400 and north = 100, index 240005 becomes offset 5. The subtraction cannot
    // wrap, as north is at or above the row of each mapped pixel. Kernel rows are not shifted and
    // still count from the top of the whole input.
    const std::uint32_t first = static_cast<std::uint32_t>(north) * sourceWidth;
    for (std::uint32_t& offset : map.offsets) {
        if (offset != PixelMap::None) {
            offset -= first;
        }
    }
    return map;
}

} // namespace quarvel::warp
