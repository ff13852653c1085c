/*
 * Builds one multi-band VRT out of a stack's single files. The first file's grid sets the measure,
 * and each file is opened and compared with it before anything is written, so a mismatch leaves no
 * output behind. The VRT is then built under a temporary name, its bands are labelled with their
 * dates, and only after it is closed does it take the final name. Failures surface as StackError.
 */
#include "stack/StackVrt.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_utils.h>

#include <array>
#include <cmath>
#include <string>
#include <vector>

namespace quarvel {

namespace {

// Starts with ": " so that it can be appended to a sentence as it stands, and is empty when GDAL
// has recorded no message.
std::string GdalMessage() {
    const char* message = CPLGetLastErrorMsg();
    return message != nullptr && *message != '\0' ? std::string(": ") + message : std::string();
}

// What the bands of one VRT must share.
struct Grid {
    int width = 0;
    int height = 0;
    std::array<double, 6> transform{};
    std::string wkt;
    GDALDataType type = GDT_Unknown;

    bool operator==(const Grid& other) const {
        if (width != other.width || height != other.height || wkt != other.wkt ||
            type != other.type) {
            return false;
        }
        // The tolerance grows with the coefficient: a zero rotation term may differ by 1e-9, an
        // origin of 5000000 by about 0.005. Rounding in the files' headers thus does not split a
        // stack.
        for (std::size_t i = 0; i < transform.size(); ++i) {
            if (std::abs(transform[i] - other.transform[i]) > 1e-9 * (1 + std::abs(transform[i]))) {
                return false;
            }
        }
        return true;
    }
};

Grid GridOf(const std::string& file) {
    // Clears older errors, so that the message in the exception can only come from this open.
    CPLErrorReset();
    GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
    if (dataset == nullptr) {
        throw StackError("cannot read \"" + file + "\"" + GdalMessage());
    }
    Grid grid;
    grid.width = GDALGetRasterXSize(dataset);
    grid.height = GDALGetRasterYSize(dataset);
    GDALGetGeoTransform(dataset, grid.transform.data());
    const char* wkt = GDALGetProjectionRef(dataset);
    grid.wkt = wkt != nullptr ? wkt : "";
    // Only band 1 is asked for its type, and a file without bands gets GDT_Unknown.
    grid.type = GDALGetRasterCount(dataset) > 0
                    ? GDALGetRasterDataType(GDALGetRasterBand(dataset, 1))
                    : GDT_Unknown;
    GDALClose(dataset);
    return grid;
}

} // namespace

void WriteStackVrt(const Stack& stack) {
    if (stack.bands.empty()) {
        throw StackError("the stack \"" + stack.path + "\" has no outputs");
    }
    GDALAllRegister();
    const Grid first = GridOf(stack.bands.front().file);
    std::vector<const char*> files;
    for (const StackBand& band : stack.bands) {
        if (!(GridOf(band.file) == first)) {
            throw StackError("\"" + band.file + "\" lies on another grid than \"" +
                             stack.bands.front().file + "\", so \"" + stack.path +
                             "\" cannot hold both");
        }
        // Borrowed pointers: they stay valid because the stack is const here and outlives the
        // build.
        files.push_back(band.file.c_str());
    }
    CPLStringList arguments;
    arguments.AddString("-separate");
    GDALBuildVRTOptions* options = GDALBuildVRTOptionsNew(arguments.List(), nullptr);
    // Lies in the same folder as the final file, so relative source names still hold after the
    // rename.
    const std::string temporary = stack.path + ".partial";
    int failed = 0;
    CPLErrorReset();
    GDALDatasetH vrt = GDALBuildVRT(temporary.c_str(), static_cast<int>(files.size()), nullptr,
                                    files.data(), options, &failed);
    GDALBuildVRTOptionsFree(options);
    if (vrt == nullptr || failed != 0) {
        // Taken before the clean-up calls below, which may change GDAL's last error.
        const std::string message = GdalMessage();
        if (vrt != nullptr) {
            GDALClose(vrt);
        }
        VSIUnlink(temporary.c_str());
        throw StackError("cannot write \"" + stack.path + "\"" + message);
    }
    for (std::size_t k = 0; k < stack.bands.size(); ++k) {
        GDALRasterBandH band = GDALGetRasterBand(vrt, static_cast<int>(k) + 1);
        GDALSetDescription(band, stack.bands[k].date.c_str());
        GDALSetMetadataItem(band, "ACQUISITION_DATE", stack.bands[k].date.c_str(), nullptr);
    }
    // Closing writes the VRT with its descriptions to disk, so it must come before the rename.
    GDALClose(vrt);
    if (std::rename(temporary.c_str(), stack.path.c_str()) != 0) {
        VSIUnlink(temporary.c_str());
        throw StackError("cannot write \"" + stack.path + "\"");
    }
}

} // namespace quarvel
