#pragma once

#include "core/GranuleInfo.h"
#include "core/GranuleReader.h"
#include "core/disk/FileSystem.h"

#include <optional>

#include <string>
#include <vector>

namespace quarvel {

// The files of one folder of granules, as the file system lists them.
struct ListedFolder {
    std::string name; // empty when the source folder has no subfolders and is listed itself
    std::vector<std::string> files;
    // What the folder's first granule holds, when the listing was given a reader and it
    // could read it; else why it could not (empty when there was no reader or no granule).
    std::optional<GranuleInfo> firstGranule;
    std::string firstGranuleError;
};

// What a run finds in the source folder: every folder of granules, in order, and what the
// user should know about what was left out.
struct SourceListing {
    std::vector<ListedFolder> folders;
    std::vector<std::string> warnings;
};

// Whether `file` of the folder `folder` may be the granule read for the folder's layers: a
// granule, and none of the folder's own mosaics (of any date) under any letter case.
bool MayBeFirstGranule(const std::string& file, const std::string& folder);

// Lists the subfolders of `sourceFolder` (which ends with its separator) and their files.
// Folders whose names begin with a dot are left out off Windows; a folder reached under two
// names is listed once, under its real name. With a `reader`, the first granule of each
// folder is read too (its metadata only).
SourceListing ListSource(const std::string& sourceFolder, FileSystem& fs,
                         const GranuleReader* reader = nullptr);

} // namespace quarvel
