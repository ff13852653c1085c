#pragma once

#include "app/CommandLineOptions.h"
#include "app/UsageText.h"
#include "core/GranuleReader.h"
#include "core/RunSettings.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace quarvel {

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
