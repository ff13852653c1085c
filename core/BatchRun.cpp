/*
 * Turns one set of typed inputs into an MRT batch script plus the list and parameter files its
 * commands read. Run checks the inputs, locks the source folder and fills the shared BatchJob,
 * then takes one subfolder at a time: list the granules, write the parameter files, append the
 * command lines. The steps hand results on through job_ and granuleFiles_, so their order matters.
 * Command lines gather in memory, and the script reaches the disk last, after the folders have
 * gone through.
 */
#include "BatchRun.h"

#include "BandSelection.h"
#include "BatchError.h"
#include "OutputNames.h"
#include "ParameterFile.h"
#include "Preflight.h"
#include "Projection.h"
#include "Text.h"

#include <algorithm>
#include <limits>
#include <map>

namespace quarvel {

namespace {

constexpr std::int16_t MaxCount = std::numeric_limits<std::int16_t>::max();

bool EndsWithSeparator(const std::string& text) {
    return !text.empty() && (text.back() == '\\' || text.back() == '/');
}

// A folder text as the run uses it: ending with a separator, so that names join it.
std::string CompletedFolder(const std::string& text, const std::string& separator) {
    // An empty text stays empty: with a "/" separator it would otherwise become the root folder,
    // and Run could no longer tell that no source folder was given. "/data" becomes "/data/".
    return text.empty() || EndsWithSeparator(text) ? text : text + separator;
}

// Folders whose names begin with a dot hold a program's own files (.git), not granules.
bool IsHiddenFolder(const std::string& name) {
#ifdef _WIN32
    (void)name;
    return false;
#else
    return !name.empty() && name[0] == '.';
#endif
}

} // namespace

// The writer comes first, because the folders are completed with the separator of the target
// script. The job and the file system are held by reference and must outlive this object.
BatchRun::BatchRun(const BatchInputs& inputs, BatchJob& job, FileSystem& fs)
    : inputs_(inputs), job_(job), fs_(fs), writer_(MakeScriptWriter(inputs.scriptType)) {
    inputs_.txtSourceDir = CompletedFolder(inputs.txtSourceDir, writer_->separator());
    inputs_.txtMRTDir = CompletedFolder(inputs.txtMRTDir, writer_->separator());
}

// Starts from an empty summary and script, so the same object can run again; job_ is not cleared.
// The checks up to CheckRun come before the first list or parameter file is written.
RunSummary BatchRun::Run() {
    summary_ = RunSummary{};
    script_.clear();

    if (inputs_.txtSourceDir.empty()) {
        throw BatchError("No source folder was given", "");
    }
    CheckTypedPath(inputs_.txtSourceDir, "The source folder");
    CheckTypedPath(inputs_.txtMRTDir, "The MRT folder");
    RefuseControlCharacters(inputs_);

    // Held until Run returns or throws, so it spans the listing, the writing and the final rename.
    const std::unique_ptr<FolderLock> lock = fs_.lockFolder(inputs_.txtSourceDir);

    job_.mrtDir = inputs_.txtMRTDir;
    // Parsing gets a copy, so inputs_.txtBands keeps the typed pattern that WriteParameterFiles
    // later uses as the spectral subset.
    std::string pattern = inputs_.txtBands;
    ParseBandPattern(job_, pattern);
    ProjectionStep(inputs_, job_);
    CornerStep(inputs_, job_);

    ListSubfolders();
    CheckRun(inputs_, job_, fs_, writer_->host(), summary_.warnings);

    job_.batchPath = inputs_.txtSourceDir + writer_->scriptName(inputs_.chkMosaic != 0);
    job_.logPath = inputs_.txtSourceDir + LogName;
    summary_.batchPath = job_.batchPath;

    for (std::size_t i = 0; i < job_.subfolders.size(); ++i) {
        job_.folderName = job_.subfolders[i];
        try {
            AppendLine(i == 0 ? writer_->enterFirstFolder(job_.folderName)
                              : writer_->enterNextFolder(job_.folderName));
            WriteFolderJobs();
        } catch (const BatchError& error) {
            // summary_.folders counts finished folders: a failure in the third finds 2 and reports
            // "the 2 folders before it", while a failure in the first finds 0 and leaves that half
            // of the note out.
            const std::string done =
                summary_.folders == 1
                    ? "the folder before it"
                    : "the " + std::to_string(summary_.folders) + " folders before it";
            throw error.withNote("No script was written, and an earlier script stays as it was" +
                                 (summary_.folders == 0 ? std::string(".")
                                                        : "; the lists and parameter files of " +
                                                              done + " were written and stay."));
        }
        ++summary_.folders;
    }
    WriteScript();
    return summary_;
}

// Fills job_.subfolders with each real folder once. The names are not erased while duplicates are
// sought, because byIdentity stores positions in the list; keep marks the losers instead.
void BatchRun::ListSubfolders() {
    const std::string& source = inputs_.txtSourceDir;
    std::vector<std::string> names = fs_.subfolders(source);
    names.erase(std::remove_if(names.begin(), names.end(), IsHiddenFolder), names.end());

    // A folder reached under two names (a link such as latest -> week05) is one folder: its
    // jobs would overwrite each other's files. The real folder is kept, else the first name.
    std::map<std::string, std::size_t> byIdentity;
    std::vector<bool> keep(names.size(), true);
    for (std::size_t i = 0; i < names.size(); ++i) {
        const std::string path = source + names[i];
        const auto [it, added] = byIdentity.emplace(fs_.folderIdentity(path), i);
        if (added) {
            continue;
        }
        std::size_t dropped = i;
        // If latest (0) is a link to week05 (1), the map first holds 0. At i = 1 the held entry is
        // a link and week05 is not, so 0 is dropped and the map moves to 1. The map changes before
        // the warning, which reads the surviving name from it.
        if (fs_.isSymbolicLink(source + names[it->second]) && !fs_.isSymbolicLink(path)) {
            dropped = it->second;
            it->second = i;
        }
        keep[dropped] = false;
        summary_.warnings.push_back("The subfolder " + Shown(source + names[dropped]) +
                                    " is the folder " + Shown(source + names[it->second]) +
                                    " under another name; it is processed once, as " +
                                    Shown(names[it->second]));
    }
    std::vector<std::string> kept;
    for (std::size_t i = 0; i < names.size(); ++i) {
        if (keep[i]) {
            kept.push_back(std::move(names[i]));
        }
    }

    if (kept.empty()) {
        // Without subfolders the source folder itself is the one folder job: an empty name joined
        // to the source path gives that path again.
        job_.subfolders.assign(1, std::string());
    } else {
        std::size_t ignored = 0;
        for (const std::string& name : fs_.files(source)) {
            ignored += IsGranuleName(name) ? 1 : 0;
        }
        if (ignored > 0) {
            summary_.warnings.push_back(
                "The source folder holds " + std::to_string(ignored) +
                (ignored == 1 ? " granule" : " granules") +
                " of its own, which are not processed while it has subfolders: " + Shown(source));
        }
        job_.subfolders = std::move(kept);
    }
    // Nothing is written before every name the script will carry is known to be safe.
    for (const std::string& folder : job_.subfolders) {
        CheckFoundName(folder, "The subfolder name", source + folder);
    }
}

// Handles the folder named in job_.folderName and needs the band and projection fields that Run
// sets beforehand. ListGranules supplies names and count, WriteParameterFiles then sets
// mosaicCount or completes folderName, and the command lines rely on these results.
void BatchRun::WriteFolderJobs() {
    ListGranules();
    job_.pixelSize = inputs_.cmbRes;
    WriteParameterFiles();

    const MrtHost host = writer_->host();
    const std::string& program = job_.mrtDir;
    const std::string resample = program + "resample";
    if (inputs_.chkMosaic == 0) {
        const std::int16_t count = job_.granuleCount;
        std::vector<std::string> parameterFiles;
        parameterFiles.reserve(static_cast<std::size_t>(count));
        for (std::int16_t i = 0; i < count; ++i) {
            parameterFiles.push_back(Concat(
                {job_.sourceDir, job_.folderName, GranuleParameterFileName(job_.granules[i])}));
            AppendLine(writer_->resample(resample, parameterFiles.back(), job_.logPath));
        }
        // A second loop puts the removals after the last resample line. They are added whatever
        // chkRemoveHDFs holds, which is read in mosaic mode only.
        for (const std::string& parameterFile : parameterFiles) {
            AppendLine(writer_->remove(parameterFile));
        }
    } else {
        const std::int16_t count = job_.mosaicCount;
        for (std::int16_t k = 1; k <= count; ++k) {
            // k counts from 1 while selectedBands starts at 0, so k = 1 reads selectedBands[0].
            // The file names carry that band, not k, as they do in WriteParameterFiles.
            job_.spectralSubset = SingleBandSubset(job_, k);
            const int band = job_.selectedBands[k - 1];
            AppendLine(writer_->mosaic(program + "mrtmosaic", job_.spectralSubset,
                                       MosaicFileName(job_.folderName, band, host)));
            AppendLine(writer_->resample(resample, MosaicParameterFileName(band), job_.logPath));
        }
        // The removals wait for the last band's commands, since the folder's one input list serves
        // the mosaics of all the bands.
        if (inputs_.chkRemoveHDFs == 1) {
            for (std::int16_t k = 1; k <= count; ++k) {
                const int band = job_.selectedBands[k - 1];
                AppendLine(writer_->remove(MosaicListName));
                AppendLine(writer_->remove(MosaicParameterFileName(band)));
                AppendLine(writer_->remove(MosaicFileName(job_.folderName, band, host)));
            }
        }
    }
}

// Collects the folder's granules and writes the mosaic input list. job_.granules and granuleFiles_
// grow together, so index i means the same granule in both, which RefuseSharedNames and
// WriteParameterFiles depend on. Both are emptied first, or the previous folder's granules would
// be carried over.
void BatchRun::ListGranules() {
    job_.sourceDir = inputs_.txtSourceDir;
    const std::string folder = job_.sourceDir + job_.folderName;
    std::vector<std::string> names = fs_.files(folder);

    job_.granuleCount = 0;
    job_.granules.clear();
    granuleFiles_.clear();

    const MrtHost host = writer_->host();
    const std::string& separator = writer_->separator();
    const bool mosaic = inputs_.chkMosaic != 0;
    std::string list;
    std::string path;
    for (std::string& name : names) {
        if (!IsGranuleName(name)) {
            continue;
        }
        // A mosaic left by an earlier run would otherwise count as an input, and in mosaic mode
        // flow into its own successor. It is left out in both modes; only the warning differs.
        if (IsOwnMosaic(name, job_.folderName, host)) {
            summary_.warnings.push_back(
                (mosaic ? "A file named like the folder's mosaic will be replaced by it: "
                        : "A file named like a mosaic of this tool is not taken for a granule: ") +
                Shown(folder + separator + name));
            continue;
        }
        // Tested before counting: granule 32767 is still accepted and the next one throws, before
        // the 16-bit counter can overflow.
        if (job_.granuleCount == MaxCount) {
            throw BatchError("The folder holds more than 32767 granules", folder);
        }
        CheckFoundName(name, "The granule file name", folder + separator + name);
        ++job_.granuleCount;
        job_.granules.push_back(GranuleBaseName(name));
        path.assign(folder).append(separator).append(name);
        list += MosaicListLine(path, name, host);
        list += writer_->lineEnd();
        granuleFiles_.push_back(std::move(name));
    }
    // These checks precede the write, so a folder refused here gets no new list.
    RefuseSharedNames(folder);
    CheckFolder(folder, granuleFiles_, separator, host, summary_.warnings);
    CheckNameLength(folder, MosaicListName);
    fs_.write(folder + separator + MosaicListName, list, WriteMode::Create);
    ++summary_.filesWritten;
    summary_.granules += static_cast<std::size_t>(job_.granuleCount);
}

// Writes one parameter file per granule, or in mosaic mode one per selected band, for a mosaic
// that the script itself will make. The pixel size must be in job_ by now, since ParameterFileText
// receives the job.
void BatchRun::WriteParameterFiles() {
    const MrtHost host = writer_->host();
    const std::string& separator = writer_->separator();
    const std::string& lineEnd = writer_->lineEnd();

    if (inputs_.chkMosaic == 0) {
        job_.spectralSubset = inputs_.txtBands;
        const std::int16_t count = job_.granuleCount;
        const std::string folder = job_.sourceDir + job_.folderName;
        // Reused from granule to granule, so that a folder's paths cost no allocation each.
        std::string stem;
        std::string inputName;
        std::string input;
        std::string output;
        std::string outputName;
        std::string parameterFile;
        for (std::int16_t i = 0; i < count; ++i) {
            // Adds the separator once: "week05" becomes "week05/" at the first granule, and later
            // turns find it there. It stays in job_.folderName, where WriteFolderJobs needs it to
            // join the parameter file paths.
            if (job_.folderName.size() < separator.size() ||
                job_.folderName.compare(job_.folderName.size() - separator.size(), separator.size(),
                                        separator) != 0) {
                job_.folderName += separator;
            }
            const std::string& granule = job_.granules[i];
            const std::string& listed = granuleFiles_[i];
            stem.assign(job_.sourceDir).append(job_.folderName).append(granule);
            // On Windows MRT finds the granule under its upper-cased base name, unless that
            // name stands for another file.
            if (host == MrtHost::Posix || HoldsInnerHdf(listed)) {
                inputName = listed;
            } else {
                inputName.assign(granule).append(".hdf");
            }
            input.assign(job_.sourceDir).append(job_.folderName).append(inputName);
            outputName.assign(OutputFileName(granule));
            // This path and outputName are built separately but must mean the same file. The .prm
            // ending below likewise has to agree with GranuleParameterFileName, from which the
            // command lines take the name.
            output.assign(stem).append("_res.tif");
            parameterFile.assign(stem).append(".prm");
            CheckNameLength(folder, GranuleParameterFileName(granule));
            // MRT writes the output only when the script runs, but a name that is too long is
            // better refused now.
            CheckNameLength(folder, outputName);
            const std::string text =
                ParameterFileText(job_, InputFileValue(input, inputName, host),
                                  OutputFileValue(output, outputName, host), lineEnd);
            fs_.write(parameterFile, text, WriteMode::Create);
            ++summary_.filesWritten;
        }
    } else {
        job_.mosaicCount = CountSelectedBands(job_);
        const std::int16_t count = job_.mosaicCount;
        const std::string folder = job_.sourceDir + job_.folderName + separator;
        for (std::int16_t k = 1; k <= count; ++k) {
            // The mosaic command has already picked the band through SingleBandSubset, so the
            // parameter file asks for the first band of the resulting mosaic.
            job_.spectralSubset = FirstBandSubset(job_);
            const int band = job_.selectedBands[k - 1];
            const std::string mosaic = MosaicStem(job_.folderName, band, host);
            const std::string mosaicFile = mosaic + ".hdf";
            const std::string outputName = OutputFileName(mosaic);
            CheckNameLength(folder, mosaicFile);
            CheckNameLength(folder, outputName);
            CheckNameLength(folder, MosaicParameterFileName(band));
            const std::string text =
                ParameterFileText(job_, InputFileValue(folder + mosaicFile, mosaicFile, host),
                                  OutputFileValue(folder + outputName, outputName, host), lineEnd);
            fs_.write(folder + MosaicParameterFileName(band), text, WriteMode::Create);
            ++summary_.filesWritten;
        }
    }
}

// Granules whose parameter files and outputs would have one name, compared as the target's
// file system compares names, would overwrite each other's files.
void BatchRun::RefuseSharedNames(const std::string& folder) const {
    const MrtHost host = writer_->host();
    std::map<std::string, std::vector<std::size_t>> byName;
    for (std::size_t i = 0; i < job_.granules.size(); ++i) {
        byName[ComparableName(job_.granules[i], host)].push_back(i);
    }
    std::string clashes;
    for (const auto& [name, granules] : byName) {
        if (granules.size() < 2) {
            continue;
        }
        clashes += clashes.empty() ? "" : "; ";
        for (std::size_t k = 0; k < granules.size(); ++k) {
            clashes += (k == 0 ? "" : ", ") + Shown(granuleFiles_[granules[k]]);
        }
        clashes += " all become " + Shown(job_.granules[granules.front()] + ".prm");
    }
    if (!clashes.empty()) {
        throw BatchError("Granules of the folder would share their parameter files and outputs (" +
                             clashes + "); rename all but one of each",
                         folder);
    }
}

// The file system measures the lengths, since characters and bytes can differ. The limits
// themselves are allowed: with a limit of 255, a name of 255 passes and one of 256 throws. The
// folder may come with or without its closing separator, as callers pass both forms.
void BatchRun::CheckNameLength(const std::string& folder, const std::string& name) const {
    const PathLimits limits = fs_.pathLimits();
    const std::size_t nameSize = fs_.measureName(name);
    if (nameSize > limits.maxNameBytes) {
        throw BatchError("The name " + Shown(name) + " is longer than the file system allows (" +
                             std::to_string(nameSize) + ", at most " +
                             std::to_string(limits.maxNameBytes) + ")",
                         folder);
    }
    const std::string path =
        EndsWithSeparator(folder) ? folder + name : folder + writer_->separator() + name;
    const std::size_t pathSize = fs_.measurePath(path);
    if (pathSize > limits.maxPathBytes) {
        throw BatchError("The path is longer than the file system allows (" +
                             std::to_string(pathSize) + ", at most " +
                             std::to_string(limits.maxPathBytes) + ")",
                         path);
    }
}

// The script is built under a temporary name and renamed into place, so that a run that fails
// never leaves a script that looks complete, nor destroys the one of an earlier run.
void BatchRun::WriteScript() {
    const std::string& source = inputs_.txtSourceDir;
    const std::string name = writer_->scriptName(inputs_.chkMosaic != 0);
    const std::string temporary = job_.batchPath + ".partial";
    // The temporary name is longer by the 8 characters of ".partial", so if it fits, the final
    // name does too.
    CheckNameLength(source, name + ".partial");

    // In a Windows batch file "!" is special while delayed expansion is on, so the header is told
    // whether one occurs. The MRT folder is searched as well because the header receives it
    // directly.
    const bool namesHoldBang =
        script_.find('!') != std::string::npos || job_.mrtDir.find('!') != std::string::npos;
    const std::string text = writer_->header(job_.mrtDir, namesHoldBang) + script_;
    try {
        fs_.write(temporary, text, WriteMode::Create);
        if (inputs_.scriptType == ScriptType::PosixShell) {
            // Done before the rename, so the script does not appear under its final name without
            // permission to run.
            fs_.makeExecutable(temporary);
        }
        fs_.rename(temporary, job_.batchPath);
    } catch (const BatchError&) {
        fs_.remove(temporary);
        throw;
    }
    ++summary_.filesWritten;
}

void BatchRun::CheckTypedPath(const std::string& text, const std::string& what) const {
    const std::size_t bad = FindUnsafeCharacter(text);
    if (bad != std::string::npos) {
        throw BatchError(what + " holds a character that a script cannot carry", text);
    }
    if (!fs_.canEncode(text)) {
        throw BatchError(what + " holds a character the system's code page cannot write", text);
    }
}

// Meant for names read from the disk. The message shows shownAs, the full path, so that the user
// can find the file or folder.
void BatchRun::CheckFoundName(const std::string& name, const std::string& what,
                              const std::string& shownAs) const {
    CheckScriptName(name, what, shownAs);
    if (!fs_.canEncode(name)) {
        throw BatchError(what + " holds a character the system's code page cannot write", shownAs);
    }
}

void BatchRun::AppendLine(const std::string& text) {
    script_ += text;
    script_ += writer_->lineEnd();
}

// The BatchRun object ends here, but job belongs to the caller and keeps the values of the last
// folder handled.
RunSummary CreateBatch(const BatchInputs& inputs, BatchJob& job, FileSystem& fs) {
    return BatchRun(inputs, job, fs).Run();
}

} // namespace quarvel
