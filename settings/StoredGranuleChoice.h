#pragma once

#include "core/RunSettings.h"
#include "settings/SettingsStore.h"

namespace quarvel {

// The choice of granules (grouping by date, dates, tiles) as the store keeps it; what was
// never stored reads as no choice.
GranuleChoice ReadGranuleChoice(const SettingsStore& store);
void StoreGranuleChoice(SettingsStore& store, const GranuleChoice& choice);

} // namespace quarvel
