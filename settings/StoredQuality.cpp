/*
 * Reads and writes the quality choices, with mask and indices as unchanged texts and the physical
 * flag as a text compared with "1".
 */
#include "settings/StoredQuality.h"

#include "settings/SettingsKeys.h"

namespace quarvel {

QualityChoices ReadQualityChoices(const SettingsStore& store) {
    QualityChoices choices;
    choices.quality = store.read(keys::QualityMask);
    choices.physical = store.read(keys::QualityPhysical) == "1";
    choices.indices = store.read(keys::QualityIndices);
    return choices;
}

void StoreQualityChoices(SettingsStore& store, const QualityChoices& choices) {
    store.write(keys::QualityMask, choices.quality);
    // Off becomes the empty text, which the reader takes for false like anything else but "1".
    store.write(keys::QualityPhysical, choices.physical ? "1" : "");
    store.write(keys::QualityIndices, choices.indices);
}

} // namespace quarvel
