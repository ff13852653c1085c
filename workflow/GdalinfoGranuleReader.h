#pragma once

#include "core/GranuleReader.h"

#include <string>

namespace quarvel {

// Reads a granule's layers from what GDAL's gdalinfo program says of it, for builds that
// carry no GDAL library of their own (the Windows build beside an OSGeo4W or conda GDAL).
class GdalinfoGranuleReader : public GranuleReader {
public:
    // `gdalFolder` ends with its separator, or is empty for gdalinfo found on PATH.
    explicit GdalinfoGranuleReader(std::string gdalFolder);

    GranuleInfo read(const std::string& path) const override;

private:
    std::string gdalFolder_;
};

// The granule at `path` as gdalinfo's report `text` describes it: the SHORTNAME of its
// metadata (else the file name up to its first '.'), and a layer for each grid field it
// lists, a field of three dimensions giving one layer per slice, named "<field>_<n>".
GranuleInfo GranuleFromGdalinfo(const std::string& text, const std::string& path);

} // namespace quarvel
