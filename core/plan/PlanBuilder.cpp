#include "core/plan/PlanBuilder.h"

#include "core/BatchError.h"
#include "core/checks/BandSelection.h"
#include "core/checks/Preflight.h"
#include "core/engine/Engine.h"
#include "core/engine/Projections.h"
#include "core/engine/Resampling.h"
#include "core/engine/mrt/ParameterFile.h"
#include "core/output/PlanOutput.h"
#include "core/plan/GranuleSelection.h"
#include "core/plan/OutputFolder.h"
#include "core/plan/PlanOutputs.h"
#include "core/plan/Stacks.h"
#include "core/target/OutputNames.h"
#include "core/text/FolderText.h"
#include "core/text/Text.h"

#include <algorithm>
#include <string_view>

namespace quarvel {

namespace {

bool HoldsNonAscii(const std::string& name) {
    return std::any_of(name.begin(), name.end(),
                       [](char c) { return static_cast<unsigned char>(c) >= 0x80; });
}

// The granules whose `keys` are equal, as "a", "b" all become "<what>", joined by "; "; empty
// when no two are equal. `made` gives the name a group's first granule makes.
template <typename NameOf>
std::string SharedKeys(const std::vector<std::string>& files, const std::vector<std::string>& keys,
                       NameOf&& made) {
    {
        // Listed in name order, the names are nearly always sorted already, and nearly every
        // folder has no clash, which the sorted names tell at a glance.
        std::vector<std::string_view> sorted(keys.begin(), keys.end());
        if (!std::is_sorted(sorted.begin(), sorted.end())) {
            std::sort(sorted.begin(), sorted.end());
        }
        if (std::adjacent_find(sorted.begin(), sorted.end()) == sorted.end()) {
            return {};
        }
    }
    std::vector<std::size_t> order(keys.size());
    for (std::size_t i = 0; i < order.size(); ++i) {
        order[i] = i;
    }
    std::stable_sort(order.begin(), order.end(),
                     [&keys](std::size_t a, std::size_t b) { return keys[a] < keys[b]; });
    std::string clashes;
    for (std::size_t run = 0; run < order.size();) {
        std::size_t next = run + 1;
        while (next < order.size() && keys[order[next]] == keys[order[run]]) {
            ++next;
        }
        std::vector<std::size_t> granules(order.begin() + static_cast<std::ptrdiff_t>(run),
                                          order.begin() + static_cast<std::ptrdiff_t>(next));
        run = next;
        if (granules.size() < 2) {
            continue;
        }
        std::sort(granules.begin(), granules.end());
        clashes += clashes.empty() ? "" : "; ";
        for (std::size_t k = 0; k < granules.size(); ++k) {
            clashes += (k == 0 ? "" : ", ") + Shown(files[granules[k]]);
        }
        clashes += " all become " + Shown(made(granules.front()));
    }
    return clashes;
}

// The name of a granule's outputs as MRT (or GDAL, named alike) writes them, before the layer.
std::string WrittenOutputStem(const std::string& base, const Engine& engine, MrtHost host) {
    return MrtWrittenName(engine.outputBaseName(base, host)) + "_res";
}

// Granules whose parameter files and outputs would have one name, compared as the target's
// file system compares names, would overwrite each other's files.
void RefuseSharedNames(const std::string& folder, const std::vector<std::string>& files,
                       const std::vector<std::string>& baseNames, MrtHost host) {
    // Base names are already upper-cased ASCII; only others need NTFS's folding.
    const bool folds =
        host == MrtHost::Windows && std::any_of(baseNames.begin(), baseNames.end(), HoldsNonAscii);
    std::vector<std::string> folded;
    if (folds) {
        folded.reserve(baseNames.size());
        for (const std::string& name : baseNames) {
            folded.push_back(ComparableName(name, host));
        }
    }
    const std::string clashes = SharedKeys(files, folds ? folded : baseNames, [&](std::size_t i) {
        return GranuleParameterFileName(baseNames[i]);
    });
    if (!clashes.empty()) {
        throw BatchError("Granules of the folder would share their parameter files and outputs (" +
                             clashes + "); rename all but one of each",
                         folder);
    }
}

// Granules whose outputs differ in name until MRT writes them (with what it cannot take turned
// into "_", its blanks too) would overwrite each other's outputs.
void RefuseSharedOutputs(const std::string& folder, const std::vector<std::string>& files,
                         const std::vector<std::string>& baseNames, const Engine& engine,
                         MrtHost host) {
    // Only names that MRT changes can meet another once written.
    constexpr CharacterSet changed(" \t\n\v\f\r(),=#$:");
    if (!std::any_of(baseNames.begin(), baseNames.end(),
                     [&changed](const std::string& name) { return changed.foundIn(name); })) {
        return;
    }
    std::vector<std::string> written;
    written.reserve(baseNames.size());
    for (const std::string& name : baseNames) {
        written.push_back(ComparableName(WrittenOutputStem(name, engine, host), host));
    }
    const std::string clashes = SharedKeys(files, written, [&](std::size_t i) {
        return WrittenOutputStem(baseNames[i], engine, host) + ".<layer>.tif";
    });
    if (!clashes.empty()) {
        throw BatchError("Granules of the folder would share their outputs (" + clashes +
                             "), as MRT writes their names; rename all but one of each",
                         folder);
    }
}

std::string LongestLayer(const ListedFolder& listed, const std::string& bandPattern) {
    if (!listed.firstGranule || listed.firstGranule->layers.empty()) {
        return LongestKnownLayerName;
    }
    const std::vector<Layer>& layers = listed.firstGranule->layers;
    std::vector<int> bands = SelectedBands(bandPattern, layers.size());
    std::string longest;
    const auto consider = [&longest](const Layer& layer) {
        if (layer.name.size() > longest.size()) {
            longest = layer.name;
        }
    };
    for (const int band : bands) {
        consider(layers[static_cast<std::size_t>(band) - 1]);
    }
    if (bands.empty()) {
        std::for_each(layers.begin(), layers.end(), consider);
    }
    // Within the output's name MRT turns the layer's blanks into "_" too.
    std::replace(longest.begin(), longest.end(), ' ', '_');
    return longest;
}

std::vector<std::string> WrittenLayerNames(const ListedFolder& listed) {
    std::vector<std::string> names;
    if (listed.firstGranule) {
        for (const Layer& layer : listed.firstGranule->layers) {
            std::string name = layer.name;
            // Within the output's name MRT turns every whitespace character into "_".
            for (char& c : name) {
                if (c == ' ' || (c >= '\t' && c <= '\r')) {
                    c = '_';
                }
            }
            names.push_back(std::move(name));
        }
    }
    return names;
}

} // namespace

std::string OutputPattern(const std::string& outputName) {
    std::string_view name = outputName;
    if (name.size() >= 2 && name.front() == '"' && name.back() == '"') {
        name = name.substr(1, name.size() - 2);
    }
    for (std::size_t i = name.size(); i > 0; --i) {
        if (name[i - 1] == '\\' || name[i - 1] == '/') {
            name.remove_prefix(i);
            break;
        }
    }
    constexpr std::string_view tif = ".tif";
    if (name.size() >= tif.size() && name.substr(name.size() - tif.size()) == tif) {
        name.remove_suffix(tif.size());
    }
    // MRT strips the blanks at the ends of the name and turns those within it into "_".
    std::string pattern = MrtWrittenName(name);
    pattern += ".*.tif";
    return pattern;
}

namespace {

// The source folder as the folder of its own granules, when it has no subfolders: without the
// separator that ends it, as a subfolder is named, so that its names join it with one
// separator. A root ("/", "D:\\") keeps its separator, as "D:" would name another folder.
std::string FolderProcessedItself(const std::string& source) {
    if (!EndsWithSeparator(source) || source.size() == 1 || source[source.size() - 2] == ':' ||
        source[source.size() - 2] == '\\' || source[source.size() - 2] == '/') {
        return source;
    }
    return source.substr(0, source.size() - 1);
}

// What MRT's jobs are made of when they are asked for.
MrtFacts MrtFactsFor(const RunSettings& settings, const Target& target) {
    return {target.host,
            target.separator,
            target.lineEnd,
            settings.bandPattern,
            settings.pixelSize,
            MrtProjectionLines(settings),
            CornersOf(settings.areaOfInterest),
            settings.mrtFolder + "resample",
            settings.mrtFolder + "mrtmosaic",
            settings.productBandCount,
            SelectedBands(settings.bandPattern, settings.productBandCount),
            settings.removeIntermediates,
            MrtResamplingWord(settings.resampling),
            {}};
}

// Reserved once for the whole plan: a reservation per folder would move every job planned so
// far at each folder.
void ReserveJobs(const RunSettings& settings, const SourceListing& listing, Plan& plan) {
    std::size_t granuleCount = 0;
    for (const ListedFolder& listed : listing.folders) {
        granuleCount += listed.files.size();
    }
    plan.jobs.reserve(settings.mosaic ? listing.folders.size() * plan.mrt.bands.size()
                                      : granuleCount);
}

// The folder `listed` under `root`: the source folder for the granules, the output folder's
// root for the jobs.
std::string FolderUnder(const std::string& root, const ListedFolder& listed) {
    return listed.name.empty() ? FolderProcessedItself(root) : root + listed.name;
}

// Where the granules of `listed` are.
std::string FolderPathOf(const RunSettings& settings, const ListedFolder& listed) {
    return FolderUnder(settings.sourceFolder, listed);
}

bool IsOwnMosaicOfEitherForm(const std::string& name, const std::string& folder, MrtHost host) {
    return IsOwnMosaic(name, folder, host) || IsOwnDatedMosaic(name, folder, host);
}

// The granules `files` of the folder `listed` (all of its files, or those of one date), with
// their base names in `bases` when the engine's names are made of them; refuses a folder whose
// granules the script cannot carry or whose names would clash.
FolderPlan PlanFolderGranules(const RunSettings& settings, const ListedFolder& listed,
                              const std::vector<std::string>& files, const Target& target,
                              std::vector<std::string>& bases) {
    const MrtHost host = target.host;
    const Engine& engine = *settings.engine;
    FolderPlan folder;
    folder.name = listed.name;
    folder.path = FolderUnder(OutputRootOf(settings), listed);
    if (HasOutputFolder(settings)) {
        folder.granuleFolder = FolderPathOf(settings, listed);
    }
    folder.longestLayer = LongestLayer(listed, settings.bandPattern);
    folder.layerNames = WrittenLayerNames(listed);
    const std::string prefix = GranuleFolderOf(folder) + target.separator;

    // Only names made of the granules' base names can clash.
    const bool needsBases = engine.needsBaseNames(settings.mosaic);
    folder.granules.reserve(files.size());
    if (needsBases) {
        bases.reserve(files.size());
    }
    for (const std::string& name : files) {
        if (!IsGranuleName(name)) {
            continue;
        }
        if (IsOwnMosaicOfEitherForm(name, listed.name, host)) {
            folder.skippedMosaics.push_back(name);
            continue;
        }
        if (folder.granules.size() == MaxGranulesPerFolder) {
            throw BatchError("The folder holds more than " + std::to_string(MaxGranulesPerFolder) +
                                 " granules",
                             GranuleFolderOf(folder));
        }
        if (!ScriptCanCarry(name)) {
            CheckScriptName(name, "The granule file name", prefix + name);
        }
        folder.granules.push_back(name);
        if (needsBases) {
            bases.push_back(GranuleBaseName(name));
        }
    }
    if (needsBases) {
        RefuseSharedNames(GranuleFolderOf(folder), folder.granules, bases, host);
    }
    if (!settings.mosaic) {
        RefuseSharedOutputs(GranuleFolderOf(folder), folder.granules, bases, engine, host);
    }
    return folder;
}

} // namespace

Plan BuildPlan(const RunSettings& settings, const SourceListing& listing, const Target& target) {
    RefuseUnusableNumbers(settings);
    RefuseCrsWithoutGdal(settings);
    Plan plan;
    RefuseOutputChoices(settings, target.host);
    plan.sourceFolder = OutputRootOf(settings);
    if (HasOutputFolder(settings)) {
        plan.granuleSource = settings.sourceFolder;
    }
    plan.mrtFolder = settings.mrtFolder;
    plan.mrtDataFolder = settings.mrtDataFolder;
    plan.logPath = plan.sourceFolder + LogName;
    plan.scriptPath = plan.sourceFolder + StartedFileName(settings.scriptType, settings.mosaic);
    plan.mosaic = settings.mosaic;
    if (settings.outputs.stack) {
        plan.stackProgram = StackProgram;
    }
    plan.engine = settings.engine;
    plan.mrt = MrtFactsFor(settings, target);
    PlanResampling(settings, listing, plan);

    // Nothing is planned before every folder name the script will carry is known to be safe.
    for (const ListedFolder& listed : listing.folders) {
        CheckScriptName(listed.name, "The subfolder name", settings.sourceFolder + listed.name);
    }

    const GranuleFilter filter(settings.granules, settings.areaOfInterest);
    plan.folders.reserve(listing.folders.size());
    ReserveJobs(settings, listing, plan);
    const auto planFolder = [&](const ListedFolder& listed, const std::vector<std::string>& files,
                                const std::string& date) {
        const std::size_t folderIndex = plan.folders.size();
        std::vector<std::string> bases;
        plan.folders.push_back(PlanFolderGranules(settings, listed, files, target, bases));
        plan.folders.back().date = date;
        settings.engine->planFolder(settings, listed, std::move(bases), folderIndex, plan);
    };
    for (const ListedFolder& listed : listing.folders) {
        if (!filter.groupsByDate() && !filter.filters()) {
            planFolder(listed, listed.files, {});
            continue;
        }
        const FolderSelection selection =
            filter.select(listed.files, [&listed, &target](const std::string& name) {
                return IsOwnMosaicOfEitherForm(name, listed.name, target.host);
            });
        plan.leftOut += selection.leftOut;
        WarnAboutSelection(selection, FolderPathOf(settings, listed), target.separator,
                           plan.selectionWarnings);
        for (const DateGroup& group : selection.groups) {
            planFolder(listed, group.files, group.date);
        }
    }
    RefuseRunWithoutOutputs(settings, plan);
    return plan;
}

} // namespace quarvel
