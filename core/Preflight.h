#pragma once

#include "core/FileSystem.h"
#include "core/ParameterFile.h"
#include "core/Plan.h"
#include "core/RunSettings.h"

#include <string>
#include <vector>

namespace quarvel {

// Checks made before anything is written. Warnings name what would make hours of MRT fail;
// the files are written all the same. Refusals throw BatchError.

// Refuses a typed text that reaches a parameter file (band pattern, pixel size, corners,
// Albers parameters) when it holds a line break or another control character but the tab:
// it would add lines of its own to every parameter file.
void RefuseControlCharacters(const RunSettings& settings);

// The warnings about a planned run, in order: the band pattern against the product's band
// count, MRT's programs and data tables, typed numbers that are not numbers or lie outside the
// globe; then for each folder the files taken for earlier mosaics, a folder without granules,
// and granules whose own names MRT cannot read.
std::vector<std::string> Preflight(const RunSettings& settings, const Plan& plan,
                                   const FileSystem& fs, MrtHost host,
                                   const std::string& separator);

// A name or text as messages show it: in double quotes, control characters escaped.
std::string Shown(const std::string& text);

} // namespace quarvel
