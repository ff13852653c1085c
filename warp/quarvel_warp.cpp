// quarvel-warp: every selected layer of one MODIS granule warped to GeoTIFFs in one pass, as
// gdalwarp writes them one process per layer. See UsageText() or `quarvel-warp --help`.

#include "granule/GdalProgram.h"
#include "warp/GranuleWarp.h"
#include "warp/WarpRequest.h"

int main(int argc, char** argv) {
    using namespace quarvel::warp;
    return quarvel::GdalProgramMain<UsageError>(
        "quarvel-warp", argc, argv, UsageText(), ParseArguments,
        [](const WarpRequest& request) { WarpGranules(request, std::cout); });
}
