#include "core/plan/CreateBatch.h"

#include "core/BatchError.h"
#include "core/checks/GranuleChecks.h"
#include "core/checks/Preflight.h"
#include "core/engine/Engine.h"
#include "core/engine/Projections.h"
#include "core/output/ScriptOutput.h"
#include "core/plan/OutputFolder.h"
#include "core/plan/PlanBuilder.h"
#include "core/plan/PlanWriter.h"
#include "core/plan/SourceListing.h"
#include "core/script/ScriptWriter.h"
#include "core/text/FolderText.h"

#include <cstdlib>

namespace quarvel {

namespace {

// A folder text as the run uses it: ending with a separator, so that names join it. A text
// that holds only one kind of separator gets that one ("/data/modis" on Linux keeps "/" for a
// batch script too); any other gets the script's.
std::string CompletedFolder(const std::string& text, const std::string& separator) {
    if (text.empty() || EndsWithSeparator(text)) {
        return text;
    }
    const bool slash = text.find('/') != std::string::npos;
    const bool backslash = text.find('\\') != std::string::npos;
    return text + (slash == backslash ? separator : slash ? "/" : "\\");
}

void CheckTypedPath(const std::string& text, const std::string& what, const Target& target,
                    const FileSystem& fs) {
    if (FindUnsafeCharacter(text) != std::string::npos) {
        throw BatchError(what + " holds a character that a script cannot carry", text);
    }
    if (!fs.canEncode(text, target.mrtFileEncoding) || !fs.canEncode(text, target.scriptEncoding)) {
        throw BatchError(what + " holds a character the system's code page cannot write", text);
    }
}

} // namespace

RunSummary CreateBatch(const RunSettings& settings, FileSystem& fs) {
    Plan plan;
    return CreateBatch(settings, fs, plan);
}

RunSummary CreateBatch(const RunSettings& typed, FileSystem& fs, Plan& plan,
                       const GranuleReader* reader, std::unique_ptr<FolderLock>* held) {
    return CreateBatch(typed, fs, plan, reader, ScriptOutput(typed.scriptType), held);
}

namespace {

// The settings as the run uses them, checked before anything is listed.
RunSettings CheckedSettings(const RunSettings& typed, const Target& target, FileSystem& fs) {
    RunSettings settings = typed;
    settings.sourceFolder = CompletedFolder(typed.sourceFolder, target.separator);
    settings.mrtFolder = CompletedFolder(typed.mrtFolder, target.separator);
    settings.mrtDataFolder = CompletedFolder(typed.mrtDataFolder, target.separator);
    settings.gdalFolder = CompletedFolder(typed.gdalFolder, target.separator);
    settings.outputs.folder = CompletedFolder(typed.outputs.folder, target.separator);

    if (settings.sourceFolder.empty()) {
        throw BatchError("No source folder was given", "");
    }
    CheckTypedPath(settings.sourceFolder, "The source folder", target, fs);
    CheckTypedPath(settings.mrtFolder, "The MRT folder", target, fs);
    CheckTypedPath(settings.mrtDataFolder, "The MRT data folder", target, fs);
    CheckTypedPath(settings.gdalFolder, "The GDAL folder", target, fs);
    CheckTypedPath(settings.outputs.folder, "The output folder", target, fs);
    CheckOutputFolder(settings, target, fs);
    RefuseControlCharacters(settings);
    return settings;
}

} // namespace

Plan PlanBatch(const RunSettings& typed, FileSystem& fs, const GranuleReader* reader) {
    const Target& target = TargetOf(typed.scriptType);
    const RunSettings settings = CheckedSettings(typed, target, fs);
    return BuildPlan(settings, ListSource(settings.sourceFolder, fs, reader), target);
}

RunSummary CreateBatch(const RunSettings& typed, FileSystem& fs, Plan& plan,
                       const GranuleReader* reader, const PlanOutput& output,
                       std::unique_ptr<FolderLock>* held) {
    const Target& target = TargetOf(typed.scriptType);
    const RunSettings settings = CheckedSettings(typed, target, fs);
    settings.engine->refuseSettings(settings, fs);

    // Listed first, so that a missing source folder is told as one; listing writes nothing.
    SourceListing listing = ListSource(settings.sourceFolder, fs, reader);
    plan = BuildPlan(settings, listing, target);
    // The plan holds the granules' names now; a hundred thousand are not kept twice.
    listing.folders = {};

    RunSummary summary;
    summary.warnings = std::move(listing.warnings);
    summary.warnings.insert(summary.warnings.end(), plan.selectionWarnings.begin(),
                            plan.selectionWarnings.end());
    GranuleCheck fromGranules;
    if (reader != nullptr) {
        fromGranules = CheckGranules(settings, plan, *reader, target.separator);
    }
    // Where a granule was read, its layer count was checked, not the product table's.
    RunSettings checked = settings;
    if (fromGranules.anyRead) {
        checked.productBandCount = 0;
    }
    for (std::string& warning : Preflight(checked, plan, fs, target.host, target.separator)) {
        summary.warnings.push_back(std::move(warning));
    }
    for (std::string& warning : fromGranules.warnings) {
        summary.warnings.push_back(std::move(warning));
    }
    const char* path = std::getenv("PATH");
    plan.engine->warnAboutPlan(settings, plan, fs, path != nullptr ? path : "",
                               target.pathListSeparator, target.separator, summary.warnings);
    CheckPlanFits(plan, target, fs);
    // The plan is accepted: only now is the output folder made, so that a refused run leaves
    // no folder behind, and held while its files are written.
    MakeOutputFolder(settings, fs);
    std::unique_ptr<FolderLock> lock = fs.lockFolder(OutputRootOf(settings));
    MakeOutputSubfolders(plan, fs);
    summary.filesWritten = output.write(plan, fs, summary.warnings);
    for (std::size_t i = 0; i < plan.folders.size(); ++i) {
        // A folder grouped by date is planned once a date, one after another.
        const bool again = i > 0 && plan.folders[i].path == plan.folders[i - 1].path;
        summary.folders += again ? 0 : 1;
        summary.granules += plan.folders[i].granules.size();
    }
    summary.leftOut = plan.leftOut;
    summary.batchPath = plan.scriptPath;
    summary.projection = MrtProjectionLines(settings);
    if (held != nullptr) {
        *held = std::move(lock);
    }
    return summary;
}

} // namespace quarvel
