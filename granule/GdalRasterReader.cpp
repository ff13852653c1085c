/*
 * Reads a raster's first band into a small array of doubles for a quick look. It opens the file
 * with GDAL's errors silenced, picks a size within maxSide, lets GDAL resample while reading, and
 * adds the nodata value if the band has one. Failure is not explained: the caller gets an empty
 * RasterBand.
 */
#include "granule/GdalRasterReader.h"

#include <cpl_error.h>
#include <gdal.h>

#include <algorithm>
#include <memory>
#include <mutex>

namespace quarvel {

RasterBand GdalRasterReader::readFirstBand(const std::string& path, int maxSide) const {
    static std::once_flag registered;
    std::call_once(registered, [] { GDALAllRegister(); });
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const std::unique_ptr<void, void (*)(void*)> dataset(GDALOpen(path.c_str(), GA_ReadOnly),
                                                         [](void* d) {
                                                             if (d != nullptr) {
                                                                 GDALClose(d);
                                                             }
                                                         });
    CPLPopErrorHandler();
    RasterBand band;
    if (dataset == nullptr || GDALGetRasterCount(dataset.get()) < 1 || maxSide < 1) {
        return band;
    }
    GDALRasterBandH first = GDALGetRasterBand(dataset.get(), 1);
    const int columns = GDALGetRasterXSize(dataset.get());
    const int rows = GDALGetRasterYSize(dataset.get());
    // At most 1, so a small raster is not enlarged: 4000 by 1000 with maxSide 1000 gives 0.25,
    // hence 1000 by 250.
    const double scale = std::min(1.0, static_cast<double>(maxSide) / std::max(columns, rows));
    // At least one pixel each way, since a very long and narrow raster would otherwise round down
    // to none.
    band.width = std::max(1, static_cast<int>(columns * scale));
    band.height = std::max(1, static_cast<int>(rows * scale));
    band.values.resize(static_cast<std::size_t>(band.width) * band.height);
    GDALRasterIOExtraArg extra;
    INIT_RASTERIO_EXTRA_ARG(extra);
    // Nearest: an average would blend the nodata value into its neighbours.
    extra.eResampleAlg = GRIORA_NearestNeighbour;
    if (GDALRasterIOEx(first, GF_Read, 0, 0, columns, rows, band.values.data(), band.width,
                       band.height, GDT_Float64, 0, 0, &extra) != CE_None) {
        return RasterBand{};
    }
    int hasNodata = 0;
    const double nodata = GDALGetRasterNoDataValue(first, &hasNodata);
    if (hasNodata != 0) {
        band.nodata = nodata;
    }
    return band;
}

} // namespace quarvel
