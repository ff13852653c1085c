// quarvel-warp: every selected layer of one MODIS granule warped to GeoTIFFs in one pass, as
// gdalwarp writes them one process per layer. See UsageText() or `quarvel-warp --help`.

#include "warp/GranuleWarp.h"
#include "warp/WarpRequest.h"

#include <cpl_error.h>
#include <gdal.h>

#include <exception>
#include <iostream>

namespace {

// GDAL's errors reach the user inside this program's own message, which names the file;
// its warnings are shown as they come.
void ShowWarnings(CPLErr level, CPLErrorNum, const char* message) {
    if (level == CE_Warning) {
        std::cerr << "quarvel-warp: GDAL: " << message << "\n";
    }
}

} // namespace

int main(int argc, char** argv) {
    using namespace quarvel::warp;
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    WarpRequest request;
    try {
        bool help = false;
        request = ParseArguments(arguments, help);
        if (help) {
            std::cout << UsageText();
            return 0;
        }
    } catch (const UsageError& error) {
        std::cerr << "quarvel-warp: " << error.what() << "\n"
                  << "Try quarvel-warp --help.\n";
        return 2;
    }
    CPLSetErrorHandler(ShowWarnings);
    int status = 0;
    try {
        WarpGranules(request, std::cout);
    } catch (const UsageError& error) {
        std::cerr << "quarvel-warp: " << error.what() << "\n";
        status = 2;
    } catch (const std::exception& error) {
        std::cerr << "quarvel-warp: " << error.what() << "\n";
        status = 1;
    }
    GDALDestroyDriverManager();
    return status;
}
