#pragma once

#include "core/GranuleReader.h"
#include "core/RunSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel {

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The options of quarvel-batch. An option that was not given stays empty, so that a caller
// can tell a value from a default (stored choices fill the gaps with --from-settings).
struct CommandLineOptions {
    std::optional<std::string> source;
    std::optional<std::string> mrt;
    std::optional<std::string> product;
    std::optional<std::string> bands;
    std::optional<Projection> projection;
    std::optional<std::string> pixelSize;
    std::optional<std::string> centralMeridian;
    std::optional<std::string> standardParallel1;
    std::optional<std::string> standardParallel2;
    std::optional<std::string> falseEasting;
    std::optional<std::string> north;
    std::optional<std::string> west;
    std::optional<std::string> south;
    std::optional<std::string> east;
    std::optional<ScriptType> script;
    const Engine* engine = nullptr; // one of AllEngines(); null: not given
    std::optional<std::string> gdal;
    std::optional<std::string> settingsFile;
    // Layer names of the first granule, separated by commas, standing for a band pattern.
    std::optional<std::string> layers;
    bool listLayers = false;
    std::optional<std::string> slurmPartition;
    std::optional<std::string> slurmTime;
    std::optional<std::string> slurmMemory;
    std::optional<std::string> slurmMaxRunning;
    // Every job again, even those whose records say they are done (--run and SLURM lists).
    bool overwrite = false;
    bool status = false;
    bool mosaic = false;
    bool keepIntermediate = false;
    bool fromSettings = false;
    bool strict = false;
    bool help = false;
    bool version = false;
    // Running the written plan's jobs.
    bool run = false;
    bool quiet = false;
    std::optional<std::size_t> jobs;
    std::optional<double> jobTimeout;
};

// Reads the arguments after the program name; each text is taken exactly as given.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& args);

// Applies the given options over `start` (the windows' initial state, or what the stored
// settings restore), the way the windows would have been set.
RunSettings ApplyOptions(const CommandLineOptions& options, RunSettings start);

std::string UsageText();

// Loads the stored choices (for --from-settings); receives --settings-file when given.
// Throws std::runtime_error, which the command line reports as a usage error, when stored
// settings are not available.
// What the store holds that the choices cannot take is added to `warnings`.
using StoredChoicesLoader = std::function<RunSettings(
    const std::optional<std::string>& settingsFile, std::vector<std::string>& warnings)>;

// How quarvel-batch ends.
enum ExitCode : int {
    ExitDone = 0,
    ExitFailed = 1,
    ExitUsage = 2,
    ExitWarnings = 3,
    ExitJobsFailed = 4,
    ExitInterrupted = 130,
};

// What the build can do with GDAL: a reader of granules (for --list-layers, --layers, the band
// count without --product, the checks of every granule, and the GDAL engine's layer names),
// and checks of the GDAL installation that a run of the engine adds to its warnings. A build
// without the GDAL library leaves them empty: the GDAL engine then reads layers through
// GDAL's gdalinfo, and --list-layers and --layers are usage errors.
struct GdalAccess {
    GdalAccess(const GranuleReader* granuleReader = nullptr,
               std::function<std::vector<std::string>()> installationChecks = {})
        : reader(granuleReader), checks(std::move(installationChecks)) {}
    const GranuleReader* reader = nullptr;
    std::function<std::vector<std::string>()> checks;
};

// The whole of quarvel-batch: parses, runs, reports. Returns the ExitCode.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const StoredChoicesLoader& loadStored, const GdalAccess& gdal = {});

} // namespace quarvel
