#include "app/CommandLine.h"

#include "cluster/RunStatus.h"
#include "cluster/SlurmWriter.h"
#include "core/plan/Stacks.h"

#include "app/GranuleProduct.h"
#include "app/RunFromCommandLine.h"
#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/GranuleError.h"
#include "core/MrtLocation.h"
#include "core/ProductTypes.h"
#include "core/disk/DiskFileSystem.h"
#include "core/plan/CreateBatch.h"
#include "core/plan/FirstGranule.h"
#include "core/target/Target.h"
#include "core/text/FolderText.h"
#include "core/text/LayerPatterns.h"
#include "workflow/Workflow.h"

#include <cstdlib>
#include <string>

namespace quarvel {

namespace {

// The first granule of the source folder, or why there is none to read.
struct FirstGranuleRead {
    std::optional<GranuleInfo> info;
    std::string problem;
};

FirstGranuleRead ReadFirstGranule(const std::string& sourceFolder, FileSystem& fs,
                                  const GranuleReader& reader) {
    FirstGranuleRead result;
    try {
        const std::optional<std::string> path = FirstGranulePath(sourceFolder, fs);
        if (!path) {
            result.problem = "the source folder holds no granule: \"" + sourceFolder + "\"";
            return result;
        }
        result.info = reader.read(*path);
    } catch (const BatchError& e) {
        result.problem = e.what();
    } catch (const GranuleError& e) {
        result.problem = e.what();
    }
    return result;
}

void PrintLayers(const GranuleInfo& info, std::ostream& out) {
    for (std::size_t i = 0; i < info.layers.size(); ++i) {
        const Layer& layer = info.layers[i];
        out << i + 1 << '\t' << layer.name << '\t' << layer.grid << '\t' << layer.dataType << '\t'
            << LayerSize(layer) << '\n';
    }
}

int ReportStatus(const RunSettings& settings, FileSystem& fs, const RunReader& reader,
                 std::ostream& out, std::ostream& err) {
    try {
        const Plan plan = PlanRun(settings, fs, reader);
        out << StatusReport(plan, StatusOf(plan, fs));
    } catch (const BatchError& e) {
        err << "quarvel-batch: " << e.what() << "\n";
        return ExitFailed;
    }
    return ExitDone;
}

// What reading the command line came to: the options and the settings to start from, or the
// exit code when there is nothing more to do (--help, --version, a usage error).
struct CommandLineRead {
    CommandLineOptions options;
    RunSettings start = InitialRunSettings();
    std::vector<std::string> storeWarnings;
    std::optional<int> exitCode;
};

RunSettings StartingSettings(const CommandLineOptions& options,
                             const StoredChoicesLoader& loadStored,
                             std::vector<std::string>& storeWarnings) {
    if (!options.given("--from-settings")) {
        RunSettings start = InitialRunSettings();
        start.scriptType = NativeScriptType;
        return start;
    }
    if (!loadStored) {
        throw UsageError("this build has no stored settings");
    }
    try {
        return loadStored(options.text("--settings-file"), storeWarnings);
    } catch (const std::runtime_error& e) {
        throw UsageError(e.what());
    }
}

CommandLineRead ReadCommandLine(const std::vector<std::string>& args, std::ostream& out,
                                std::ostream& err, const StoredChoicesLoader& loadStored,
                                const GranuleReader* reader) {
    CommandLineRead read;
    try {
        read.options = ParseCommandLine(args);
        if (read.options.given("--help")) {
            out << UsageText();
            read.exitCode = ExitDone;
            return read;
        }
        if (read.options.given("--version")) {
            out << "quarvel-batch " << QUARVEL_VERSION << "\n";
            read.exitCode = ExitDone;
            return read;
        }
        CheckOptionsGoTogether(read.options);
        read.start = StartingSettings(read.options, loadStored, read.storeWarnings);
        CheckRequiredOptions(read.options);
        for (const char* readsGranules : {"--list-layers", "--layers"}) {
            if (reader == nullptr && read.options.given(readsGranules)) {
                throw UsageError(std::string(readsGranules) +
                                 " needs to read granules, which this build cannot (it has no "
                                 "GDAL)");
            }
        }
        CheckExclusions(read.options);
    } catch (const UsageError& e) {
        err << "quarvel-batch: " << e.what() << "\n\n" << UsageText();
        read.exitCode = ExitUsage;
    }
    return read;
}

// The folders as the run uses them: absolute, and MRT's found when --mrt is not given.
void ResolveFolders(RunSettings& settings) {
    settings.sourceFolder = AbsoluteFolderText(settings.sourceFolder);
    // --mrt may name resample itself; without it, MRT's own variables say where MRT is.
    const MrtFolders mrt = ResolveMrtFolders(
        settings.mrtFolder, MrtFromEnvironment(std::getenv, NativeTarget().separator));
    settings.mrtFolder = AbsoluteFolderText(mrt.programs);
    settings.mrtDataFolder = AbsoluteFolderText(mrt.data);
    settings.gdalFolder = AbsoluteFolderText(settings.gdalFolder);
    settings.outputs.folder = AbsoluteFolderText(settings.outputs.folder);
}

// What the first granule gives: the layers to print (--list-layers), the band count and the
// pattern of --layers. Returns the exit code when the program ends here.
std::optional<int> ApplyFirstGranule(const CommandLineOptions& options, RunSettings& settings,
                                     FileSystem& fs, const GranuleReader& reader, std::ostream& out,
                                     std::ostream& err) {
    const bool listLayers = options.given("--list-layers");
    const std::optional<std::string> layers = options.text("--layers");
    const FirstGranuleRead first = ReadFirstGranule(settings.sourceFolder, fs, reader);
    if (!first.info && (listLayers || layers)) {
        err << "quarvel-batch: " << first.problem << "\n";
        return ExitUsage;
    }
    if (listLayers) {
        PrintLayers(*first.info, out);
        return ExitDone;
    }
    if (first.info) {
        // The file knows its layers better than the product table does.
        settings.productBandCount = first.info->layers.size();
    }
    if (layers) {
        try {
            settings.bandPattern =
                PatternOfLayerNames(first.info->layers, SplitLayerNames(*layers));
        } catch (const UnknownLayerError& e) {
            err << "quarvel-batch: --layers: " << e.what() << "\n\n" << UsageText();
            return ExitUsage;
        }
    }
    return std::nullopt;
}

std::string Counted(std::size_t count, const char* one, const char* many) {
    return std::to_string(count) + (count == 1 ? one : many);
}

// Writes the run and prints the summary and the warnings: ExitDone, ExitWarnings (--strict)
// or ExitFailed. With `forRunning` the written run keeps the folder held for its jobs, and the
// summary leaves out "Done!", which is told once the jobs have all done their work.
int WriteAndReport(const RunSettings& settings, FileSystem& fs, const RunReader& reader,
                   const GdalAccess& gdal, bool forRunning, std::vector<std::string> storeWarnings,
                   bool strict, WrittenRun& written, std::ostream& out, std::ostream& err) {
    try {
        written = WriteRun(settings, fs, reader, gdal, forRunning, std::move(storeWarnings));
        const RunSummary& summary = written.summary;
        out << (forRunning ? "" : "Done!\n") << Counted(summary.folders, " folder, ", " folders, ")
            << Counted(summary.granules, " granule", " granules")
            << (summary.leftOut > 0
                    ? " (" + std::to_string(summary.leftOut) + " left out by the filters)"
                    : std::string())
            << ", " << Counted(summary.filesWritten, " file", " files") << " written; script "
            << summary.batchPath << "\n";
        for (const std::string& warning : summary.warnings) {
            err << "warning: " << warning << "\n";
        }
        return strict && !summary.warnings.empty() ? ExitWarnings : ExitDone;
    } catch (const BatchError& e) {
        err << "quarvel-batch: " << e.what() << "\n";
        return ExitFailed;
    }
}

// After a run whose jobs all succeeded, the stacks of dates of its outputs.
int WriteStacks(const Plan& plan, const GdalAccess& gdal, std::ostream& out, std::ostream& err) {
    if (!gdal.writeStack) {
        err << "quarvel-batch: this build has no GDAL to write the stacks of dates with\n";
        return ExitFailed;
    }
    int status = ExitDone;
    for (const Stack& stack : StacksOf(plan)) {
        try {
            gdal.writeStack(stack);
            out << "stack " << stack.path << ": " << stack.bands.size()
                << (stack.bands.size() == 1 ? " date\n" : " dates\n");
        } catch (const std::runtime_error& e) {
            err << "quarvel-batch: " << e.what() << "\n";
            status = ExitFailed;
        }
    }
    return status;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const StoredChoicesLoader& loadStored, const GdalAccess& gdal) {
    const GranuleReader* reader = gdal.reader;
    const CommandLineRead read = ReadCommandLine(args, out, err, loadStored, reader);
    if (read.exitCode) {
        return *read.exitCode;
    }
    const CommandLineOptions& options = read.options;
    RunSettings settings = ApplyOptions(options, read.start);
    if (settings.quality.program.empty()) {
        settings.quality.program = gdal.qualityProgram;
    }
    if (settings.sourceFolder.empty()) {
        err << "quarvel-batch: no source folder given; pass --source or store one in the "
               "window\n\n"
            << UsageText();
        return ExitUsage;
    }
    ResolveFolders(settings);
    // The jobs name the quarvel-warp beside this program, for --status as for the run: a job's
    // record holds its steps.
    if (!gdal.warpProgram.empty()) {
        settings.warpProgram = gdal.warpProgram;
    }
    DiskFileSystem disk;
    if (const std::optional<std::string> product = options.text("--product");
        product && FindProductType(*product) == nullptr) {
        const std::string problem =
            ApplyGranuleProduct(*product, options.given("--bands") || options.given("--layers"),
                                settings, disk, reader);
        if (!problem.empty()) {
            err << "quarvel-batch: " << problem << "\n\n" << UsageText();
            return ExitUsage;
        }
    }
    if (reader != nullptr && (options.given("--list-layers") || options.given("--layers") ||
                              !options.given("--product"))) {
        if (const std::optional<int> done =
                ApplyFirstGranule(options, settings, disk, *reader, out, err)) {
            return *done;
        }
    }
    // The library's reader where the build has one; the GDAL engine can do with gdalinfo.
    const RunReader runReader(settings, gdal);
    if (options.given("--status")) {
        return ReportStatus(settings, disk, runReader, out, err);
    }
    // With --run the folder stays held from the first file written to the last job's end.
    const bool forRunning = options.given("--run");
    WrittenRun written;
    const int status =
        WriteAndReport(settings, disk, runReader, gdal, forRunning, read.storeWarnings,
                       options.given("--strict"), written, out, err);
    if (status != ExitDone || !forRunning) {
        return status;
    }
    int ran = RunPlannedJobs(written, settings, options, disk, out, err);
    if (ran == ExitDone && settings.outputs.stack) {
        ran = WriteStacks(written.plan, gdal, out, err);
    }
    // The last line of a run that did all its work; a failed one ends with what failed.
    if (ran == ExitDone) {
        out << "Done!\n";
    }
    return ran;
}

} // namespace quarvel
