#include "core/plan/PlanWriter.h"

#include "core/BatchError.h"
#include "core/checks/Preflight.h"
#include "core/output/ReplacingFile.h"
#include "core/target/OutputNames.h"

namespace quarvel {

namespace {

// Checks a name the run (or MRT) makes in a folder whose path measures `folderSize` with its
// separator. Names and paths measure as the sum of their pieces, in bytes and UTF-16 units alike.
void CheckLength(const std::string& folder, std::size_t folderSize, std::string_view name,
                 const std::string& separator, const PathLimits& limits, const FileSystem& fs) {
    // A measure never exceeds the bytes: nearly every name fits by its bytes alone.
    if (name.size() <= limits.maxNameBytes && folderSize + name.size() <= limits.maxPathBytes) {
        return;
    }
    const std::size_t nameSize = fs.measureName(name);
    if (nameSize > limits.maxNameBytes) {
        throw BatchError("The name " + Shown(std::string(name)) +
                             " is longer than the file system allows (" + std::to_string(nameSize) +
                             ", at most " + std::to_string(limits.maxNameBytes) + ")",
                         folder);
    }
    if (folderSize + nameSize > limits.maxPathBytes) {
        const bool joined = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
        const std::string path = (joined ? folder : folder + separator) + std::string(name);
        throw BatchError("The path is longer than the file system allows (" +
                             std::to_string(folderSize + nameSize) + ", at most " +
                             std::to_string(limits.maxPathBytes) + ")",
                         path);
    }
}

// The measure of `folder` with the separator that joins names to it.
std::size_t FolderMeasure(const std::string& folder, const std::string& separator,
                          const FileSystem& fs) {
    const bool joined = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    return fs.measurePath(folder) + (joined ? 0 : fs.measureName(separator));
}

void CheckEncodable(const std::string& name, const std::string& what, const std::string& shownAs,
                    const Target& target, const FileSystem& fs) {
    if (!fs.canEncode(name, target.mrtFileEncoding) || !fs.canEncode(name, target.scriptEncoding)) {
        throw BatchError(what + " holds a character the system's code page cannot write", shownAs);
    }
}

std::string_view NameIn(const std::string& path) {
    std::size_t start = path.size();
    while (start > 0 && path[start - 1] != '\\' && path[start - 1] != '/') {
        --start;
    }
    return std::string_view(path).substr(start);
}

// The mosaics a job makes, and its outputs as MRT names them: the name the run hands MRT
// ("X_res.tif") with `layer`, the longest layer it will add, in place of the pattern's "*".
// GDAL's outputs are named in full.
void CheckJobNames(const std::vector<Step>& steps, const std::vector<std::string>& outputs,
                   const std::string& layer, const std::string& folder, std::size_t folderSize,
                   const std::string& separator, const PathLimits& limits, const FileSystem& fs) {
    for (const Step& step : steps) {
        if (const Mosaic* mosaic = std::get_if<Mosaic>(&step)) {
            CheckLength(folder, folderSize, mosaic->output, separator, limits, fs);
        }
    }
    for (const std::string& pattern : outputs) {
        const std::size_t wildcard = pattern.rfind(".*");
        const std::size_t bytes =
            wildcard == std::string::npos ? pattern.size() : pattern.size() - 1 + layer.size();
        if (bytes <= limits.maxNameBytes && folderSize + bytes <= limits.maxPathBytes) {
            continue; // fits by its bytes
        }
        std::string name = pattern;
        if (wildcard != std::string::npos) {
            name.replace(wildcard + 1, 1, layer);
        }
        CheckLength(folder, folderSize, name, separator, limits, fs);
    }
}

} // namespace

void CheckPlanFits(const Plan& plan, const Target& target, const FileSystem& fs) {
    const std::string& separator = target.separator;
    const PathLimits limits = fs.pathLimits();
    for (const FolderPlan& folder : plan.folders) {
        CheckEncodable(folder.name, "The subfolder name", folder.path, target, fs);
    }
    for (std::size_t index = 0; index < plan.folders.size(); ++index) {
        const FolderPlan& folder = plan.folders[index];
        for (const std::string& granule : folder.granules) {
            if (!fs.canEncode(granule, target.mrtFileEncoding) ||
                !fs.canEncode(granule, target.scriptEncoding)) {
                CheckEncodable(granule, "The granule file name",
                               GranuleFolderOf(folder) + separator + granule, target, fs);
            }
        }
        const std::size_t folderSize = FolderMeasure(folder.path, separator, fs);
        PlannedFile file;
        for (std::size_t k = 0; k < FolderFileCount(plan, index); ++k) {
            FolderFile(plan, index, k, false, file);
            CheckLength(folder.path, folderSize, NameIn(file.path), separator, limits, fs);
        }
        // A mosaic job's parameter file; a granule job's is checked with its job below.
        for (std::size_t k = GranuleJobCount(plan, index); k < MadeFileCount(plan, index); ++k) {
            MadeFile(plan, index, k, false, file);
            CheckLength(folder.path, folderSize, NameIn(file.path), separator, limits, fs);
        }
        std::vector<Step> steps;
        std::vector<std::string> outputs;
        // A granule job's names are its base name with fixed endings, the longest its
        // output's with the layer; nearly every one fits by its bytes alone.
        const std::size_t longestEnding =
            std::string_view(OutputSuffix).size() + 1 + folder.longestLayer.size();
        for (std::size_t k = 0; k < folder.jobs.size(); ++k) {
            if (k < GranuleJobCount(plan, index)) {
                const std::size_t size = folder.bases[k].size() + longestEnding;
                if (size <= limits.maxNameBytes && folderSize + size <= limits.maxPathBytes) {
                    continue;
                }
                MadeFile(plan, index, k, false, file);
                CheckLength(folder.path, folderSize, NameIn(file.path), separator, limits, fs);
            }
            CheckJobNames(plan.steps(folder.jobs[k], steps),
                          plan.expectedOutputs(folder.jobs[k], outputs), folder.longestLayer,
                          folder.path, folderSize, separator, limits, fs);
        }
    }
    const std::string scriptName = std::string(NameIn(plan.scriptPath)) + TemporarySuffix;
    CheckLength(plan.sourceFolder, FolderMeasure(plan.sourceFolder, separator, fs), scriptName,
                separator, limits, fs);
}

std::size_t WriteFolderFiles(const Plan& plan, const Target& target, FileSystem& fs) {
    std::size_t written = 0;
    // The parameter files of granule jobs are rendered one after another in the same room.
    PlannedFile scratch;
    for (std::size_t i = 0; i < plan.folders.size(); ++i) {
        try {
            ForEachFile(plan, i, true, scratch, [&](const PlannedFile& file) {
                fs.write(file.path, file.text, WriteMode::Create, target.mrtFileEncoding);
                ++written;
            });
        } catch (const BatchError& error) {
            const std::string done =
                i == 1 ? "the folder before it" : "the " + std::to_string(i) + " folders before it";
            throw error.withNote("No script was written, and an earlier script stays as it was" +
                                 (i == 0 ? std::string(".")
                                         : "; the lists and parameter files of " + done +
                                               " were written and stay."));
        }
    }
    return written;
}

bool ScriptOutlivesRun(const Plan& plan) {
    std::vector<Step> scratch;
    for (std::size_t i = 0; i < plan.folders.size(); ++i) {
        if (!CleanupOf(plan, i, scratch).empty()) {
            return false;
        }
    }
    return true;
}

std::string SettleScriptAfterRun(const Plan& plan, FileSystem& fs) {
    if (ScriptOutlivesRun(plan) || !fs.fileExists(plan.scriptPath)) {
        return {};
    }
    fs.remove(plan.scriptPath);
    return "No script is left for running by hand: the run removed the parameter files and "
           "lists that " +
           std::string(NameIn(plan.scriptPath)) +
           " reads, so it was removed too; --run again redoes only what failed.\n";
}

} // namespace quarvel
