#pragma once

#include <string>

namespace quarvel {

// The file format of the GDAL engine's outputs: GeoTIFF, or a cloud-optimised GeoTIFF with
// overviews (GDAL's COG driver). MRT writes plain GeoTIFFs only.
enum class OutputFormat { GeoTiff, CloudOptimized };

// The compression of the GDAL engine's outputs. EngineDefault is tiled DEFLATE with the
// horizontal predictor (and what MRT writes, uncompressed, with MRT); None is an uncompressed
// GeoTIFF laid out as gdalwarp writes it without creation options.
enum class OutputCompression { EngineDefault, None, Deflate, Lzw, Zstd };

// Where the outputs go and what they are. The default of every field is the run as it was
// before these choices existed.
struct OutputChoices {
    // The folder whose subfolders take the outputs, named as the source folder's; empty (or
    // the source folder itself): the outputs land beside the granules.
    std::string folder;
    OutputFormat format = OutputFormat::GeoTiff;
    OutputCompression compression = OutputCompression::EngineDefault;
    // After the run, per layer a VRT over the outputs of every folder, in date order.
    bool stack = false;
};

} // namespace quarvel
