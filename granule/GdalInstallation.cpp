/*
 * Checks through the driver registry whether GDAL can open HDF4 files, and returns either one
 * warning or an empty list.
 */
#include "granule/GdalInstallation.h"

#include "granule/GdalGranuleReader.h"

#include <gdal.h>

namespace quarvel {

std::vector<std::string> GdalInstallationWarnings() {
    // Made only for its constructor, which registers the drivers the lookup below needs.
    const GdalGranuleReader registersDrivers;
    (void)registersDrivers;
    if (GDALGetDriverByName("HDF4") == nullptr) {
        return {"GDAL has no HDF4 driver, so gdalwarp cannot read HDF-EOS granules; install a "
                "GDAL built with HDF4 (Debian: gdal-bin)"};
    }
    return {};
}

} // namespace quarvel
