#pragma once

#include <string>
#include <vector>

namespace quarvel {

// What the GDAL this program is linked with says about reading granules: a warning when it
// lacks the HDF4 driver (GDAL's programs of the same installation then cannot read MODIS
// granules either). Registers GDAL's drivers first.
std::vector<std::string> GdalInstallationWarnings();

} // namespace quarvel
