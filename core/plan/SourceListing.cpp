#include "core/plan/SourceListing.h"

#include "core/BatchError.h"
#include "core/GranuleError.h"
#include "core/checks/Preflight.h"
#include "core/target/OutputNames.h"

#include <algorithm>
#include <map>

namespace quarvel {

namespace {

// Folders whose names begin with a dot hold a program's own files (.git), not granules; so
// does the folder where runs keep their records and logs, on every system.
bool IsHiddenFolder(const std::string& name) {
    if (name == RunFolderName) {
        return true;
    }
#ifdef _WIN32
    return false;
#else
    return !name.empty() && name[0] == '.';
#endif
}

// The subfolders that may hold granules, refused when one carries a backslash: off Windows a
// backslash is a letter of a name, but the paths the tool makes and MRT both take it for a
// separator.
std::vector<std::string> CandidateSubfolders(const std::string& sourceFolder, FileSystem& fs) {
    std::vector<std::string> names = fs.subfolders(sourceFolder);
    names.erase(std::remove_if(names.begin(), names.end(), IsHiddenFolder), names.end());
    for (const std::string& name : names) {
        if (name.find('\\') != std::string::npos) {
            throw BatchError("The subfolder name holds a backslash, which the tool's paths and "
                             "MRT take for a folder separator; rename it",
                             sourceFolder + name);
        }
    }
    return names;
}

// A folder reached under two names (a link such as latest -> week05) is one folder: its jobs
// would overwrite each other's files. The real folder is kept, else the first name.
std::vector<std::string> EachFolderOnce(const std::string& sourceFolder,
                                        std::vector<std::string> names, FileSystem& fs,
                                        std::vector<std::string>& warnings) {
    std::map<std::string, std::size_t> byIdentity;
    std::vector<bool> keep(names.size(), true);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = sourceFolder + names[i];
        const auto [it, added] = byIdentity.emplace(fs.folderIdentity(path), i);
        if (added) {
            continue;
        }
        std::size_t dropped = i;
        if (fs.isSymbolicLink(sourceFolder + names[it->second]) && !fs.isSymbolicLink(path)) {
            dropped = it->second;
            it->second = i;
        }
        keep[dropped] = false;
        warnings.push_back("The subfolder " + Shown(sourceFolder + names[dropped]) +
                           " is the folder " + Shown(sourceFolder + names[it->second]) +
                           " under another name; it is processed once, as " +
                           Shown(names[it->second]));
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(names[i]));
        }
    }
    return kept;
}

// Granules beside subfolders are left out; the user is told rather than left to wonder.
void WarnOfLooseGranules(const std::string& sourceFolder, FileSystem& fs,
                         std::vector<std::string>& warnings) {
    const std::vector<std::string> own = fs.files(sourceFolder);
    const auto loose =
        static_cast<std::size_t>(std::count_if(own.begin(), own.end(), IsGranuleName));
    if (loose > 0) {
        warnings.push_back(
            "The source folder holds " + std::to_string(loose) +
            (loose == 1 ? " granule" : " granules") +
            " of its own, which are not processed while it has subfolders: " + Shown(sourceFolder));
    }
}

} // namespace

bool MayBeFirstGranule(const std::string& file, const std::string& folder) {
    return IsGranuleName(file) && !IsOwnMosaic(file, folder, MrtHost::Windows) &&
           !IsOwnDatedMosaic(file, folder, MrtHost::Windows);
}

namespace {

// The folder's files, and what the reader makes of its first granule (its own mosaics aside).
ListedFolder ListFolder(const std::string& sourceFolder, std::string name, FileSystem& fs,
                        const GranuleReader* reader) {
    ListedFolder folder;
    folder.files = fs.files(sourceFolder + name);
    if (reader != nullptr) {
        const auto first = std::find_if(
            folder.files.begin(), folder.files.end(),
            [&name](const std::string& file) { return MayBeFirstGranule(file, name); });
        if (first != folder.files.end()) {
            const std::string path = sourceFolder + name + (name.empty() ? "" : "/") + *first;
            try {
                folder.firstGranule = reader->read(path);
            } catch (const GranuleError& error) {
                folder.firstGranuleError = error.what();
            }
        }
    }
    folder.name = std::move(name);
    return folder;
}

} // namespace

SourceListing ListSource(const std::string& sourceFolder, FileSystem& fs,
                         const GranuleReader* reader) {
    SourceListing listing;
    // Runs keep their records and job logs there: through a link they would land outside the
    // source folder, wherever it points.
    if (fs.isSymbolicLink(sourceFolder + RunFolderName)) {
        throw BatchError("The folder of the runs' records and logs is a link; remove the link "
                         "(a run makes the folder itself)",
                         sourceFolder + RunFolderName);
    }
    std::vector<std::string> kept =
        EachFolderOnce(sourceFolder, CandidateSubfolders(sourceFolder, fs), fs, listing.warnings);
    if (kept.empty()) {
        kept.emplace_back();
    } else {
        WarnOfLooseGranules(sourceFolder, fs, listing.warnings);
    }
    listing.folders.reserve(kept.size());
    for (std::string& name : kept) {
        listing.folders.push_back(ListFolder(sourceFolder, std::move(name), fs, reader));
    }
    return listing;
}

} // namespace quarvel
