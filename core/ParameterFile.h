#pragma once

#include "BatchJob.h"

#include <string>

namespace quarvel {

// The system MRT runs on, which decides part of how it reads a path: off Windows a ":" makes
// MRT take the path for a Windows one.
enum class MrtHost { Windows, Posix };

// Whether MRT's parameter reader changes or stops at something in `path` (a comma, an equals
// sign, "#", "$(", and off Windows a colon), quoted or not. Such a file is named relative to
// the working folder instead, which the scripts make the file's own folder.
bool ParameterReaderBreaks(const std::string& path, MrtHost host);

// `name` with every character MRT cannot take in an output name ("( ) , = #", the "$" of
// "$(", and off Windows ":") turned into "_", the way MRT itself turns blanks into "_".
std::string MrtOutputSafeName(const std::string& name, MrtHost host);

// The value of INPUT_FILENAME for the file at `path` whose name in the working folder is
// `bareName`: the bare name when the reader would break the path, else the path; in double
// quotes when it holds a blank, a tab, a bracket, a comma or an equals sign.
std::string InputFileValue(const std::string& path, const std::string& bareName, MrtHost host);

// The value of OUTPUT_FILENAME. MRT turns every blank of a .tif output path into "_" and cannot
// open one that holds brackets or anything the reader breaks at, so such an output is written
// as its bare `fileName` made safe for MRT (resample runs in that folder), quoted when it
// holds a blank or a tab.
std::string OutputFileValue(const std::string& path, const std::string& fileName, MrtHost host);

// A line of the mosaic input list for the granule at `path` named `fileName`. mrtmosaic splits
// unquoted lines at blanks and expands "$(" in a listed path (and off Windows takes a path
// with a colon for a Windows one), so such a path is listed by its bare name, which mrtmosaic
// finds in its working folder.
std::string MosaicListLine(const std::string& path, const std::string& fileName, MrtHost host);

// The resampling parameter file for one input and output, from the subset, corners,
// projection and pixel size in `job`; every line ends with `lineEnd`.
std::string ParameterFileText(const BatchJob& job, const std::string& inputValue,
                              const std::string& outputValue, const std::string& lineEnd);

} // namespace quarvel
