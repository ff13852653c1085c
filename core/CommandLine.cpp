/*
 * Runs batch generation from command-line arguments and turns the outcome into messages and an
 * exit code. ParseCommandLine records just what was given, as optional values and flags;
 * ApplyOptions then lays these over starting choices, which are either the stored ones or plain
 * defaults. RunCommandLine joins the two, hands the result to CreateBatch on the real disk and
 * reports the summary. Mistakes in the arguments end before the disk run starts.
 */
#include "CommandLine.h"

#include "BatchError.h"
#include "BatchRun.h"
#include "DiskFileSystem.h"
#include "ProductTypes.h"

#include <map>

namespace quarvel {

namespace {

using TextOption = std::optional<std::string> CommandLineOptions::*;

// Maps an option to the member that receives its text, so the parser needs no branch per option. A
// new text option takes a member, an entry here, a line in ApplyOptions and one in the usage text.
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
    };
    return options;
}

using FlagOption = bool CommandLineOptions::*;

// Two names may share a member, as -h and --help do. A flag found here can only be switched on.
const std::map<std::string, FlagOption>& FlagOptions() {
    static const std::map<std::string, FlagOption> options = {
        {"--mosaic", &CommandLineOptions::mosaic},
        {"--keep-intermediate", &CommandLineOptions::keepIntermediate},
        {"--from-settings", &CommandLineOptions::fromSettings},
        {"--strict", &CommandLineOptions::strict},
        {"--help", &CommandLineOptions::help},
        {"-h", &CommandLineOptions::help},
        {"--version", &CommandLineOptions::version},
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
    throw UsageError("--script takes batch or sh, not \"" + text + "\"");
}

// An option that was not given leaves the target alone, whereas one given with an empty value,
// such as "--bands=", empties it.
void Assign(const std::optional<std::string>& value, std::string& target) {
    if (value) {
        target = *value;
    }
}

} // namespace

// Reads the arguments from left to right; when an option with a value is repeated, the last one
// wins. Throws UsageError at the first argument it cannot use.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& args) {
    CommandLineOptions options;
    for (std::size_t i = 0; i < args.size(); ++i) {
        std::string name = args[i];
        std::optional<std::string> inlineValue;
        const std::size_t equals = name.find('=');
        // Splits at the first equals sign, so "--source=/a=b" gives the name "--source" and the
        // value "/a=b". A short option is not split: "-h=1" ends as an unknown argument.
        if (name.rfind("--", 0) == 0 && equals != std::string::npos) {
            inlineValue = name.substr(equals + 1);
            name.erase(equals);
        }
        // Prefers the value after the equals sign, else consumes the next argument by advancing i,
        // which keeps the loop from reading it as an option. The value is taken as it stands, so
        // "--west -120" works.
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
        } else if (name == "--projection") {
            options.projection = ParseProjection(takeValue());
        } else if (name == "--script") {
            options.script = ParseScript(takeValue());
        } else {
            // Shows args[i] and not name, so that a part after the equals sign appears as typed.
            throw UsageError("unknown argument \"" + args[i] + "\"");
        }
    }
    // Checked once the loop is done, so a product repeated on the line is judged by its last
    // value, and ApplyOptions later meets only known names.
    if (options.product && FindProductType(*options.product) == nullptr) {
        std::string known;
        for (const char* entry : ProductListEntries) {
            known += std::string(known.empty() ? "" : ", ") + entry;
        }
        throw UsageError("unknown product \"" + *options.product + "\" (known: " + known + ")");
    }
    return options;
}

// Geographic coordinates are in degrees, so their pixel size is a small fraction where the other
// projections take 250.
std::string DefaultPixelSize(Projection projection) {
    return projection == Projection::Geographic ? "0.002" : "250";
}

// Works on its own copy of the starting choices and returns it. The order matters: the product
// sets a default band pattern first, so that an explicit --bands can replace it.
StartingChoices ApplyOptions(const CommandLineOptions& options, StartingChoices start) {
    BatchInputs& in = start.inputs;
    Assign(options.source, in.txtSourceDir);
    Assign(options.mrt, in.txtMRTDir);
    if (options.product) {
        ApplyProductType(*options.product, in.txtBands, start.productBandCount);
    }
    Assign(options.bands, in.txtBands);
    if (options.projection) {
        in.projection = *options.projection;
    }
    // The projection must be settled before this line, because the default size depends on it:
    // with --projection geographic and no --pixel-size the result is 0.002.
    in.cmbRes = options.pixelSize ? *options.pixelSize : DefaultPixelSize(in.projection);
    Assign(options.centralMeridian, in.txtCM);
    Assign(options.standardParallel1, in.txtSP1);
    Assign(options.standardParallel2, in.txtSP2);
    Assign(options.falseEasting, in.txtFE);
    Assign(options.north, in.txtNorth);
    Assign(options.west, in.txtWest);
    Assign(options.south, in.txtSouth);
    Assign(options.east, in.txtEast);
    // These flags work one way: without --mosaic or --keep-intermediate the starting choice stays,
    // whichever it is.
    if (options.mosaic) {
        in.chkMosaic = 1;
    }
    if (options.keepIntermediate) {
        in.chkRemoveHDFs = 0;
    }
    if (options.script) {
        in.scriptType = *options.script;
    }
    return start;
}

// A raw string, so the line breaks and columns below are printed exactly as they stand. The text
// serves --help and also follows each usage error.
std::string UsageText() {
    return R"(Usage: quarvel-batch --source FOLDER [options]

Writes the MRT batch script into FOLDER and, in each of its subfolders, the
resampling parameter files and the mosaic input list files.prm.

  --source TEXT             the source folder, ending with a separator
  --mrt TEXT                the folder of MRT's programs, ending with a separator
  --product NAME            MOD09Q1, MOD09A1, MOD13Q1, MOD14A1, MOD12Q1, MOD14,
                            MCD43B4 or MCD45A1: its band count and default pattern
  --bands TEXT              the band pattern, such as "1 0 1"
  --projection NAME         geographic, albers (default) or sinusoidal
  --pixel-size TEXT         default 250, or 0.002 for geographic
  --central-meridian TEXT   Albers parameters (defaults 45, 52, 64, 8500000)
  --standard-parallel-1 TEXT
  --standard-parallel-2 TEXT
  --false-easting TEXT
  --north TEXT  --west TEXT  --south TEXT  --east TEXT
                            the area of interest in degrees (default 0: none)
  --mosaic                  mosaic each folder band by band, then reproject
  --keep-intermediate       keep the mosaics and parameter files of mosaic mode
  --script batch|sh         the kind of script (default sh, or batch on Windows;
                            with --from-settings the stored choice)
  --from-settings           start from the choices stored by the window
  --settings-file PATH      with --from-settings: read this INI file instead
  --strict                  exit with 3 when the run has warnings
  -h, --help                show this text
  --version                 show the version
)";
}

// Returns 0 on success, 1 when the run fails, 2 for wrong arguments, and 3 for a strict run that
// finished with warnings. Results go to out, errors and warnings to err, so the two can be
// redirected apart.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const StoredChoicesLoader& loadStored) {
    CommandLineOptions options;
    StartingChoices start;
    try {
        options = ParseCommandLine(args);
        // Help and version answer before the checks for required options, so they work alone; an
        // argument that does not parse is still reported first.
        if (options.help) {
            out << UsageText();
            return 0;
        }
        if (options.version) {
            out << "quarvel-batch " << QUARVEL_VERSION << "\n";
            return 0;
        }
        if (options.settingsFile && !options.fromSettings) {
            throw UsageError("--settings-file goes with --from-settings");
        }
        if (options.fromSettings) {
            if (!loadStored) {
                throw UsageError("this build has no stored settings");
            }
            start = loadStored(options.settingsFile);
        } else {
            // Without stored choices the pattern starts empty, so the bands come from --product or
            // --bands and not from a default held in BatchInputs.
            start.inputs.txtBands.clear();
            start.inputs.scriptType = NativeScriptType;
        }
        // With --from-settings the source may come from the stored choices instead. "--source="
        // gets past this test, since a value was given, and is then refused by Run with exit code
        // 1.
        if (!options.fromSettings && !options.source) {
            throw UsageError("--source is required");
        }
    } catch (const UsageError& e) {
        err << "quarvel-batch: " << e.what() << "\n\n" << UsageText();
        return 2;
    }

    const StartingChoices choices = ApplyOptions(options, start);
    BatchJob job;
    // Set before the run, because CreateBatch receives the band count through the job and not
    // through the inputs.
    job.productBandCount = choices.productBandCount;
    DiskFileSystem disk;
    try {
        const RunSummary summary = CreateBatch(choices.inputs, job, disk);
        out << "Done!\n"
            << summary.folders << (summary.folders == 1 ? " folder, " : " folders, ")
            << summary.granules << (summary.granules == 1 ? " granule, " : " granules, ")
            << summary.filesWritten << (summary.filesWritten == 1 ? " file" : " files")
            << " written; script " << summary.batchPath << "\n";
        for (const std::string& warning : summary.warnings) {
            err << "warning: " << warning << "\n";
        }
        // By now the script and its files are written; the code 3 only lets a calling program
        // notice the warnings.
        if (options.strict && !summary.warnings.empty()) {
            return 3;
        }
    } catch (const BatchError& e) {
        // A failed run is no mistake in the arguments, so the usage text is left out here.
        err << "quarvel-batch: " << e.what() << "\n";
        return 1;
    }
    return 0;
}

} // namespace quarvel
