// check-gdal-output TIF column|row SIZE H,V [H,V ...]
//
// Checks a GeoTIFF that the GDAL engine made of tiles written by make-modis-tile by
// arithmetic: each output pixel's centre is taken back to longitude and latitude, put through
// the MODIS sinusoidal formulas (x = R lambda cos phi, y = R phi on the MODIS sphere) and so
// to the input pixel that holds it, whose global column or row the tile encodes. Pixels whose
// centres fall outside the given tiles are not counted. Prints
//   checked N equal E share S pixels P off-edge D
// D being the farthest any pixel that differs lies from an edge of its input pixel, in input
// pixels.
// and exits 0, or 1 when the file cannot be read.

#include "ModisTileWriter.h"

#include <gdal.h>
#include <ogr_srs_api.h>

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
        std::fprintf(stderr, "usage: check-gdal-output TIF column|row SIZE H,V [H,V ...]\n");
        return 2;
    }
    const std::string path = argv[1];
    const bool column = std::string(argv[2]) == "column";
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
            ++checked;
            const long expected = column ? globalColumn : globalRow;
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
