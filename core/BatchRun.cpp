#include "BatchRun.h"

#include "BandSelection.h"
#include "BatchError.h"
#include "ParameterFile.h"
#include "Projection.h"
#include "Text.h"

#include <algorithm>
#include <limits>
#include <string_view>

namespace quarvel {

namespace {

constexpr std::int16_t MaxCount = std::numeric_limits<std::int16_t>::max();

bool EqualsIgnoringCase(const std::string& a, std::size_t from, const std::string& b) {
    if (a.size() - from != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < b.size(); ++i) {
        if (AsciiUpper(a[from + i]) != AsciiUpper(b[i])) {
            return false;
        }
    }
    return true;
}

// The base name of a granule: upper-cased, every ".HDF" removed wherever it stands.
std::string GranuleBaseName(const std::string& fileName) {
    return ReplaceAll(UpperCase(fileName), ".HDF", "");
}

// MRT's parameter reader stops at these wherever they stand, quoted or not.
bool MrtCannotRead(const std::string& path) {
    static constexpr CharacterSet stops("#=");
    return stops.foundIn(path) || path.find("$(") != std::string::npos;
}

std::string BandRange(std::size_t first, std::size_t last) {
    return first == last ? "band " + std::to_string(first)
                         : "bands " + std::to_string(first) + " to " + std::to_string(last);
}

bool EndsWithHdf(const std::string& fileName) {
    return fileName.size() >= 3 && EqualsIgnoringCase(fileName, fileName.size() - 3, "hdf");
}

} // namespace

BatchRun::BatchRun(const BatchInputs& inputs, BatchJob& job, FileSystem& fs)
    : inputs_(inputs), job_(job), fs_(fs), writer_(MakeScriptWriter(inputs.scriptType)) {}

RunSummary BatchRun::Run() {
    summary_ = RunSummary{};

    job_.mrtDir = inputs_.txtMRTDir;
    std::string pattern = inputs_.txtBands;
    ParseBandPattern(job_, pattern);
    ProjectionStep(inputs_, job_);
    CornerStep(inputs_, job_);

    std::vector<std::string> names = fs_.subfolders(inputs_.txtSourceDir);
    if (names.empty()) {
        job_.subfolders.assign(1, std::string());
    } else {
        job_.subfolders = std::move(names);
    }

    // Nothing is written before every name the script will carry is known to be safe.
    CheckTypedPath(inputs_.txtSourceDir, "The source folder");
    CheckTypedPath(inputs_.txtMRTDir, "The MRT folder");
    for (const std::string& folder : job_.subfolders) {
        CheckFoundName(folder, "The subfolder name");
    }

    CheckBeforeWriting();

    job_.batchPath = inputs_.txtSourceDir + writer_->scriptName(inputs_.chkMosaic != 0);
    job_.logPath = inputs_.txtSourceDir + "resample.log";
    summary_.batchPath = job_.batchPath;

    fs_.write(job_.batchPath, writer_->header(inputs_.txtMRTDir), WriteMode::Create);
    ++summary_.filesWritten;
    if (inputs_.scriptType == ScriptType::PosixShell) {
        fs_.makeExecutable(job_.batchPath);
    }

    for (std::size_t i = 0; i < job_.subfolders.size(); ++i) {
        job_.folderName = job_.subfolders[i];
        AppendToScript(JoinLine(i == 0 ? writer_->enterFirstFolder(job_.folderName)
                                       : writer_->enterNextFolder(job_.folderName)));
        WriteFolderJobs();
        ++summary_.folders;
    }
    return summary_;
}

void BatchRun::WriteFolderJobs() {
    ListGranules();
    job_.pixelSize = inputs_.cmbRes;
    WriteParameterFiles();

    std::string block;
    const std::string& program = job_.mrtDir;
    const std::string resample = program + "resample";
    if (inputs_.chkMosaic == 0) {
        const std::int16_t count = job_.granuleCount;
        std::vector<std::string> parameterFiles;
        parameterFiles.reserve(static_cast<std::size_t>(count));
        for (std::int16_t i = 0; i < count; ++i) {
            parameterFiles.push_back(
                Concat({job_.sourceDir, job_.folderName, job_.granules[i], ".prm"}));
            AppendLine(block, writer_->resample(resample, parameterFiles.back(), job_.logPath));
        }
        for (const std::string& parameterFile : parameterFiles) {
            AppendLine(block, writer_->remove(parameterFile));
        }
    } else {
        const std::int16_t count = job_.mosaicCount;
        for (std::int16_t k = 1; k <= count; ++k) {
            job_.spectralSubset = SingleBandSubset(job_, k);
            const std::string band = std::to_string(job_.selectedBands[k - 1]);
            AppendLine(block, writer_->mosaic(program + "mrtmosaic", job_.spectralSubset,
                                              job_.folderName + "_mos_b" + band + ".hdf"));
            AppendLine(block,
                       writer_->resample(resample, "mosaic_b" + band + ".prm", job_.logPath));
        }
        if (inputs_.chkRemoveHDFs == 1) {
            for (std::int16_t k = 1; k <= count; ++k) {
                const std::string band = std::to_string(job_.selectedBands[k - 1]);
                AppendLine(block, writer_->remove("files.prm"));
                AppendLine(block, writer_->remove("mosaic_b" + band + ".prm"));
                AppendLine(block, writer_->remove(job_.folderName + "_mos_b" + band + ".hdf"));
            }
        }
    }
    AppendToScript(block);
}

void BatchRun::ListGranules() {
    job_.sourceDir = inputs_.txtSourceDir;
    const std::string folder = job_.sourceDir + job_.folderName;
    std::vector<std::string> names = fs_.files(folder);

    job_.granuleCount = 0;
    job_.granules.clear();
    granuleFiles_.clear();

    const std::string& separator = writer_->separator();
    std::string list;
    std::string path;
    for (std::string& name : names) {
        if (!EndsWithHdf(name) || IsOwnMosaic(name)) {
            continue;
        }
        if (job_.granuleCount == MaxCount) {
            throw BatchError("The folder holds more than 32767 granules", folder);
        }
        CheckFoundName(name, "The granule file name");
        ++job_.granuleCount;
        job_.granules.push_back(GranuleBaseName(name));
        path.assign(folder).append(separator).append(name);
        AppendLine(list, MosaicListLine(path));
        granuleFiles_.push_back(std::move(name));
    }
    CheckFolderBeforeWriting(folder);
    fs_.write(folder + separator + "files.prm", list, WriteMode::Create);
    ++summary_.filesWritten;
    summary_.granules += static_cast<std::size_t>(job_.granuleCount);
}

void BatchRun::WriteParameterFiles() {
    const std::string& separator = writer_->separator();
    const std::string& lineEnd = writer_->lineEnd();

    if (inputs_.chkMosaic == 0) {
        job_.spectralSubset = inputs_.txtBands;
        const std::int16_t count = job_.granuleCount;
        // Reused from granule to granule, so that a folder's paths cost no allocation each.
        std::string stem;
        std::string input;
        std::string output;
        std::string outputName;
        std::string parameterFile;
        for (std::int16_t i = 0; i < count; ++i) {
            if (job_.folderName.size() < separator.size() ||
                job_.folderName.compare(job_.folderName.size() - separator.size(), separator.size(),
                                        separator) != 0) {
                job_.folderName += separator;
            }
            const std::string& granule = job_.granules[i];
            stem.assign(job_.sourceDir).append(job_.folderName).append(granule);
            if (writer_->caseSensitiveFiles()) {
                input.assign(job_.sourceDir).append(job_.folderName).append(granuleFiles_[i]);
            } else {
                input.assign(stem).append(".hdf");
            }
            output.assign(stem).append("_res.tif");
            outputName.assign(granule).append("_res.tif");
            parameterFile.assign(stem).append(".prm");
            const std::string text = ParameterFileText(
                job_, InputFileValue(input), OutputFileValue(output, outputName), lineEnd);
            fs_.write(parameterFile, text, WriteMode::Create);
            ++summary_.filesWritten;
        }
    } else {
        job_.mosaicCount = CountSelectedBands(job_);
        const std::int16_t count = job_.mosaicCount;
        const std::string folder = job_.sourceDir + job_.folderName + separator;
        for (std::int16_t k = 1; k <= count; ++k) {
            job_.spectralSubset = FirstBandSubset(job_);
            const std::string band = std::to_string(job_.selectedBands[k - 1]);
            const std::string mosaic = job_.folderName + "_mos_b" + band;
            const std::string text = ParameterFileText(
                job_, InputFileValue(folder + mosaic + ".hdf"),
                OutputFileValue(folder + mosaic + "_res.tif", mosaic + "_res.tif"), lineEnd);
            fs_.write(folder + "mosaic_b" + band + ".prm", text, WriteMode::Create);
            ++summary_.filesWritten;
        }
    }
}

void BatchRun::CheckBeforeWriting() {
    std::vector<std::string>& warnings = summary_.warnings;

    std::string pattern = inputs_.txtBands;
    pattern.erase(std::remove(pattern.begin(), pattern.end(), ' '), pattern.end());
    const auto bandCount =
        static_cast<std::size_t>(std::max<std::int16_t>(job_.productBandCount, 0));
    if (bandCount > 0 && pattern.size() != bandCount) {
        const std::string start = "The band pattern \"" + inputs_.txtBands + "\" gives " +
                                  std::to_string(pattern.size()) + " bands but the product has " +
                                  std::to_string(bandCount) + ": ";
        warnings.push_back(pattern.size() > bandCount
                               ? start + BandRange(bandCount + 1, pattern.size()) +
                                     " will be ignored"
                               : start + BandRange(pattern.size() + 1, bandCount) +
                                     " will be taken as 0 (not selected)");
    }

    const bool mosaic = inputs_.chkMosaic != 0;
    for (const char* program : {"resample", "mrtmosaic"}) {
        if (!mosaic && std::string(program) == "mrtmosaic") {
            continue;
        }
        const std::string path = job_.mrtDir + program;
        if (!fs_.fileExists(path) && !fs_.fileExists(path + ".exe")) {
            warnings.push_back("The MRT folder holds no " + std::string(program) + " program: \"" +
                               job_.mrtDir + "\"");
        }
    }
    const std::string dataDir = DataFolderOf(job_.mrtDir);
    std::string missing;
    for (const char* table : {"datum.txt", "spheroid.txt"}) {
        if (!fs_.fileExists(dataDir + table)) {
            missing += std::string(missing.empty() ? "" : " and ") + table;
        }
    }
    if (!missing.empty()) {
        warnings.push_back("The MRT data folder lacks " + missing + ": \"" + dataDir + "\"");
    }
}

void BatchRun::CheckFolderBeforeWriting(const std::string& folder) {
    std::vector<std::string>& warnings = summary_.warnings;
    if (granuleFiles_.empty()) {
        warnings.push_back("The folder holds no granules: \"" + folder + "\"");
    }
    if (MrtCannotRead(folder)) {
        warnings.push_back("MRT cannot read a path holding #, = or $(: \"" + folder + "\"");
        return;
    }
    for (const std::string& name : granuleFiles_) {
        if (MrtCannotRead(name)) {
            warnings.push_back("MRT cannot read a path holding #, = or $(: \"" + folder +
                               writer_->separator() + name + "\"");
        }
    }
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

void BatchRun::CheckFoundName(const std::string& name, const std::string& what) const {
    CheckScriptName(name, what);
    if (!fs_.canEncode(name)) {
        throw BatchError(what + " holds a character the system's code page cannot write", name);
    }
}

// A mosaic this tool made in the folder on an earlier run: folder name, "_mos_b", a band
// number and ".hdf", in any letter case. It is an output, not a granule.
bool BatchRun::IsOwnMosaic(const std::string& fileName) const {
    // Compared in place, letter by letter, rather than through upper-cased copies, which cost
    // three allocations for every file of every folder.
    const std::string& folder = job_.folderName;
    constexpr std::string_view tag = "_mos_b";
    constexpr std::string_view extension = ".HDF";
    const std::size_t prefixSize = folder.size() + tag.size();
    if (fileName.size() <= prefixSize + extension.size()) {
        return false;
    }
    for (std::size_t i = 0; i < prefixSize; ++i) {
        const char expected = i < folder.size() ? folder[i] : tag[i - folder.size()];
        if (AsciiUpper(fileName[i]) != AsciiUpper(expected)) {
            return false;
        }
    }
    const std::size_t digitsEnd = fileName.size() - extension.size();
    for (std::size_t i = 0; i < extension.size(); ++i) {
        if (AsciiUpper(fileName[digitsEnd + i]) != extension[i]) {
            return false;
        }
    }
    for (std::size_t i = prefixSize; i < digitsEnd; ++i) {
        if (fileName[i] < '0' || fileName[i] > '9') {
            return false;
        }
    }
    return true;
}

void BatchRun::AppendToScript(const std::string& lines) {
    fs_.write(job_.batchPath, lines, WriteMode::Append);
}

std::string BatchRun::JoinLine(const std::string& text) const {
    return text + writer_->lineEnd();
}

void BatchRun::AppendLine(std::string& lines, const std::string& text) const {
    lines += text;
    lines += writer_->lineEnd();
}

RunSummary CreateBatch(const BatchInputs& inputs, BatchJob& job, FileSystem& fs) {
    return BatchRun(inputs, job, fs).Run();
}

} // namespace quarvel
