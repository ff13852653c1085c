#pragma once

#include "BatchInputs.h"
#include "BatchJob.h"
#include "FileSystem.h"
#include "ParameterFile.h"

#include <string>
#include <vector>

namespace quarvel {

// Checks made before anything is written. Warnings name what would make hours of MRT fail;
// the files are written all the same. Refusals throw BatchError.

// Refuses a typed text that reaches a parameter file (band pattern, pixel size, corners,
// Albers parameters) when it holds a line break or another control character but the tab:
// it would add lines of its own to every parameter file.
void RefuseControlCharacters(const BatchInputs& inputs);

// Warns about the run as a whole: the band pattern against the product's band count, MRT's
// programs and data tables, and typed numbers that are not numbers or lie outside the globe.
void CheckRun(const BatchInputs& inputs, const BatchJob& job, const FileSystem& fs, MrtHost host,
              std::vector<std::string>& warnings);

// Warns about one folder: no granules, and granules whose own names MRT cannot read.
void CheckFolder(const std::string& folder, const std::vector<std::string>& granuleFiles,
                 const std::string& separator, MrtHost host, std::vector<std::string>& warnings);

// A name or text as messages show it: in double quotes, control characters escaped.
std::string Shown(const std::string& text);

} // namespace quarvel
