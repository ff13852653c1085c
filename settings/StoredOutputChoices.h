#pragma once

#include "core/OutputChoices.h"
#include "settings/SettingsStore.h"

#include <string>
#include <vector>

namespace quarvel {

// The output folder, format, compression and stack as stored. A stored key that names no
// choice means the default, and adds a warning saying so to `warnings` when given.
OutputChoices ReadOutputChoices(const SettingsStore& store,
                                std::vector<std::string>* warnings = nullptr);
void StoreOutputChoices(SettingsStore& store, const OutputChoices& choices);

} // namespace quarvel
