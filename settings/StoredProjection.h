#pragma once

#include "core/RunSettings.h"
#include "settings/SettingsStore.h"

#include <string>
#include <vector>

namespace quarvel {

// The resampling and the datum, stored by their keys (ChoiceNames), and the projection's
// parameters beyond Albers' four, as typed, under Projection/*.
struct StoredProjection {
    Resampling resampling = Resampling::Nearest;
    Datum datum = Datum::Wgs84;
};

// The stored choices; a stored text that names none of a list's keys means its first entry,
// and adds a warning saying so to `warnings` when given.
StoredProjection ReadProjectionChoices(const SettingsStore& store,
                                       std::vector<std::string>* warnings = nullptr);
void StoreResampling(SettingsStore& store, Resampling resampling);
void StoreDatum(SettingsStore& store, Datum datum);

ProjectionParameters ReadProjectionParameters(const SettingsStore& store);
void StoreProjectionParameters(SettingsStore& store, const ProjectionParameters& parameters);

// All of them into `settings`, as a start from the stored settings applies them.
void ApplyStoredProjection(const SettingsStore& store, RunSettings& settings,
                           std::vector<std::string>* warnings);

} // namespace quarvel
