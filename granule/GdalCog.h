#pragma once

// The copy of a GTiff through GDAL's COG driver, as this project's programs on GDAL's library
// (quarvel-warp, quarvel-quality) write a cloud-optimised GeoTIFF: the pixels are written to a
// plain GTiff first, which the COG driver then lays out with its overviews.

#include <cpl_error.h>
#include <cpl_string.h>
#include <gdal.h>

#include <string>
#include <vector>

namespace quarvel {

// Writes the COG `copy` of the GTiff `plain` with the COG driver's `creation` options. Returns
// what went wrong (GDAL's message, after ": " where it gave one), having removed `copy`; an
// empty text when it was written. `plain` is left as it was.
inline std::string CopyThroughCog(const std::string& plain, const std::string& copy,
                                  const std::vector<std::string>& creation) {
    GDALDriverH driver = GDALGetDriverByName("COG");
    if (driver == nullptr) {
        return ": GDAL has no COG driver";
    }
    CPLStringList options;
    for (const std::string& option : creation) {
        options.AddString(option.c_str());
    }
    CPLErrorReset();
    GDALDatasetH source = GDALOpen(plain.c_str(), GA_ReadOnly);
    GDALDatasetH written = source != nullptr ? GDALCreateCopy(driver, copy.c_str(), source, FALSE,
                                                              options.List(), nullptr, nullptr)
                                             : nullptr;
    const char* message = CPLGetLastErrorMsg();
    const std::string problem = written != nullptr ? ""
                                : message != nullptr && *message != '\0'
                                    ? std::string(": ") + message
                                    : std::string(": the copy failed");
    if (written != nullptr) {
        GDALClose(written);
    }
    if (source != nullptr) {
        GDALClose(source);
    }
    if (!problem.empty()) {
        VSIUnlink(copy.c_str());
    }
    return problem;
}

} // namespace quarvel
