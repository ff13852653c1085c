// check-gdal-output TIF column|row[+N] SIZE H,V [H,V ...]
//
// Checks a GeoTIFF that the GDAL engine made of tiles written by make-modis-tile by
// arithmetic: each output pixel's centre is taken back to longitude and latitude, put through
// the MODIS sinusoidal formulas (x = R lambda cos phi, y = R phi on the MODIS sphere) and so
// to the input pixel that holds it, whose global column or row the tile encodes. Pixels whose
// centres fall outside the given tiles are not counted. Prints
//   checked N equal E share S pixels P off-edge D
// D being the farthest any pixel that differs lies from an edge of its input pixel, in input
// pixels (with +N each value is the column or row plus N: a slice of a three-dimensional
// field), and exits 0, or 1 when the file cannot be read.
//
// check-gdal-output TIF column|row-bilinear|cubic[-int8] SIZE H,V ... checks an output of -r
// bilinear or cubic the same way: the field (pixel k holding k at its centre, k + 0.5, taken
// modulo 2^7 with -int8 as the tiles write it, jumping from 127 to 0) interpolated along
// the one axis it varies on by the kernel's own taps (two, or four weighed by Keys' cubic
// with a = -0.5, never more for an output coarser than the input), rounded. A pixel is equal when
// it lies within what positions 0.002 input pixels either side give (the interpolated
// transformation's error), clamped to the output's type; those whose taps reach beyond the tiles
// are not counted, and D is the farthest any pixel that differs lies from its expected value.

#include "ModisTileWriter.h"

#include <gdal.h>
#include <ogr_srs_api.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <set>
#include <string>
#include <utility>
#include <vector>

int main(int argc, char** argv) {
    using namespace quarvel::fixtures;
    if (argc < 5) {
        std::fprintf(stderr, "usage: check-gdal-output TIF column|row[-bilinear|-cubic[-int8]] "
                             "SIZE H,V [H,V ...]\n");
        return 2;
    }
    const std::string path = argv[1];
    const std::string what = argv[2];
    const bool column = what.rfind("column", 0) == 0;
    const bool cubic = what.find("-cubic") != std::string::npos;
    const bool kernel = cubic || what.find("-bilinear") != std::string::npos;
    const bool int8 = what.find("-int8") != std::string::npos;
    // column+N, row+N: slice N / 10000 (from 0) of a three-dimensional field.
    const std::size_t plus = what.find('+');
    const long added = plus == std::string::npos ? 0 : std::atol(what.c_str() + plus + 1);
    // The field at index k, and the kernel's value at a position (in pixels from the edge).
    // The range of the output's type, which the kernel's overshoot is clamped to (GDAL 3.6
    // reads an int8 field as Byte, 0 to 255).
    double typeLow = -1e300, typeHigh = 1e300;
    const auto field = [int8](long k) {
        return static_cast<double>(int8 ? ((k % 128) + 128) % 128 : k);
    };
    const auto resampled = [&](double at) {
        const double base = std::floor(at - 0.5);
        const double t = at - 0.5 - base;
        double sum = 0;
        if (!cubic) {
            sum = field(static_cast<long>(base)) * (1 - t) + field(static_cast<long>(base) + 1) * t;
        } else {
            for (int i = -1; i <= 2; ++i) {
                const double x = std::abs(t - i);
                const double w =
                    x <= 1 ? (1.5 * x - 2.5) * x * x + 1 : ((-0.5 * x + 2.5) * x - 4) * x + 2;
                sum += w * field(static_cast<long>(base) + i);
            }
        }
        return std::min(typeHigh, std::max(typeLow, std::floor(sum + 0.5)));
    };
    const int size = std::atoi(argv[3]);
    std::set<std::pair<int, int>> tiles;
    for (int i = 4; i < argc; ++i) {
        int h = 0, v = 0;
        if (std::sscanf(argv[i], "%d,%d", &h, &v) == 2) {
            tiles.insert({h, v});
        }
    }

    GDALAllRegister();
    GDALDatasetH dataset = GDALOpen(path.c_str(), GA_ReadOnly);
    if (dataset == nullptr) {
        std::fprintf(stderr, "cannot open %s\n", path.c_str());
        return 1;
    }
    switch (GDALGetRasterDataType(GDALGetRasterBand(dataset, 1))) {
    case GDT_Byte:
        typeLow = 0, typeHigh = 255;
        break;
    case GDT_Int16:
        typeLow = -32768, typeHigh = 32767;
        break;
    case GDT_UInt16:
        typeLow = 0, typeHigh = 65535;
        break;
    default:
        break;
    }
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    double transform[6];
    GDALGetGeoTransform(dataset, transform);
    std::vector<double> values(static_cast<std::size_t>(width) * height);
    if (GDALRasterIO(GDALGetRasterBand(dataset, 1), GF_Read, 0, 0, width, height, values.data(),
                     width, height, GDT_Float64, 0, 0) != CE_None) {
        std::fprintf(stderr, "cannot read %s\n", path.c_str());
        return 1;
    }

    OGRSpatialReferenceH output = OSRNewSpatialReference(GDALGetProjectionRef(dataset));
    OGRSpatialReferenceH geographic = OSRNewSpatialReference(nullptr);
    OSRSetFromUserInput(geographic, "+proj=longlat +datum=WGS84");
    OSRSetAxisMappingStrategy(output, OAMS_TRADITIONAL_GIS_ORDER);
    OSRSetAxisMappingStrategy(geographic, OAMS_TRADITIONAL_GIS_ORDER);
    OGRCoordinateTransformationH toGeographic = OCTNewCoordinateTransformation(output, geographic);

    const double pixel = TileSide / size;
    const double pi = 3.14159265358979323846;
    long checked = 0, equal = 0;
    double worst = 0;
    for (int r = 0; r < height; ++r) {
        std::vector<double> xs(width), ys(width);
        for (int c = 0; c < width; ++c) {
            xs[c] = transform[0] + (c + 0.5) * transform[1] + (r + 0.5) * transform[2];
            ys[c] = transform[3] + (c + 0.5) * transform[4] + (r + 0.5) * transform[5];
        }
        std::vector<int> ok(width);
        OCTTransformEx(toGeographic, width, xs.data(), ys.data(), nullptr, ok.data());
        for (int c = 0; c < width; ++c) {
            if (!ok[c]) {
                continue;
            }
            const double lambda = xs[c] * pi / 180, phi = ys[c] * pi / 180;
            const double x = SphereRadius * lambda * std::cos(phi);
            const double y = SphereRadius * phi;
            const double columnAt = (x - GridWest) / pixel;
            const double rowAt = (GridNorth - y) / pixel;
            const long globalColumn = static_cast<long>(std::floor(columnAt));
            const long globalRow = static_cast<long>(std::floor(rowAt));
            if (tiles.count({static_cast<int>(globalColumn / size),
                             static_cast<int>(globalRow / size)}) == 0) {
                continue;
            }
            if (kernel) {
                const auto inTiles = [&](double columnOf, double rowOf) {
                    return tiles.count({static_cast<int>(std::floor(columnOf / size)),
                                        static_cast<int>(std::floor(rowOf / size))}) > 0;
                };
                if (!inTiles(columnAt - 2, rowAt - 2) || !inTiles(columnAt + 2, rowAt - 2) ||
                    !inTiles(columnAt - 2, rowAt + 2) || !inTiles(columnAt + 2, rowAt + 2)) {
                    continue;
                }
                ++checked;
                const double at = column ? columnAt : rowAt;
                const double value = values[static_cast<std::size_t>(r) * width + c];
                const double low = std::min(resampled(at - 0.002), resampled(at + 0.002));
                const double high = std::max(resampled(at - 0.002), resampled(at + 0.002));
                if (value >= low && value <= high) {
                    ++equal;
                } else {
                    worst =
                        std::max(worst, std::min(std::abs(value - low), std::abs(value - high)));
                }
                continue;
            }
            ++checked;
            const long expected = (column ? globalColumn : globalRow) + added;
            if (static_cast<long>(values[static_cast<std::size_t>(r) * width + c]) == expected) {
                ++equal;
            } else {
                // How far the centre lies from the nearest edge of its input pixel, in pixels.
                const double at = column ? columnAt : rowAt;
                const double edge = std::abs(at - std::round(at));
                if (edge > worst) {
                    worst = edge;
                }
            }
        }
    }
    std::printf("checked %ld equal %ld share %.5f pixels %d off-edge %.5f\n", checked, equal,
                checked == 0 ? 0.0 : static_cast<double>(equal) / checked, width * height, worst);
    OCTDestroyCoordinateTransformation(toGeographic);
    OSRDestroySpatialReference(output);
    OSRDestroySpatialReference(geographic);
    GDALClose(dataset);
    return 0;
}
