#pragma once

#include "core/RunSettings.h"
#include "settings/SettingsStore.h"

namespace quarvel {

// The quality step's choices as stored (keys::QualityMask, QualityPhysical, QualityIndices);
// the program is never stored.
QualityChoices ReadQualityChoices(const SettingsStore& store);
void StoreQualityChoices(SettingsStore& store, const QualityChoices& choices);

} // namespace quarvel
