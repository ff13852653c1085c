#pragma once

#include "core/RunSettings.h"
#include "settings/SettingsStore.h"

#include <array>
#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// What the main window's load sequence restores, as the controls hold it.
struct MainChoices {
    std::string sourceFolder;
    std::string mrtFolder;
    std::string bandPattern;
    int productIndex = -1; // position in ProductListEntries; -1 when no entry is selected
    std::size_t productBandCount = 0;
};

// The controls as the main window is designed, before its load sequence first runs.
MainChoices InitialMainChoices();

// The product-change handler: applies the product's row (when it has one) to `bandPattern` and
// `productBandCount`, then stores "MODType" and, after it, "Bands" as `bandPattern` now stands.
void ChangeProduct(SettingsStore& store, const std::string& product, std::string& bandPattern,
                   std::size_t& productBandCount);

// The stored reads of the window's start, in their order: "Source Dir", "Resample", "MODType",
// "Bands". A stored product that names a list entry is selected, with its band count; the
// stored pattern stays, and only an empty one is replaced by the product's default; then
// "MODType" and "Bands" are written as they now stand. `choices` comes in as the controls
// stand and goes out as the start leaves them.
void RestoreMainChoices(SettingsStore& store, MainChoices& choices);

// Create Batch stores the band pattern as typed before it writes anything.
void StoreBands(SettingsStore& store, const std::string& bandPattern);
// What Create Batch and Run store as typed, so that the next start shows what the last run
// used.
struct RunChoices {
    std::string sourceFolder;
    std::string mrtFolder;
    std::string gdalFolder;
    std::string bandPattern;
};
void StoreRunChoices(SettingsStore& store, const RunChoices& choices);

// The folder of a chosen program file: everything up to and including the last "\" or "/"
// (C:\MRT\bin\resample.exe gives C:\MRT\bin\); the empty text for a bare file name.
std::string MrtFolderOf(const std::string& fileName);

// The MRT picker: for a chosen program file, its folder with a trailing separator
// (MrtFolderOf) goes into "Resample" and is returned; for an empty file name (a cancelled
// dialog) nothing is stored and the empty text is returned. Tell a cancel by the file name,
// not by the result: a bare file name stores and returns the empty folder.
std::string StoreMrtProgram(SettingsStore& store, const std::string& fileName);

// The source folder picker: `folder` (what the dialog holds when it closes, confirmed or not)
// gets `separator` appended unless it already ends with one, is stored under "Source Dir" and
// returned.
std::string StoreSourceDir(SettingsStore& store, const std::string& folder, char separator);

// The kind of script the user chose, stored under its key (ScriptTypeChoices: "batch", "sh",
// "slurm"); nothing stored means the platform's own (NativeScriptType). Any other stored text
// means the batch script, and adds a warning saying so to `warnings` when given.
ScriptType ReadScriptType(const SettingsStore& store, std::vector<std::string>* warnings = nullptr);
void StoreScriptType(SettingsStore& store, ScriptType type);

// What SLURM is asked for, under the keys Slurm/*; nothing stored leaves SLURM's defaults.
ClusterOptions ReadClusterOptions(const SettingsStore& store);
void StoreClusterOptions(SettingsStore& store, const ClusterOptions& options);
// The engine the user chose, stored under its key (EngineChoices); nothing stored means MRT.
// Any other stored text means MRT, and adds a warning saying so to `warnings` when given.
const Engine& ReadEngine(const SettingsStore& store, std::vector<std::string>* warnings = nullptr);
void StoreEngine(SettingsStore& store, const Engine& engine);

// The four-field values "Subset" (north, east, south, west) and "AlbersParams" (central
// meridian, standard parallel 1, standard parallel 2, false easting).
using FourFields = std::array<std::string, 4>;

std::string JoinFourFields(const FourFields& fields);

// Splits `value` at every ";" into `fields`, in order; parts after the fourth are ignored, and
// when there are fewer than four parts the fields they do not reach keep their texts.
void SplitFourFields(const std::string& value, FourFields& fields);

// Reads a four-field value into `fields`: an empty stored text leaves them all; otherwise the
// parts that exist replace the fields in order and later parts are ignored. Returns whether
// anything was stored.
bool LoadFourFields(const SettingsStore& store, const SettingKey& key, FourFields& fields);

void StoreFourFields(SettingsStore& store, const SettingKey& key, const FourFields& fields);

} // namespace quarvel
