#pragma once

#include "CommandLine.h"
#include "SettingsStore.h"

#include <optional>
#include <string>

namespace quarvel {

// The choices the windows would hold at start with `store`: the main window after its load
// sequence (the stored product, when it names a list entry, replacing the stored band pattern
// with its default) and the two dialogs as they are right after opening ("Subset" and
// "AlbersParams" when stored, their initial texts otherwise). The load sequence runs against
// a copy, so `store` is never written.
StartingChoices StartingChoicesFrom(const SettingsStore& store);

// The StoredChoicesLoader of quarvel-batch: the user's store, or the INI file `settingsFile`
// when one is given. Throws UsageError when the file does not exist or cannot be read.
StartingChoices LoadStoredStartingChoices(const std::optional<std::string>& settingsFile);

} // namespace quarvel
