#pragma once

#include "core/engine/mrt/ParameterFile.h"

#include <string>
#include <string_view>

namespace quarvel {

// Every name of a file the run writes or the scripts make MRT write.

// The mosaic input list of a folder, and the log in the source folder.
inline constexpr const char* MosaicListName = "files.prm";
inline constexpr const char* LogName = "resample.log";
// The folder in the source folder where runs keep their records and job logs; never a folder
// of granules.
inline constexpr const char* RunFolderName = ".quarvel";
// What a parameter file's name adds to its granule's base name, and an output's to its stem.
inline constexpr const char* ParameterFileSuffix = ".prm";
inline constexpr const char* OutputSuffix = "_res.tif";

// A granule is a file whose name ends in ".hdf", in any letter case.
bool IsGranuleName(const std::string& fileName);

// A granule's base name: its name upper-cased, with every ".HDF" removed wherever it stands.
// Its parameter file and output are named after it.
std::string GranuleBaseName(const std::string& fileName);

// Whether ".hdf" (any case) stands in the name before its end: then the base name plus ".hdf"
// names another file, and the granule must be named as listed.
bool HoldsInnerHdf(const std::string& fileName);

// The parameter file of a granule, from its base name.
std::string GranuleParameterFileName(const std::string& baseName);

// The GeoTIFF output named after `stem` (a granule's base name or a mosaic's name).
std::string OutputFileName(const std::string& stem);

// `name` as MRT writes a GeoTIFF output named so: without the blanks and tabs at its ends, and
// every other whitespace character turned into "_".
std::string MrtWrittenName(std::string_view name);

// The layer name measured in an output's name where the folder's granules were not read: the
// longest of the products the tool lists (MOD13Q1's "250m 16 days composite day of the year"),
// as MRT writes it.
inline constexpr const char* LongestKnownLayerName = "250m_16_days_composite_day_of_the_year";

// The parameter file of the mosaic of `band`, of the granules of `date` where the run groups
// them by date ("mosaic_b1_A2009001.prm"), and the mosaic input list likewise
// ("files_A2009001.prm"; without a date MosaicListName).
std::string MosaicParameterFileName(int band, const std::string& date = {});
std::string MosaicListNameOf(const std::string& date);

// The mosaic of `band` that mrtmosaic makes in `folder` and resample reads back: the folder's
// name with what resample's reader breaks at turned into "_", then "_mos_b" and the band.
std::string MosaicStem(const std::string& folder, int band, MrtHost host);
std::string MosaicFileName(const std::string& folder, int band, MrtHost host);

// Whether `fileName` is a mosaic this tool made in `folder` on an earlier run, under either
// form of the folder's name, compared as the file system of `host` compares names.
bool IsOwnMosaic(const std::string& fileName, const std::string& folder, MrtHost host);

// The same for the mosaics of one date, named "<folder>_AYYYYDDD_mos_bN.hdf".
bool IsOwnDatedMosaic(const std::string& fileName, const std::string& folder, MrtHost host);

// `name` in the form in which the file system of `host` tells names apart: exactly on POSIX,
// with the case of every letter folded on Windows.
std::string ComparableName(const std::string& name, MrtHost host);

} // namespace quarvel
