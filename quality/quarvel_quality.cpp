// quarvel-quality: reprojected MODIS layers masked by their QA layers, made physical, and
// spectral indices from them. See UsageText() or `quarvel-quality --help`.

#include "granule/GdalProgram.h"
#include "quality/ApplyQuality.h"
#include "quality/QualityRequest.h"

#include <cpl_conv.h>

int main(int argc, char** argv) {
    using namespace quarvel::quality;
    return quarvel::GdalProgramMain<UsageError>(
        "quarvel-quality", argc, argv, UsageText(), ParseArguments,
        [](const QualityRequest& request) {
            // The step reads and writes each strip of rows once: GDAL's block cache need not
            // hold the outputs whole (its default, a share of the machine's memory, lets it).
            if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) {
                CPLSetConfigOption("GDAL_CACHEMAX", "64");
            }
            ApplyQuality(request, std::cerr);
        });
}
