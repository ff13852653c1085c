#pragma once

#include "core/FileSystem.h"

#include <string>
#include <vector>

namespace quarvel {

// The files of one folder of granules, as the file system lists them.
struct ListedFolder {
    std::string name; // empty when the source folder has no subfolders and is listed itself
    std::vector<std::string> files;
};

// What a run finds in the source folder: every folder of granules, in order, and what the
// user should know about what was left out.
struct SourceListing {
    std::vector<ListedFolder> folders;
    std::vector<std::string> warnings;
};

// Lists the subfolders of `sourceFolder` (which ends with its separator) and their files.
// Folders whose names begin with a dot are left out off Windows; a folder reached under two
// names is listed once, under its real name.
SourceListing ListSource(const std::string& sourceFolder, FileSystem& fs);

} // namespace quarvel
