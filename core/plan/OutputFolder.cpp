/*
 * Decides where a run writes, refuses an output folder that lies within the source folder, and
 * makes the folders. RefuseOutputChoices judges by text alone, while CheckOutputFolder also asks
 * the disk and may empty settings.outputs.folder. HasOutputFolder and OutputRootOf read that same
 * field, so what they answer can change once CheckOutputFolder has run. Folder texts are taken to
 * end with a separator.
 */
#include "core/plan/OutputFolder.h"

#include "core/BatchError.h"
#include "core/disk/FileSystem.h"
#include "core/engine/Engine.h"
#include "core/plan/Plan.h"
#include "core/target/OutputNames.h"
#include "core/text/FolderText.h"

#include <algorithm>
#include <optional>
#include <vector>

namespace quarvel {

namespace {

bool IsSeparator(char c) {
    return c == '/' || c == '\\';
}

// The folder that holds `folder` (both ending with a separator), or nothing at a root or at
// the first name of a relative text.
std::optional<std::string> ParentOf(const std::string& folder) {
    // Drops the ending separators, then the last name: "/data/out/" gives "/data/", while "/" and
    // "out/" both reach 0 and give nothing. A parent is shorter than its folder, so loops that
    // climb with this come to an end.
    std::size_t end = folder.size();
    while (end > 0 && IsSeparator(folder[end - 1])) {
        --end;
    }
    while (end > 0 && !IsSeparator(folder[end - 1])) {
        --end;
    }
    if (end == 0 || end == folder.size()) {
        return std::nullopt;
    }
    return folder.substr(0, end);
}

// The identity of the folder, or nothing where it cannot be read (not made yet).
std::optional<std::string> IdentityOf(const std::string& folder, const FileSystem& fs) {
    try {
        return fs.folderIdentity(folder);
    } catch (const BatchError&) {
        return std::nullopt;
    }
}

bool SameFolder(const std::string& a, const std::string& b,
                const std::optional<std::string>& identityOfB, MrtHost host, const FileSystem* fs) {
    if (ComparableName(a, host) == ComparableName(b, host)) {
        return true;
    }
    // identityOfB must hold a value: two folders that cannot be read both give nothing and would
    // otherwise compare as equal.
    return fs != nullptr && identityOfB && IdentityOf(a, *fs) == identityOfB;
}

// Whether `inner` is `outer` or a folder inside it, by their texts and, with `fs`, by the
// folders they name once links are followed: `outer` itself or one of its subfolders (a link
// to a folder deeper in it is not looked for).
bool IsWithin(const std::string& inner, const std::string& outer, MrtHost host, FileSystem* fs) {
    // Stays empty without `fs` or when `outer` cannot be read, and then only the texts decide.
    std::vector<std::string> identities;
    if (fs != nullptr) {
        if (std::optional<std::string> identity = IdentityOf(outer, *fs)) {
            identities.push_back(std::move(*identity));
            for (const std::string& name : fs->subfolders(outer)) {
                if (std::optional<std::string> below = IdentityOf(outer + name, *fs)) {
                    identities.push_back(std::move(*below));
                }
            }
        }
    }
    // Climbs from `inner` towards its root: with `outer` "/src/", "/src/a/b/" goes to "/src/a/"
    // and then "/src/", which matches. A folder not made yet has no identity, so its existing
    // parents decide.
    for (std::optional<std::string> at = inner; at; at = ParentOf(*at)) {
        if (ComparableName(*at, host) == ComparableName(outer, host)) {
            return true;
        }
        if (!identities.empty()) {
            const std::optional<std::string> identity = IdentityOf(*at, *fs);
            if (identity &&
                std::find(identities.begin(), identities.end(), *identity) != identities.end()) {
                return true;
            }
        }
    }
    return false;
}

void RefuseWithin(const RunSettings& settings, MrtHost host, FileSystem* fs) {
    const std::string& folder = settings.outputs.folder;
    if (folder.empty() || settings.sourceFolder.empty()) {
        return;
    }
    // Starting at the parent keeps a folder with the source folder's own text from being refused.
    if (std::optional<std::string> parent = ParentOf(folder);
        parent && IsWithin(*parent, settings.sourceFolder, host, fs)) {
        throw BatchError("The output folder is inside the source folder, where a later run "
                         "would take it, or the folder it is in, for a folder of granules; "
                         "choose one outside the source folder",
                         folder);
    }
}

} // namespace

bool HasOutputFolder(const RunSettings& settings) {
    // The texts are compared exactly, so another spelling of the source folder counts as an output
    // folder until CheckOutputFolder clears it.
    return !settings.outputs.folder.empty() && settings.outputs.folder != settings.sourceFolder;
}

std::string OutputRootOf(const RunSettings& settings) {
    return HasOutputFolder(settings) ? settings.outputs.folder : settings.sourceFolder;
}

void RefuseOutputChoices(const RunSettings& settings, MrtHost host) {
    const OutputChoices& outputs = settings.outputs;
    if (!settings.engine->writesOutputFormats() &&
        (outputs.format != OutputFormat::GeoTiff ||
         outputs.compression != OutputCompression::EngineDefault)) {
        throw BatchError("The " + std::string(settings.engine->displayName()) +
                             " engine writes uncompressed GeoTIFFs only; a format or a "
                             "compression needs the GDAL engine",
                         std::string(settings.engine->key()));
    }
    if (HasOutputFolder(settings)) {
        RefuseWithin(settings, host, nullptr);
    }
}

void CheckOutputFolder(RunSettings& settings, const Target& target, FileSystem& fs) {
    std::string& folder = settings.outputs.folder;
    if (folder.empty()) {
        return;
    }
    // The file test needs the name without its ending separators: "/out/" becomes "/out". One
    // character is kept, so "/" does not become empty.
    std::string bare = folder;
    while (bare.size() > 1 && IsSeparator(bare.back())) {
        bare.pop_back();
    }
    if (fs.fileExists(bare)) {
        throw BatchError("The output folder is a file; choose a folder", folder);
    }
    // Comes before RefuseWithin, so a link such as "/src/self/" that leads back to "/src/" is
    // cleared instead of refused.
    if (SameFolder(folder, settings.sourceFolder, IdentityOf(settings.sourceFolder, fs),
                   target.host, &fs)) {
        folder.clear(); // the outputs beside their granules, as without an output folder
        return;
    }
    RefuseWithin(settings, target.host, &fs);
}

void MakeOutputFolder(const RunSettings& settings, FileSystem& fs) {
    if (!HasOutputFolder(settings)) {
        return;
    }
    // Collects the missing folders deepest first, up to the nearest one that can be read. For
    // "/a/b/c/" where only "/a/" exists it holds "/a/b/c/" and "/a/b/".
    std::vector<std::string> missing;
    for (std::optional<std::string> at = settings.outputs.folder; at; at = ParentOf(*at)) {
        if (IdentityOf(*at, fs)) {
            break;
        }
        missing.push_back(*at);
    }
    // Read backwards, so that each folder is made after the one it is in.
    for (auto it = missing.rbegin(); it != missing.rend(); ++it) {
        fs.makeFolder(*it);
    }
}

void MakeOutputSubfolders(const Plan& plan, FileSystem& fs) {
    for (const FolderPlan& folder : plan.folders) {
        // Folders planned by date share a path, so makeFolder can be called more than once for the
        // same one.
        if (!folder.granuleFolder.empty()) {
            fs.makeFolder(folder.path);
        }
    }
}

} // namespace quarvel
