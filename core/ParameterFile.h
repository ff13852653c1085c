#pragma once

#include "BatchJob.h"

#include <string>

namespace quarvel {

// The value of INPUT_FILENAME for `path`: in double quotes when MRT would otherwise split it
// (a blank, a tab, a parenthesis, a comma or an equals sign), else unchanged.
std::string InputFileValue(const std::string& path);

// The value of OUTPUT_FILENAME. MRT turns every blank of a .tif output path into "_" and
// cannot open one whose folders hold brackets, commas or equals signs, so such an output is
// written as its bare `fileName` (resample runs in that folder), quoted when the name holds
// any of the characters that make INPUT_FILENAME quoted.
std::string OutputFileValue(const std::string& path, const std::string& fileName);

// A line of the mosaic input list: mrtmosaic splits unquoted lines at blanks.
std::string MosaicListLine(const std::string& path);

// The resampling parameter file for one input and output, from the subset, corners,
// projection and pixel size in `job`; every line ends with `lineEnd`.
std::string ParameterFileText(const BatchJob& job, const std::string& inputValue,
                              const std::string& outputValue, const std::string& lineEnd);

} // namespace quarvel
