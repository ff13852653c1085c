#pragma once

#include "app/CommandLineOptions.h"
#include "app/UsageText.h"
#include "core/GranuleReader.h"
#include "core/RunSettings.h"
#include "workflow/Workflow.h"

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

// The whole of quarvel-batch: parses, runs, reports. Returns the ExitCode. Without the GDAL
// library (`gdal` empty), --list-layers and --layers are usage errors.
int RunCommandLine(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                   const StoredChoicesLoader& loadStored, const GdalAccess& gdal = {});

} // namespace quarvel
