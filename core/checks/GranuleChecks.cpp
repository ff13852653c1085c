#include "core/checks/GranuleChecks.h"

#include "core/GranuleError.h"
#include "core/checks/Preflight.h"
#include "core/text/LayerPatterns.h"

#include <algorithm>
#include <iterator>
#include <map>
#include <memory>
#include <optional>

namespace quarvel {

namespace {

struct ReadGranule {
    const std::string* name;
    std::shared_ptr<const GranuleInfo> info; // shared by granules of one shape
};

std::vector<std::string> LayerNames(const GranuleInfo& info) {
    std::vector<std::string> names;
    for (const Layer& layer : info.layers) {
        names.push_back(layer.name);
    }
    return names;
}

// The grids with the size of their layers, as "grid 240x240, other 120x120".
std::string GridsOf(const GranuleInfo& info) {
    std::vector<std::string> grids;
    for (const Layer& layer : info.layers) {
        const std::string grid = layer.grid + " " + LayerSize(layer);
        if (std::find(grids.begin(), grids.end(), grid) == grids.end()) {
            grids.push_back(grid);
        }
    }
    std::string text;
    for (const std::string& grid : grids) {
        text += (text.empty() ? "" : ", ") + grid;
    }
    return text;
}

std::string LayerCount(std::size_t count) {
    return std::to_string(count) + (count == 1 ? " layer" : " layers");
}

std::string ProductOf(const GranuleInfo& info) {
    return info.product.empty() ? "" : " (" + info.product + ")";
}

// One warning for the granules of a folder that differ from its first in what `key` gives.
template <typename Key, typename Describe>
void WarnDiffering(const std::vector<ReadGranule>& granules, const std::string& start, Key key,
                   Describe describe, std::vector<std::string>& warnings) {
    const ReadGranule& first = granules.front();
    const auto firstKey = key(*first.info);
    const ReadGranule* other = nullptr;
    std::size_t differing = 0;
    for (const ReadGranule& granule : granules) {
        // Granules of one shape share their metadata, and so their key.
        if (granule.info != first.info && key(*granule.info) != firstKey) {
            other = other == nullptr ? &granule : other;
            ++differing;
        }
    }
    if (other == nullptr) {
        return;
    }
    std::string warning = start + ": " + Shown(*first.name) + " has " + describe(*first.info) +
                          " but " + Shown(*other->name) + " has " + describe(*other->info);
    if (differing > 1) {
        warning += ", and " + std::to_string(differing - 1) + " more " +
                   (differing == 2 ? "granule differs" : "granules differ") + " from " +
                   Shown(*first.name);
    }
    warnings.push_back(std::move(warning));
}

// The granules of `folder` that could be read, warning of those that could not: by name the
// first few, then by their count, as a folder of broken downloads would otherwise flood.
std::vector<ReadGranule> ReadFolder(const Plan& plan, const FolderPlan& folder,
                                    const GranuleReader& reader, const std::string& separator,
                                    std::vector<std::string>& warnings) {
    std::vector<ReadGranule> read;
    std::size_t unreadable = 0;
    for (const std::string& name : folder.granules) {
        // Joined as the listing joins the names it reads.
        const std::string path =
            (plan.granuleSource.empty() ? plan.sourceFolder : plan.granuleSource) + folder.name +
            (folder.name.empty() ? "" : "/") + name;
        GranuleAnswer answer = reader.answer(path);
        if (answer.info) {
            read.push_back({&name, std::move(answer.info)});
            continue;
        }
        if (++unreadable > UnreadableNamedPerFolder) {
            continue;
        }
        warnings.push_back("A granule cannot be read, and MRT will fail on it (a truncated or "
                           "broken download?): " +
                           Shown(GranuleFolderOf(folder) + separator + name) + ": " +
                           GranuleError::Describe(answer.reason) +
                           (answer.detail.empty() ? "" : " (" + answer.detail + ")"));
    }
    if (unreadable > UnreadableNamedPerFolder) {
        const std::size_t more = unreadable - UnreadableNamedPerFolder;
        warnings.push_back(std::to_string(more) + (more == 1 ? " more granule" : " more granules") +
                           " of the folder " + Shown(GranuleFolderOf(folder)) +
                           (more == 1 ? " cannot be read" : " cannot be read either") +
                           ", and MRT will fail on " + (more == 1 ? "it" : "them"));
    }
    return read;
}

// One warning per layer count the band pattern does not fit, naming the first folder of that
// count and how many more have it.
void WarnBandCounts(const RunSettings& settings,
                    const std::map<std::size_t, std::vector<const FolderPlan*>>& byCount,
                    std::vector<std::string>& warnings) {
    const std::size_t given = PatternBandCount(settings.bandPattern);
    for (const auto& [count, folders] : byCount) {
        if (given == count) {
            continue;
        }
        std::string where = Shown(folders.front()->path);
        if (folders.size() > 1) {
            where += " and " + std::to_string(folders.size() - 1) +
                     (folders.size() == 2 ? " more folder" : " more folders");
        }
        warnings.push_back(BandCountWarning(
            "The band pattern " + Shown(settings.bandPattern) + " gives " + std::to_string(given) +
                " bands but the granules of " + where + " have " + LayerCount(count) + ": ",
            given, count));
    }
}

} // namespace

GranuleCheck CheckGranules(const RunSettings& settings, const Plan& plan,
                           const GranuleReader& reader, const std::string& separator) {
    GranuleCheck check;
    std::vector<std::string> folderWarnings;
    // Layer count -> the folders whose first readable granule has it, in order.
    std::map<std::size_t, std::vector<const FolderPlan*>> byCount;

    for (const FolderPlan& folder : plan.folders) {
        const std::vector<ReadGranule> read =
            ReadFolder(plan, folder, reader, separator, folderWarnings);
        if (read.empty()) {
            continue;
        }
        check.anyRead = true;
        byCount[read.front().info->layers.size()].push_back(&folder);
        WarnDiffering(
            read,
            "The granules of the folder " + Shown(GranuleFolderOf(folder)) +
                " hold different layers (mixed products?), so one band pattern cannot "
                "fit them all",
            LayerNames,
            [](const GranuleInfo& info) {
                return LayerCount(info.layers.size()) + ProductOf(info);
            },
            folderWarnings);
        if (settings.mosaic) {
            WarnDiffering(read,
                          "The granules of the folder " + Shown(GranuleFolderOf(folder)) +
                              " lie on different grids, so they cannot be mosaicked",
                          GridsOf, GridsOf, folderWarnings);
        }
    }

    WarnBandCounts(settings, byCount, check.warnings);
    check.warnings.insert(check.warnings.end(), std::make_move_iterator(folderWarnings.begin()),
                          std::make_move_iterator(folderWarnings.end()));
    return check;
}

} // namespace quarvel
