#pragma once

#include "core/RunSettings.h"
#include "settings/SettingsStore.h"

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel {

// Stored settings that cannot be read: a missing or unreadable file.
class StoredSettingsError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The choices the windows would hold at start with `store`: the main window after its load
// sequence (the stored product, when it names a list entry, replacing the stored band pattern
// with its default) and the two dialogs as they are right after opening ("Subset" and
// "AlbersParams" when stored, their initial texts otherwise). The load sequence runs against
// a copy, so `store` is never written.
// What the store holds that the choices cannot take goes to `warnings` when given.
RunSettings StartingChoicesFrom(const SettingsStore& store,
                                std::vector<std::string>* warnings = nullptr);

// The loader of quarvel-batch's --from-settings: the user's store, or the INI file
// `settingsFile` when one is given. Throws StoredSettingsError when the file does not exist
// or cannot be read.
RunSettings LoadStoredStartingChoices(const std::optional<std::string>& settingsFile,
                                      std::vector<std::string>& warnings);

} // namespace quarvel
