#pragma once

#include "core/RunSettings.h"
#include "core/target/Target.h"

#include <string>

namespace quarvel {

class FileSystem;
struct Plan;

// An output folder: the source folder's subfolders, under another folder, take the outputs,
// and with them everything the run writes (the parameter files, mosaic lists and mosaics,
// the log, the script, the job records, the cache of granule reads and the folder's lock),
// so that nothing is written under the source folder. Each job works in its folder's
// subfolder of the output folder and names its granules by their paths.

// Whether the run has an output folder other than the source folder. Both folders as the run
// takes them, ending with their separators; an output folder that is the source folder is
// the same as none.
bool HasOutputFolder(const RunSettings& settings);

// The folder the run writes into (ending with its separator): the output folder, or the
// source folder.
std::string OutputRootOf(const RunSettings& settings);

// Throws BatchError where the output choices cannot be honoured: an output folder inside the
// source folder (a later run would list it, or the folder it is in, as a folder of granules,
// and read the mosaics written there), or a format or compression asked of an engine that
// writes plain GeoTIFFs only.
void RefuseOutputChoices(const RunSettings& settings, MrtHost host);

// The output folder (completed with its separator) checked on the disk: refused where a file
// stands in its place or where it is inside the source folder; cleared when it is the source
// folder, reached by the same text or through a link.
void CheckOutputFolder(RunSettings& settings, const Target& target, FileSystem& fs);

// Makes the output folder, with the folders it is in, where they are not there yet.
void MakeOutputFolder(const RunSettings& settings, FileSystem& fs);

// Makes each folder of the plan where its outputs go, when it is not beside its granules.
void MakeOutputSubfolders(const Plan& plan, FileSystem& fs);

} // namespace quarvel
