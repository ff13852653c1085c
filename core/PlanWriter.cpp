/*
 * Checks that a plan's names and paths fit the file system and the script, then writes the plan
 * out. CheckPlanFits only measures and throws at the first misfit, so it has to run before
 * WritePlan to stop a run before anything is on disk. WritePlan writes the folders' lists and
 * parameter files first and the script last, under a temporary name that is then renamed. A script
 * therefore takes its final name only after the files it relies on are written.
 */
#include "core/PlanWriter.h"

#include "core/BatchError.h"
#include "core/Preflight.h"

namespace quarvel {

namespace {

constexpr const char* TemporarySuffix = ".partial";

// Measures the name alone first, then the joined path, in the file system's own units. A length
// equal to the limit passes.
void CheckLength(const std::string& folder, const std::string& name, const std::string& separator,
                 const FileSystem& fs) {
    const PathLimits limits = fs.pathLimits();
    const std::size_t nameSize = fs.measureName(name);
    if (nameSize > limits.maxNameBytes) {
        throw BatchError("The name " + Shown(name) + " is longer than the file system allows (" +
                             std::to_string(nameSize) + ", at most " +
                             std::to_string(limits.maxNameBytes) + ")",
                         folder);
    }
    // A root such as "C:\" already ends in a separator; adding another would count one too many:
    // "C:\" and "a.prm" make 8 characters, not 9.
    const bool joined = !folder.empty() && (folder.back() == '\\' || folder.back() == '/');
    const std::string path = joined ? folder + name : folder + separator + name;
    const std::size_t pathSize = fs.measurePath(path);
    if (pathSize > limits.maxPathBytes) {
        throw BatchError("The path is longer than the file system allows (" +
                             std::to_string(pathSize) + ", at most " +
                             std::to_string(limits.maxPathBytes) + ")",
                         path);
    }
}

// The name must fit both encodings because WritePlan writes the folder files in the system's and
// the script in the writer's.
void CheckEncodable(const std::string& name, const std::string& what, const std::string& shownAs,
                    const ScriptWriter& writer, const FileSystem& fs) {
    if (!fs.canEncode(name, TextEncoding::System) || !fs.canEncode(name, writer.scriptEncoding())) {
        throw BatchError(what + " holds a character the system's code page cannot write", shownAs);
    }
}

// Cuts at the last separator of either kind: "a/b\c.prm" gives "c.prm", and a path without one
// comes back whole.
std::string NameIn(const std::string& path) {
    const std::size_t cut = path.find_last_of("\\/");
    return cut == std::string::npos ? path : path.substr(cut + 1);
}

} // namespace

void CheckPlanFits(const Plan& plan, const ScriptWriter& writer, const FileSystem& fs) {
    const std::string& separator = writer.separator();
    // A pass of its own, so that a bad folder name is reported before any granule name or length.
    for (const FolderPlan& folder : plan.folders) {
        CheckEncodable(folder.name, "The subfolder name", folder.path, writer, fs);
    }
    for (const FolderPlan& folder : plan.folders) {
        for (const std::string& granule : folder.granules) {
            CheckEncodable(granule, "The granule file name", folder.path + separator + granule,
                           writer, fs);
        }
        for (const PlannedFile& file : folder.files) {
            CheckLength(folder.path, NameIn(file.path), separator, fs);
        }
        for (const std::size_t id : folder.jobs) {
            const Job& job = plan.jobs[id];
            for (const Step& step : job.steps) {
                if (step.kind == StepKind::Mosaic) {
                    // Counting from 0, argument 5 is the output when the arguments run -i, list,
                    // -s, subset, -o, output. With fewer than six, at() throws std::out_of_range,
                    // not BatchError.
                    CheckLength(folder.path, step.arguments.at(5), separator, fs);
                }
            }
            for (const std::string& pattern : job.expectedOutputs) {
                // The name the run hands MRT, before MRT adds its layer; GDAL's outputs are
                // named in full.
                std::string name = pattern;
                // "a.*.tif" is measured as "a.tif"; a name without ".*" is measured as it stands.
                if (const std::size_t layer = name.rfind(".*"); layer != std::string::npos) {
                    name.erase(layer, 2);
                }
                CheckLength(folder.path, name, separator, fs);
            }
        }
    }
    // The temporary name is the longer of the script's two names, so when it fits, the final one
    // does too.
    CheckLength(plan.sourceFolder, NameIn(plan.scriptPath) + TemporarySuffix, separator, fs);
}

std::size_t WritePlan(const Plan& plan, const ScriptWriter& writer, FileSystem& fs) {
    std::size_t written = 0;
    // The index doubles as the number of folders finished before a failure, which the note
    // reports: a failure at i = 3 speaks of 3 folders.
    for (std::size_t i = 0; i < plan.folders.size(); ++i) {
        try {
            for (const PlannedFile& file : plan.folders[i].files) {
                fs.write(file.path, file.text, WriteMode::Create, TextEncoding::System);
                ++written;
            }
        } catch (const BatchError& error) {
            const std::string done =
                i == 1 ? "the folder before it" : "the " + std::to_string(i) + " folders before it";
            throw error.withNote("No script was written, and an earlier script stays as it was" +
                                 (i == 0 ? std::string(".")
                                         : "; the lists and parameter files of " + done +
                                               " were written and stay."));
        }
    }

    const std::string temporary = plan.scriptPath + TemporarySuffix;
    try {
        // Rendering sits inside the try as well, so a BatchError from it gets the same note as a
        // failed write.
        fs.write(temporary, writer.render(plan), WriteMode::Create, writer.scriptEncoding());
        // Done before the rename, so that the script never stands under its final name without the
        // right to run.
        if (writer.executableScript()) {
            fs.makeExecutable(temporary);
        }
        fs.rename(temporary, plan.scriptPath);
    } catch (const BatchError& error) {
        fs.remove(temporary);
        throw error.withNote("No script was written, and an earlier script stays as it was; "
                             "the lists and parameter files of every folder were written.");
    }
    // The one added is the script: two folders of three files each give 7.
    return written + 1;
}

} // namespace quarvel
