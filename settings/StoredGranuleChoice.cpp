/*
 * Keeps the granule choice as five separate texts, the dates and tiles passing through unchanged
 * and the two flags turned into "1" or "0".
 */
#include "settings/StoredGranuleChoice.h"

#include "settings/SettingsKeys.h"

namespace quarvel {

GranuleChoice ReadGranuleChoice(const SettingsStore& store) {
    GranuleChoice choice;
    // Only the exact text "1" turns the flag on; an absent value, "0" or "true" leaves it off.
    choice.groupByDate = store.read(keys::GroupByDate) == "1";
    choice.from = store.read(keys::FromDate);
    choice.to = store.read(keys::ToDate);
    choice.tiles = store.read(keys::Tiles);
    choice.tilesFromArea = store.read(keys::TilesFromArea) == "1";
    return choice;
}

void StoreGranuleChoice(SettingsStore& store, const GranuleChoice& choice) {
    store.write(keys::GroupByDate, choice.groupByDate ? "1" : "0");
    store.write(keys::FromDate, choice.from);
    store.write(keys::ToDate, choice.to);
    store.write(keys::Tiles, choice.tiles);
    store.write(keys::TilesFromArea, choice.tilesFromArea ? "1" : "0");
}

} // namespace quarvel
