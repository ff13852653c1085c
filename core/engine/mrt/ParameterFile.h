#pragma once

#include "core/RunSettings.h"

#include <string>
#include <string_view>

namespace quarvel {

// The system MRT runs on, which decides part of how it reads a path: off Windows a ":" makes
// MRT take the path for a Windows one.
enum class MrtHost { Windows, Posix };

// Whether MRT's parameter reader changes or stops at something in `path` (a comma, an equals
// sign, "#", "$(", and off Windows a colon), quoted or not. Such a file is named relative to
// the working folder instead, which the scripts make the file's own folder.
bool ParameterReaderBreaks(const std::string& path, MrtHost host);
// Whether mrtmosaic reads the path listed in its list as another ("$(" expanded, a ":" taken
// for a Windows path on POSIX).
bool MosaicListBreaks(const std::string& path, MrtHost host);

// `name` with every character MRT's readers break at in a name (", = #", the "$" of "$(", and
// off Windows ":") turned into "_", the way MRT itself turns blanks into "_"; with `brackets`
// also "( )", which an output name cannot hold but a name resample reads back can.
std::string MrtSafeName(const std::string& name, MrtHost host, bool brackets);

// `name` as an output name MRT can take: MrtSafeName with the brackets.
inline std::string MrtOutputSafeName(const std::string& name, MrtHost host) {
    return MrtSafeName(name, host, true);
}

// The value of INPUT_FILENAME for the file at `path` whose name in the working folder is
// `bareName`: the bare name when the reader would break the path, else the path; in double
// quotes when it holds a blank, a tab, a bracket, a comma or an equals sign.
std::string InputFileValue(const std::string& path, std::string_view bareName, MrtHost host);

// The value of OUTPUT_FILENAME. MRT turns every blank of a .tif output path into "_" and cannot
// open one that holds brackets or anything the reader breaks at, so such an output is written
// as its bare `fileName` made safe for MRT (resample runs in that folder), quoted when it
// holds a blank or a tab.
std::string OutputFileValue(const std::string& path, std::string_view fileName, MrtHost host);

// A line of the mosaic input list for the granule at `path` named `fileName`. mrtmosaic splits
// unquoted lines at blanks and expands "$(" in a listed path (and off Windows takes a path
// with a colon for a Windows one), so such a path is listed by its bare name, which mrtmosaic
// finds in its working folder.
void AppendMosaicListLine(std::string& list, const std::string& path, const std::string& fileName,
                          MrtHost host);

// The projection lines for `projection` with WGS84 and the other parameters at their defaults
// (MrtProjectionLines has them all); with no projection chosen, `previous` unchanged.
ProjectionLines ProjectionLinesFor(Projection projection, const AlbersParameters& albers,
                                   const ProjectionLines& previous);

// The corners of the latitude/longitude window: north and west, south and east, each pair
// joined by a blank, the texts as typed.
struct Corners {
    std::string upperLeft;
    std::string lowerRight;
};
Corners CornersOf(const AreaOfInterest& area);

// A parameter file carries the window only when neither corner is exactly "0 0".
bool HasWindow(const Corners& corners);

// What one parameter file says; the texts must outlive the call that writes it.
struct ParameterFileContent {
    std::string_view input;  // INPUT_FILENAME's value
    std::string_view subset; // SPECTRAL_SUBSET's, inside its brackets
    const Corners* corners;
    std::string_view output; // OUTPUT_FILENAME's value
    const ProjectionLines* projection;
    std::string_view pixelSize;
    std::string_view resampling = "NEAREST_NEIGHBOR"; // RESAMPLING_TYPE's word
};

// The resampling parameter file into `text`, whose room is used again: for a run that renders
// one file after another. Every line ends with `lineEnd`.
void ParameterFileTextInto(std::string& text, const ParameterFileContent& content,
                           std::string_view lineEnd);

} // namespace quarvel
