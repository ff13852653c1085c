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

// The outputs (settings/StoredOutputChoices.h): the output folder as typed (empty: beside the
// granules), the format's and the compression's keys (empty: GeoTIFF, the engine's default),
// and "1" for a stack of dates.
inline constexpr SettingKey OutputDir{"Directories", "Output Dir"};
inline constexpr SettingKey OutputFormat{"Keys", "OutputFormat"};
inline constexpr SettingKey Compression{"Keys", "Compression"};
inline constexpr SettingKey Stack{"Keys", "Stack"};

// The GDAL engine's quality step: the mask ("good", "good-marginal", a rule or empty),
// physical values ("1" or empty) and the indices (separated by commas).
inline constexpr SettingKey QualityMask{"Quality", "Mask"};
inline constexpr SettingKey QualityPhysical{"Quality", "Physical"};
inline constexpr SettingKey QualityIndices{"Quality", "Indices"};

// The resampling and the datum by their keys (ChoiceNames), and the parameters beyond Albers'
// four as typed (settings/StoredProjection.h).
inline constexpr SettingKey Resampling{"Projection", "Resampling"};
inline constexpr SettingKey Datum{"Projection", "Datum"};
inline constexpr SettingKey LatitudeOfOrigin{"Projection", "LatitudeOfOrigin"};
inline constexpr SettingKey FalseNorthing{"Projection", "FalseNorthing"};
inline constexpr SettingKey UtmZone{"Projection", "UtmZone"};
inline constexpr SettingKey LatitudeOfTrueScale{"Projection", "LatitudeOfTrueScale"};
inline constexpr SettingKey Crs{"Projection", "Crs"};

inline constexpr std::array<SettingKey, 32> All = {SourceDir,
                                                   Resample,
                                                   MODType,
                                                   Bands,
                                                   Subset,
                                                   AlbersParams,
                                                   ScriptType,
                                                   SlurmPartition,
                                                   SlurmTime,
                                                   SlurmMemory,
                                                   SlurmMaxRunning,
                                                   Engine,
                                                   GdalDir,
                                                   QualityMask,
                                                   QualityPhysical,
                                                   QualityIndices,
                                                   Resampling,
                                                   Datum,
                                                   LatitudeOfOrigin,
                                                   FalseNorthing,
                                                   UtmZone,
                                                   LatitudeOfTrueScale,
                                                   Crs,
                                                   OutputDir,
                                                   OutputFormat,
                                                   Compression,
                                                   Stack,
                                                   GroupByDate,
                                                   FromDate,
                                                   ToDate,
                                                   Tiles,
                                                   TilesFromArea};
} // namespace keys

} // namespace quarvel
