#pragma once

#include <array>

namespace quarvel {

// One stored setting: the section and the key it lives under, below the application name.
struct SettingKey {
    const char* section;
    const char* key;
};

inline constexpr const char* SettingsApplication = "Quarvel";

// Every setting the tool keeps, declared once; all readers and writers refer to these.
namespace keys {
inline constexpr SettingKey SourceDir{"Directories", "Source Dir"};
inline constexpr SettingKey Resample{"Files", "Resample"};
inline constexpr SettingKey MODType{"Keys", "MODType"};
inline constexpr SettingKey Bands{"Keys", "Bands"};
inline constexpr SettingKey Subset{"Keys", "Subset"};
inline constexpr SettingKey AlbersParams{"Keys", "AlbersParams"};
inline constexpr SettingKey ScriptType{"Keys", "ScriptType"};
inline constexpr SettingKey SlurmPartition{"Slurm", "Partition"};
inline constexpr SettingKey SlurmTime{"Slurm", "Time"};
inline constexpr SettingKey SlurmMemory{"Slurm", "Memory"};
inline constexpr SettingKey SlurmMaxRunning{"Slurm", "MaxRunning"};
inline constexpr SettingKey Engine{"Keys", "Engine"};
// The folder of GDAL's programs as typed; empty: they are found on PATH.
inline constexpr SettingKey GdalDir{"Files", "GDAL"};
// Which granules a run takes: "1" groups each folder's by date; the first and last dates as
// typed (YYYY-MM-DD, empty: none); the tiles as typed; "1" takes only the area's tiles.
inline constexpr SettingKey GroupByDate{"Granules", "GroupByDate"};
inline constexpr SettingKey FromDate{"Granules", "From"};
inline constexpr SettingKey ToDate{"Granules", "To"};
inline constexpr SettingKey Tiles{"Granules", "Tiles"};
inline constexpr SettingKey TilesFromArea{"Granules", "TilesFromArea"};

inline constexpr std::array<SettingKey, 18> All = {
    SourceDir,  Resample,       MODType,   Bands,       Subset,          AlbersParams,
    ScriptType, SlurmPartition, SlurmTime, SlurmMemory, SlurmMaxRunning, Engine,
    GdalDir,    GroupByDate,    FromDate,  ToDate,      Tiles,           TilesFromArea};
} // namespace keys

} // namespace quarvel
