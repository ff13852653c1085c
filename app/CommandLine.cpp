#include "app/CommandLine.h"

#include "app/GdalinfoGranuleReader.h"
#include "cluster/RunStatus.h"
#include "cluster/SlurmWriter.h"

#include "app/RunFromCommandLine.h"
#include "core/BatchError.h"
#include "core/CreateBatch.h"
#include "core/Defaults.h"
#include "core/DiskFileSystem.h"
#include "core/FirstGranule.h"
#include "core/FolderText.h"
#include "core/GranuleError.h"
#include "core/LayerPatterns.h"
#include "core/MrtLocation.h"
#include "core/ProductTypes.h"
#include "core/engine/Engines.h"

#include <cstdlib>
#include <map>

namespace quarvel {

namespace {

using TextOption = std::optional<std::string> CommandLineOptions::*;

const std::map<std::string, TextOption>& TextOptions() {
    static const std::map<std::string, TextOption> options = {
        {"--source", &CommandLineOptions::source},
        {"--mrt", &CommandLineOptions::mrt},
        {"--product", &CommandLineOptions::product},
        {"--bands", &CommandLineOptions::bands},
        {"--pixel-size", &CommandLineOptions::pixelSize},
        {"--central-meridian", &CommandLineOptions::centralMeridian},
        {"--standard-parallel-1", &CommandLineOptions::standardParallel1},
        {"--standard-parallel-2", &CommandLineOptions::standardParallel2},
        {"--false-easting", &CommandLineOptions::falseEasting},
        {"--north", &CommandLineOptions::north},
        {"--west", &CommandLineOptions::west},
        {"--south", &CommandLineOptions::south},
        {"--east", &CommandLineOptions::east},
        {"--settings-file", &CommandLineOptions::settingsFile},
        {"--layers", &CommandLineOptions::layers},
        {"--slurm-partition", &CommandLineOptions::slurmPartition},
        {"--slurm-time", &CommandLineOptions::slurmTime},
        {"--slurm-mem", &CommandLineOptions::slurmMemory},
        {"--slurm-max-running", &CommandLineOptions::slurmMaxRunning},
        {"--gdal", &CommandLineOptions::gdal},
    };
    return options;
}

using FlagOption = bool CommandLineOptions::*;

const std::map<std::string, FlagOption>& FlagOptions() {
    static const std::map<std::string, FlagOption> options = {
        {"--mosaic", &CommandLineOptions::mosaic},
        {"--keep-intermediate", &CommandLineOptions::keepIntermediate},
        {"--from-settings", &CommandLineOptions::fromSettings},
        {"--strict", &CommandLineOptions::strict},
        {"--list-layers", &CommandLineOptions::listLayers},
        {"--overwrite", &CommandLineOptions::overwrite},
        {"--status", &CommandLineOptions::status},
        {"--help", &CommandLineOptions::help},
        {"-h", &CommandLineOptions::help},
        {"--version", &CommandLineOptions::version},
        {"--run", &CommandLineOptions::run},
        {"--quiet", &CommandLineOptions::quiet},
    };
    return options;
}

Projection ParseProjection(const std::string& text) {
    if (text == "geographic") {
        return Projection::Geographic;
    }
    if (text == "albers") {
        return Projection::Albers;
    }
    if (text == "sinusoidal") {
        return Projection::Sinusoidal;
    }
    throw UsageError("--projection takes geographic, albers or sinusoidal, not \"" + text + "\"");
}

ScriptType ParseScript(const std::string& text) {
    if (text == "batch") {
        return ScriptType::WindowsBatch;
    }
    if (text == "sh") {
        return ScriptType::PosixShell;
    }
    if (text == "slurm") {
        return ScriptType::Slurm;
    }
    throw UsageError("--script takes batch, sh or slurm, not \"" + text + "\"");
}

const Engine* ParseEngine(const std::string& text) {
    if (const Engine* engine = FindEngine(text)) {
        return engine;
    }
    throw UsageError("--engine takes mrt or gdal, not \"" + text + "\"");
}

void Assign(const std::optional<std::string>& value, std::string& target) {
    if (value) {
        target = *value;
    }
}

} // namespace

CommandLineOptions ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        const std::size_t equals = name.find('=');
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.erase(equals);
        }
        const auto takeValue = [&]() -> std::string {
            if (inlineValue) {
                return *inlineValue;
            }
            if (i + 1 >= args.size()) {
                throw UsageError(name + " needs a value");
            }
            return args[++i];
        };

        if (const auto flag = FlagOptions().find(name); flag != FlagOptions().end()) {
            if (inlineValue) {
                throw UsageError(name + " takes no value");
            }
            options.*(flag->second) = true;
        } else if (const auto text = TextOptions().find(name); text != TextOptions().end()) {
            options.*(text->second) = takeValue();
            if (name.rfind("--slurm-", 0) == 0) {
                const std::string problem = ClusterOptionProblem(name, *(options.*(text->second)));
                if (!problem.empty()) {
                    throw UsageError(problem);
                }
            }
        } else if (name == "--projection") {
            options.projection = ParseProjection(takeValue());
        } else if (name == "--script") {
            options.script = ParseScript(takeValue());
        } else if (name == "--engine") {
            options.engine = ParseEngine(takeValue());
        } else if (name == "--jobs") {
            options.jobs = ParseJobCount(takeValue());
        } else if (name == "--job-timeout") {
            options.jobTimeout = ParseJobTimeout(takeValue());
        } else {
            throw UsageError("unknown argument \"" + args[i] + "\"");
        }
    }
    if (options.product && FindProductType(*options.product) == nullptr) {
        std::string known;
        for (const char* entry : ProductListEntries) {
            known += std::string(known.empty() ? "" : ", ") + entry;
        }
        throw UsageError("unknown product \"" + *options.product + "\" (known: " + known + ")");
    }
    return options;
}

RunSettings ApplyOptions(const CommandLineOptions& options, RunSettings start) {
    RunSettings& run = start;
    Assign(options.source, run.sourceFolder);
    Assign(options.mrt, run.mrtFolder);
    if (options.product) {
        ApplyProductType(*options.product, run.bandPattern, run.productBandCount);
    }
    Assign(options.bands, run.bandPattern);
    if (options.projection) {
        run.projection = *options.projection;
    }
    run.pixelSize = options.pixelSize ? *options.pixelSize : DefaultPixelSize(run.projection);
    Assign(options.centralMeridian, run.albers.centralMeridian);
    Assign(options.standardParallel1, run.albers.standardParallel1);
    Assign(options.standardParallel2, run.albers.standardParallel2);
    Assign(options.falseEasting, run.albers.falseEasting);
    Assign(options.north, run.areaOfInterest.north);
    Assign(options.west, run.areaOfInterest.west);
    Assign(options.south, run.areaOfInterest.south);
    Assign(options.east, run.areaOfInterest.east);
    if (options.mosaic) {
        run.mosaic = true;
    }
    if (options.keepIntermediate) {
        run.removeIntermediates = false;
    }
    if (options.script) {
        run.scriptType = *options.script;
    }
    Assign(options.slurmPartition, run.cluster.partition);
    Assign(options.slurmTime, run.cluster.time);
    Assign(options.slurmMemory, run.cluster.memory);
    Assign(options.slurmMaxRunning, run.cluster.maxRunning);
    if (options.overwrite) {
        run.overwrite = true;
    }
    if (options.engine != nullptr) {
        run.engine = options.engine;
    }
    Assign(options.gdal, run.gdalFolder);
    return start;
}

namespace {

// "A, B or C", wrapped after `width` characters with continuation lines indented by `indent`.
std::string Listed(const std::vector<std::string>& items, std::size_t indent, std::size_t width) {
    std::string text;
    std::size_t column = 0;
    for (std::size_t i = 0; i < items.size(); ++i) {
        const std::string piece = items[i] + (i + 2 < items.size()    ? ","
                                              : i + 2 == items.size() ? " or"
                                                                      : "");
        if (column > 0 && column + 1 + piece.size() > width) {
            text += "\n" + std::string(indent, ' ');
            column = 0;
        } else if (column > 0) {
            text += ' ';
            ++column;
        }
        text += piece;
        column += piece.size();
    }
    return text;
}

} // namespace

std::string UsageText() {
    const std::vector<std::string> products(ProductListEntries.begin(), ProductListEntries.end());
    const AlbersParameters albers = InitialAlbersParameters();
    const AreaOfInterest area = InitialAreaOfInterest();
    return "Usage: quarvel-batch --source FOLDER [options]\n"
           "\n"
           "Writes the MRT batch script into FOLDER and, in each of its subfolders, the\n"
           "resampling parameter files and the mosaic input list files.prm.\n"
           "\n"
           "  --source TEXT             the source folder\n"
           "  --mrt TEXT                the folder of MRT's programs\n"
           "  --product NAME            " +
           Listed(products, 28, 50) +
           ":\n"
           "                            its band count and default pattern\n"
           "  --bands TEXT              the band pattern, such as \"1 0 1\"\n"
           "  --layers NAME,NAME        the band pattern selecting these layers of the\n"
           "                            first granule (with GDAL)\n"
           "  --list-layers             print the layers of the first granule and exit:\n"
           "                            index, name, grid, type, size, tab-separated\n"
           "  --projection NAME         geographic, albers (default) or sinusoidal\n"
           "  --pixel-size TEXT         default " +
           DefaultPixelSize(Projection::Albers) + ", or " +
           DefaultPixelSize(Projection::Geographic) +
           " for geographic\n"
           "  --central-meridian TEXT   Albers parameters (defaults " +
           albers.centralMeridian + ", " + albers.standardParallel1 + ", " +
           albers.standardParallel2 + ", " + albers.falseEasting +
           ")\n"
           "  --standard-parallel-1 TEXT\n"
           "  --standard-parallel-2 TEXT\n"
           "  --false-easting TEXT\n"
           "  --north TEXT  --west TEXT  --south TEXT  --east TEXT\n"
           "                            the area of interest in degrees (default " +
           area.north +
           ": none)\n"
           "  --mosaic                  mosaic each folder band by band, then reproject\n"
           "  --keep-intermediate       keep the mosaics and parameter files of mosaic mode\n"
           "  --script batch|sh|slurm   the kind of script (default sh, or batch on Windows;\n"
           "                            with --from-settings the stored choice); slurm writes\n"
           "                            a job list, SLURM array jobs and !submit.sh\n"
           "  --engine mrt|gdal         reproject with MRT (default) or with GDAL's gdalwarp\n"
           "  --gdal TEXT               the folder of GDAL's programs (default: found on PATH)\n"
           "  --slurm-partition TEXT    SLURM's partition for every task\n"
           "  --slurm-time TEXT         SLURM's time limit per task, such as 1:00:00\n"
           "  --slurm-mem TEXT          SLURM's memory per task, such as 2G\n"
           "  --slurm-max-running N     the most tasks of an array running at once\n"
           "  --overwrite               run (--run) or list (slurm) every job again, also those\n"
           "                            already done\n"
           "  --status                  count the jobs done, failed and not run; write nothing\n"
           "  --from-settings           start from the choices stored by the window\n"
           "  --settings-file PATH      with --from-settings: read this INI file instead\n"
           "  --strict                  exit with 3 when the run has warnings\n"
           "  --run                     then run the jobs (the script stays where it still works)\n"
           "  --jobs N                  with --run: run up to N jobs at once (default: the\n"
           "                            number of logical CPUs)\n"

           "  --job-timeout SECONDS     with --run: stop a job that runs longer\n"
           "  --quiet                   with --run: show only the summary\n"
           "  -h, --help                show this text\n"
           "  --version                 show the version\n"
           "\n"
           "Relative folders are taken from the current folder; a separator is added to a\n"
           "folder that does not end with one.\n"
           "Without --product, a build with GDAL takes the band count from the first granule.\n"
           "Exit codes: 0 done, 1 the run failed, 2 a usage error or an unreadable granule,\n"
           "3 warnings under --strict, 4 a job failed under --run, 130 --run was interrupted.\n";
}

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

int ReportStatus(const RunSettings& settings, FileSystem& fs, const GranuleReader* reader,
                 std::ostream& out, std::ostream& err) {
    try {
        const Plan plan = PlanBatch(settings, fs, reader);
        out << StatusReport(plan, StatusOf(plan, fs));
    } catch (const BatchError& e) {
        err << "quarvel-batch: " << e.what() << "\n";
        return ExitFailed;
    }
    return ExitDone;
}

} // namespace

int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const StoredChoicesLoader& loadStored, const GdalAccess& gdal) {
    const GranuleReader* reader = gdal.reader;
    CommandLineOptions options;
    RunSettings start = InitialRunSettings();
    std::vector<std::string> storeWarnings;
    try {
        options = ParseCommandLine(args);
        if (options.help) {
            out << UsageText();
            return ExitDone;
        }
        if (options.version) {
            out << "quarvel-batch " << QUARVEL_VERSION << "\n";
            return ExitDone;
        }
        CheckRunOptions(options);
        if (options.settingsFile && !options.fromSettings) {
            throw UsageError("--settings-file goes with --from-settings");
        }
        if (options.fromSettings) {
            if (!loadStored) {
                throw UsageError("this build has no stored settings");
            }
            try {
                start = loadStored(options.settingsFile, storeWarnings);
            } catch (const std::runtime_error& e) {
                throw UsageError(e.what());
            }
        } else {
            start.scriptType = NativeScriptType;
        }
        if (!options.fromSettings && !options.source) {
            throw UsageError("--source is required");
        }
        if ((options.listLayers || options.layers) && reader == nullptr) {
            throw UsageError(std::string(options.listLayers ? "--list-layers" : "--layers") +
                             " needs to read granules, which this build cannot (it has no GDAL)");
        }
        if (options.layers && options.bands) {
            throw UsageError("--layers and --bands both give the band pattern; give one of them");
        }
    } catch (const UsageError& e) {
        err << "quarvel-batch: " << e.what() << "\n\n" << UsageText();
        return ExitUsage;
    }

    RunSettings settings = ApplyOptions(options, start);
    if (settings.sourceFolder.empty()) {
        err << "quarvel-batch: no source folder given; pass --source or store one in the "
               "window\n\n"
            << UsageText();
        return ExitUsage;
    }
    settings.sourceFolder = AbsoluteFolderText(settings.sourceFolder);
    // --mrt may name resample itself; without it, MRT's own variables say where MRT is.
    const MrtFolders mrt = ResolveMrtFolders(
        settings.mrtFolder,
        MrtFromEnvironment(std::getenv, MakeScriptWriter(NativeScriptType)->separator()));
    settings.mrtFolder = AbsoluteFolderText(mrt.programs);
    settings.mrtDataFolder = AbsoluteFolderText(mrt.data);
    settings.gdalFolder = AbsoluteFolderText(settings.gdalFolder);
    DiskFileSystem disk;
    if (reader != nullptr && (options.listLayers || options.layers || !options.product)) {
        const FirstGranuleRead first = ReadFirstGranule(settings.sourceFolder, disk, *reader);
        if (!first.info && (options.listLayers || options.layers)) {
            err << "quarvel-batch: " << first.problem << "\n";
            return ExitUsage;
        }
        if (options.listLayers) {
            PrintLayers(*first.info, out);
            return ExitDone;
        }
        if (first.info) {
            // The file knows its layers better than the product table does.
            settings.productBandCount = first.info->layers.size();
        }
        if (options.layers) {
            try {
                settings.bandPattern =
                    PatternOfLayerNames(first.info->layers, SplitLayerNames(*options.layers));
            } catch (const UnknownLayerError& e) {
                err << "quarvel-batch: --layers: " << e.what() << "\n\n" << UsageText();
                return ExitUsage;
            }
        }
    }
    const bool withGdal = settings.engine->readsGranules();
    const std::string& gdalFolder = settings.gdalFolder;
    const GdalinfoGranuleReader gdalinfo(gdalFolder.empty() || gdalFolder.back() == '/' ||
                                                 gdalFolder.back() == '\\'
                                             ? gdalFolder
                                             : gdalFolder + "/");
    // The library's reader where the build has one; the GDAL engine can do with gdalinfo, as
    // it needs the layer names to plan its jobs.
    const GranuleReader* runReader = reader != nullptr ? reader : withGdal ? &gdalinfo : nullptr;
    if (options.status) {
        return ReportStatus(settings, disk, runReader, out, err);
    }
    Plan plan;
    try {
        RunSummary summary =
            settings.scriptType == ScriptType::Slurm
                ? CreateBatch(settings, disk, plan, runReader, SlurmPlanOutput(settings))
                : CreateBatch(settings, disk, plan, runReader);
        if (withGdal && gdal.checks) {
            for (std::string& warning : gdal.checks()) {
                summary.warnings.push_back(std::move(warning));
            }
        }
        summary.warnings.insert(summary.warnings.begin(), storeWarnings.begin(),
                                storeWarnings.end());
        out << "Done!\n"
            << summary.folders << (summary.folders == 1 ? " folder, " : " folders, ")
            << summary.granules << (summary.granules == 1 ? " granule, " : " granules, ")
            << summary.filesWritten << (summary.filesWritten == 1 ? " file" : " files")
            << " written; script " << summary.batchPath << "\n";
        for (const std::string& warning : summary.warnings) {
            err << "warning: " << warning << "\n";
        }
        if (options.strict && !summary.warnings.empty()) {
            return ExitWarnings;
        }
    } catch (const BatchError& e) {
        err << "quarvel-batch: " << e.what() << "\n";
        return ExitFailed;
    }
    if (options.run) {
        return RunPlannedJobs(plan, settings, options, disk, out, err);
    }
    return ExitDone;
}

} // namespace quarvel
