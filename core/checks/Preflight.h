#pragma once

#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/engine/mrt/ParameterFile.h"
#include "core/plan/Plan.h"

#include <string>
#include <vector>

namespace quarvel {

// Checks made before anything is written. Warnings name what would make hours of MRT fail;
// the files are written all the same. Refusals throw BatchError.

// Refuses a typed text that reaches a parameter file (band pattern, pixel size, corners,
// Albers parameters) when it holds a line break or another control character but the tab:
// it would add lines of its own to every parameter file.
void RefuseControlCharacters(const RunSettings& settings);

// Refuses, for both engines alike, a number the run cannot do without: a pixel size, an edge
// of an area of interest in use or an Albers parameter of an Albers run that is not a number
// (MRT fails every job on it; GDAL's output grid cannot be made), and a pixel size not above 0.
void RefuseUnusableNumbers(const RunSettings& settings);

// The warnings about a planned run, in order: the band pattern against the product's band
// count and a pattern of other characters than 0, 1 and blanks, MRT's programs and data
// tables, typed numbers outside the globe, a pixel size implausible for the projection's unit,
// a west edge east of the east edge; then for each folder the files taken for earlier mosaics,
// a folder without granules, in mosaic mode granules of several acquisition dates, and
// granules whose own names MRT cannot read.
std::vector<std::string> Preflight(const RunSettings& settings, const Plan& plan,
                                   const FileSystem& fs, MrtHost host,
                                   const std::string& separator);

// A name or text as messages show it: in double quotes, control characters escaped.
std::string Shown(const std::string& text);

// How many bands the band pattern gives: its characters but the blanks.
std::size_t PatternBandCount(const std::string& pattern);

// The warning that the band pattern gives `given` bands where there are `count`: `start`,
// which names the pattern and what holds the bands and ends with ": ", then which bands are
// ignored or taken as not selected.
std::string BandCountWarning(const std::string& start, std::size_t given, std::size_t count);

} // namespace quarvel
