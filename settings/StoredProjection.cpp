/*
 * Turns the stored projection settings into run settings and back. Resampling and datum are stored
 * as keys and resolved through ReadChoice, while the five further parameters are plain texts that
 * are neither parsed nor checked here. ApplyStoredProjection combines both reads for a start from
 * the store.
 */
#include "settings/StoredProjection.h"

#include "core/ChoiceNames.h"
#include "core/checks/Preflight.h"
#include "settings/SettingsKeys.h"

namespace quarvel {

namespace {

// The list's first entry is the fallback, so `choices` must not be empty and reordering a list
// changes what an absent or unknown text means.
template <typename Value>
Value ReadChoice(const SettingsStore& store, const SettingKey& key,
                 const std::vector<NamedChoice<Value>>& choices, const char* what,
                 std::vector<std::string>* warnings) {
    const std::string stored = store.read(key);
    if (const NamedChoice<Value>* choice = FindChoice(choices, stored)) {
        return choice->value;
    }
    // An empty text falls back silently, as it only means that nothing was stored; an unknown one
    // is reported together with the key used instead.
    if (!stored.empty() && warnings != nullptr) {
        warnings->push_back(std::string("The stored ") + what + " " + Shown(stored) + " is " +
                            ListedWithNeitherNor(KeysOf(choices)) + "; " +
                            std::string(choices.front().key) + " is used");
    }
    return choices.front().value;
}

} // namespace

StoredProjection ReadProjectionChoices(const SettingsStore& store,
                                       std::vector<std::string>* warnings) {
    StoredProjection stored;
    stored.resampling =
        ReadChoice(store, keys::Resampling, ResamplingChoices(), "resampling", warnings);
    stored.datum = ReadChoice(store, keys::Datum, DatumChoices(), "datum", warnings);
    return stored;
}

void StoreResampling(SettingsStore& store, Resampling resampling) {
    store.write(keys::Resampling, KeyOf(ResamplingChoices(), resampling));
}

void StoreDatum(SettingsStore& store, Datum datum) {
    store.write(keys::Datum, KeyOf(DatumChoices(), datum));
}

ProjectionParameters ReadProjectionParameters(const SettingsStore& store) {
    // Filled by position: the order here must match the members of ProjectionParameters, or the
    // texts land in the wrong parameters without an error, all five being strings.
    return {store.read(keys::LatitudeOfOrigin), store.read(keys::FalseNorthing),
            store.read(keys::UtmZone), store.read(keys::LatitudeOfTrueScale),
            store.read(keys::Crs)};
}

void StoreProjectionParameters(SettingsStore& store, const ProjectionParameters& parameters) {
    store.write(keys::LatitudeOfOrigin, parameters.latitudeOfOrigin);
    store.write(keys::FalseNorthing, parameters.falseNorthing);
    store.write(keys::UtmZone, parameters.utmZone);
    store.write(keys::LatitudeOfTrueScale, parameters.latitudeOfTrueScale);
    store.write(keys::Crs, parameters.crs);
}

// Replaces only these three members of `settings` and leaves the rest, so it can run on settings
// that are already partly filled.
void ApplyStoredProjection(const SettingsStore& store, RunSettings& settings,
                           std::vector<std::string>* warnings) {
    const StoredProjection stored = ReadProjectionChoices(store, warnings);
    settings.resampling = stored.resampling;
    settings.datum = stored.datum;
    settings.projectionParameters = ReadProjectionParameters(store);
}

} // namespace quarvel
