#pragma once

#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"
#include "core/target/Target.h"

#include <cstddef>
#include <string>

namespace quarvel {

// Refuses, before anything is written, a planned name the file system cannot hold: a folder
// or granule name outside the code pages the files are written in, or a name or path of a file
// the run or MRT will make beyond the file system's limits.
void CheckPlanFits(const Plan& plan, const Target& target, const FileSystem& fs);

// The first half of WritePlan: each folder's files in order, in the code page MRT reads them
// in on `target`, for an output that writes something else than one script. Returns the
// number of files written.
std::size_t WriteFolderFiles(const Plan& plan, const Target& target, FileSystem& fs);

// Whether the script written for `plan` still does its work after the plan's jobs have run: only
// when no folder's cleanup removes a file the script reads. A run cleans up each folder whose
// jobs all succeeded, and a granule's parameter file goes with it in every mode, so a script
// kept beside such a run would fail on every job it holds.
bool ScriptOutlivesRun(const Plan& plan);

// Called once the plan's jobs have run, with the folder still held: removes the plan's script
// when it would no longer work, and gives back the line the run's summary ends with to say so,
// or nothing when the script stays.
std::string SettleScriptAfterRun(const Plan& plan, FileSystem& fs);

} // namespace quarvel
