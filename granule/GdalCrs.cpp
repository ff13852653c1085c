/*
 * Asks GDAL to read a text as a coordinate system and hands back its complaint, with GDAL's error
 * output silenced meanwhile.
 */
#include "granule/GdalCrs.h"

#include <cpl_error.h>
#include <ogr_srs_api.h>

namespace quarvel {

std::string CrsProblem(const std::string& text) {
    OGRSpatialReferenceH srs = OSRNewSpatialReference(nullptr);
    CPLErrorReset();
    CPLPushErrorHandler(CPLQuietErrorHandler);
    const OGRErr error = OSRSetFromUserInput(srs, text.c_str());
    CPLPopErrorHandler();
    std::string problem;
    if (error != OGRERR_NONE) {
        problem = CPLGetLastErrorMsg();
        // An error without a message still needs a text, since an empty one means success.
        if (problem.empty()) {
            problem = "GDAL reads no coordinate system in it";
        }
    }
    OSRDestroySpatialReference(srs);
    return problem;
}

} // namespace quarvel
