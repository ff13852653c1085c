/*
 * Pairs each output format and compression with its key and its name in two tables.
 */
#include "core/OutputChoiceNames.h"

namespace quarvel {

const std::vector<NamedChoice<OutputFormat>>& OutputFormatChoices() {
    // Built on the first call and then shared, so a reference a caller keeps stays good until the
    // program exits.
    static const std::vector<NamedChoice<OutputFormat>> choices = {
        {OutputFormat::GeoTiff, "gtiff", "GeoTIFF"},
        {OutputFormat::CloudOptimized, "cog", "COG"},
    };
    return choices;
}

const std::vector<NamedChoice<OutputCompression>>& OutputCompressionChoices() {
    static const std::vector<NamedChoice<OutputCompression>> choices = {
        {OutputCompression::None, "none", "None"},
        {OutputCompression::Deflate, "deflate", "DEFLATE"},
        {OutputCompression::Lzw, "lzw", "LZW"},
        {OutputCompression::Zstd, "zstd", "ZSTD"},
    };
    return choices;
}

} // namespace quarvel
