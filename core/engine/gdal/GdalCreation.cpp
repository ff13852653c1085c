/*
 * Turns the chosen output format and compression into the arguments that WarpOptions puts right
 * after -overwrite; one compression word serves both formats.
 */
#include "core/engine/gdal/GdalCreation.h"

namespace quarvel {

namespace {

const char* CompressValue(OutputCompression compression) {
    switch (compression) {
    case OutputCompression::None:
        return "NONE";
    case OutputCompression::Lzw:
        return "LZW";
    case OutputCompression::Zstd:
        return "ZSTD";
    // The default shares DEFLATE with the explicit choice; the return stands after the switch so
    // that every path gives a word.
    case OutputCompression::EngineDefault:
    case OutputCompression::Deflate:
        break;
    }
    return "DEFLATE";
}

} // namespace

std::vector<std::string> CreationArguments(const OutputChoices& outputs) {
    const bool compressed = outputs.compression != OutputCompression::None;
    if (outputs.format == OutputFormat::CloudOptimized) {
        // Always tiled, with overviews; its driver compresses with LZW unless told.
        std::vector<std::string> arguments = {
            "-of", "COG", "-co", std::string("COMPRESS=") + CompressValue(outputs.compression)};
        if (compressed) {
            arguments.insert(arguments.end(), {"-co", "PREDICTOR=2"});
        }
        return arguments;
    }
    // EngineDefault is not None, so it counts as compressed and gets tiles, DEFLATE and the
    // predictor.
    if (!compressed) {
        return {"-of", "GTiff"};
    }
    return {"-of", "GTiff",
            "-co", "TILED=YES",
            "-co", std::string("COMPRESS=") + CompressValue(outputs.compression),
            "-co", "PREDICTOR=2"};
}

} // namespace quarvel
