/*
 * Picks one granule to represent a source folder: it runs ListSource over the folder and returns
 * the path of the first listed file that MayBeFirstGranule accepts.
 */
#include "core/plan/FirstGranule.h"

#include "core/plan/SourceListing.h"
#include "core/target/OutputNames.h"

#include <algorithm>

namespace quarvel {

std::optional<std::string> FirstGranulePath(const std::string& sourceFolder, FileSystem& fs) {
    std::string source = sourceFolder;
    if (!source.empty() && source.back() != '/' && source.back() != '\\') {
        source += '/';
    }
    const SourceListing listing = ListSource(source, fs);
    for (const ListedFolder& folder : listing.folders) {
        // Chosen as the listing chooses the first granule it reads.
        const auto first = std::find_if(
            folder.files.begin(), folder.files.end(),
            [&folder](const std::string& file) { return MayBeFirstGranule(file, folder.name); });
        if (first != folder.files.end()) {
            // A listed folder with an empty name adds no second separator: "/data/" and "a.hdf"
            // give "/data/a.hdf".
            return source + folder.name + (folder.name.empty() ? "" : "/") + *first;
        }
    }
    return std::nullopt;
}

} // namespace quarvel
