// quarvel-quality: reprojected MODIS layers masked by their QA layers, made physical, and
// spectral indices from them. See UsageText() or `quarvel-quality --help`.

#include "quality/ApplyQuality.h"
#include "quality/QualityRequest.h"

#include <cpl_conv.h>
#include <cpl_error.h>
#include <gdal.h>

#include <exception>
#include <iostream>

namespace {

void ShowWarnings(CPLErr level, CPLErrorNum, const char* message) {
    if (level == CE_Warning) {
        std::cerr << "quarvel-quality: GDAL: " << message << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace quarvel::quality;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    QualityRequest request;
    try {
        bool help = false;
        request = ParseArguments(arguments, help);
        if (help) {
            std::cout << UsageText();
            return 0;
        }
    } catch (const UsageError& error) {
        std::cerr << "quarvel-quality: " << error.what() << "\n"
                  << "Try quarvel-quality --help.\n";
        return 2;
    }
    CPLSetErrorHandler(ShowWarnings);
    // The step reads and writes each strip of rows once: GDAL's block cache need not hold
    // the outputs whole (its default, a share of the machine's memory, lets it).
    if (CPLGetConfigOption("GDAL_CACHEMAX", nullptr) == nullptr) {
        CPLSetConfigOption("GDAL_CACHEMAX", "64");
    }
    int status = 0;
    try {
        ApplyQuality(request, std::cerr);
    } catch (const UsageError& error) {
        std::cerr << "quarvel-quality: " << error.what() << "\n";
        status = 2;
    } catch (const std::exception& error) {
        std::cerr << "quarvel-quality: " << error.what() << "\n";
        status = 1;
    }
    GDALDestroyDriverManager();
    return status;
}
