/*
 * Settles the band count and pattern of a product that the product table does not know, using the
 * first granule of the source folder. The granule's name must confirm the product before its
 * layers are read. Each failure comes back as a message, with the settings left as they were.
 */
#include "app/GranuleProduct.h"

#include "core/BatchError.h"
#include "core/GranuleError.h"
#include "core/ProductTypes.h"
#include "core/checks/Preflight.h"
#include "core/plan/FirstGranule.h"

#include <optional>

namespace quarvel {

namespace {

std::string Unknown(const std::string& product, const std::string& why) {
    return "unknown product \"" + product + "\": the product table lacks it and " + why +
           " (known: " + KnownProductList() + ")";
}

// Three layers give "1 1 1"; none gives the empty text.
std::string AllSelected(std::size_t count) {
    std::string pattern;
    for (std::size_t i = 0; i < count; ++i) {
        pattern += i == 0 ? "1" : " 1";
    }
    return pattern;
}

} // namespace

std::string ApplyGranuleProduct(const std::string& product, bool patternGiven,
                                RunSettings& settings, FileSystem& fs,
                                const GranuleReader* reader) {
    std::optional<std::string> path;
    try {
        path = FirstGranulePath(settings.sourceFolder, fs);
    } catch (const BatchError& e) {
        return Unknown(product, std::string("the source folder cannot be listed: ") + e.what());
    }
    if (!path) {
        return Unknown(product, "the source folder holds no granule that names it");
    }
    const std::string named = ProductOfGranuleName(*path);
    if (named != product) {
        return Unknown(product, "the granules name \"" + named + "\"");
    }
    if (reader == nullptr) {
        // Without a reader the given pattern is the one source of a band count, so its absence is
        // an error.
        if (!patternGiven) {
            return "--product " + product +
                   " is not in the product table, so its band count is read from the first "
                   "granule, which this build cannot (it has no GDAL); give --bands";
        }
        settings.productBandCount = PatternBandCount(settings.bandPattern);
        return {};
    }
    try {
        settings.productBandCount = reader->read(*path).layers.size();
    } catch (const GranuleError& e) {
        return "--product " + product + ": the first granule cannot be read (" + e.what() + ")";
    }
    // A pattern from --bands stays as it is; for --layers, ApplyFirstGranule sets the pattern
    // later.
    if (!patternGiven) {
        settings.bandPattern = AllSelected(settings.productBandCount);
    }
    return {};
}

} // namespace quarvel
