#pragma once

// The main() of this project's programs on GDAL's library (quarvel-warp, quarvel-quality):
// the command line read, --help, GDAL's warnings shown as they come, the work done, and the
// exit status: 0 done, 1 failed, 2 a command line that cannot be run.

#include <cpl_error.h>
#include <gdal.h>

#include <exception>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

namespace quarvel {

namespace gdal_program {
inline const char* name = "";
// GDAL's errors reach the user inside the program's own message, which names the file.
inline void ShowWarnings(CPLErr level, CPLErrorNum, const char* message) {
    if (level == CE_Warning) {
        std::cerr << name << ": GDAL: " << message << "\n";
    }
}
} // namespace gdal_program

// `parse(arguments, help)` returns the request or throws UsageError; `run(request)` throws
// UsageError or another std::exception.
template <typename UsageError, typename Parse, typename Run>
int GdalProgramMain(const char* name, int argc, char** argv, const std::string& usage, Parse parse,
                    Run run) {
    const std::vector<std::string> arguments(argv + 1, argv + argc);
    decltype(parse(arguments, std::declval<bool&>())) request;
    try {
        bool help = false;
        request = parse(arguments, help);
        if (help) {
            std::cout << usage;
            return 0;
        }
    } catch (const UsageError& error) {
        std::cerr << name << ": " << error.what() << "\n"
                  << "Try " << name << " --help.\n";
        return 2;
    }
    gdal_program::name = name;
    CPLSetErrorHandler(gdal_program::ShowWarnings);
    int status = 0;
    try {
        run(request);
    } catch (const UsageError& error) {
        std::cerr << name << ": " << error.what() << "\n";
        status = 2;
    } catch (const std::exception& error) {
        std::cerr << name << ": " << error.what() << "\n";
        status = 1;
    }
    GDALDestroyDriverManager();
    return status;
}

} // namespace quarvel
