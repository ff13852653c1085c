#pragma once

#include "BatchInputs.h"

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
    std::optional<std::string> settingsFile;
    bool mosaic = false;
    bool keepIntermediate = false;
    bool fromSettings = false;
    bool strict = false;
    bool help = false;
    bool version = false;
};

// Reads the arguments after the program name; each text is taken exactly as given.
CommandLineOptions ParseCommandLine(const std::vector<std::string>& args);

// The choices a run starts from before the options apply: the windows' initial state, or
// what stored settings restore.
struct StartingChoices {
    BatchInputs inputs;
    std::int16_t productBandCount = 0;
};

// The first pixel size the resolution box offers for a projection.
std::string DefaultPixelSize(Projection projection);

// Applies the given options over `start`, the way the windows would have been set.
StartingChoices ApplyOptions(const CommandLineOptions& options, StartingChoices start);

std::string UsageText();

// Loads the stored choices (for --from-settings); receives --settings-file when given.
// Throws UsageError when stored settings are not available.
using StoredChoicesLoader =
    std::function<StartingChoices(const std::optional<std::string>& settingsFile)>;

// The whole of quarvel-batch: parses, runs, reports. Returns the exit code: 0 done, 1 the run
// failed, 2 a usage error, 3 warnings under --strict.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const StoredChoicesLoader& loadStored);

} // namespace quarvel
