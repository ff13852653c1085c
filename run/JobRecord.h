#pragma once

#include "core/FileSystem.h"
#include "core/OutputNames.h"
#include "core/Plan.h"

#include <string>
#include <vector>

namespace quarvel {

// What a run keeps of its jobs, in the folder ".quarvel" of the source folder: a job log and,
// once the job has succeeded, a record of what it ran on. A later run skips a job whose
// record still matches. A record is written under a temporary name and renamed into place, so
// that it needs no lock on a shared file system and a job killed at any moment leaves none.

// The run folder of `plan`, ending with `separator`.
std::string RunFolderOf(const Plan& plan, const std::string& separator);

// A name for `job` that stays the same from one plan of the folder to the next (its folder,
// what it works on, and the mode), so that records and logs find their job again.
std::string JobKey(const Plan& plan, const Job& job);

std::string RecordPathOf(const Plan& plan, const Job& job, const std::string& separator);
std::string JobLogPathOf(const Plan& plan, const Job& job, const std::string& separator);

// What a job ran on: its steps, the text of the parameter files they read, and the size and
// modification of each input (in the order of Job::inputs; a missing input counts as such).
std::string JobFingerprint(const Plan& plan, const Job& job,
                           const std::vector<std::optional<FileStamp>>& inputs);

// The stamps of a job's inputs as `fs` sees them now.
std::vector<std::optional<FileStamp>> InputStamps(const Job& job, const FileSystem& fs);

// The text of a job's record.
std::string RecordText(const Plan& plan, const Job& job, const std::string& fingerprint);

// Whether the record of `job` on disk matches what the job would run on now.
bool RecordMatches(const Plan& plan, const Job& job, const std::string& separator,
                   const FileSystem& fs);

// Writes the record of a job that succeeded: under a temporary name first, then renamed.
void WriteRecord(const Plan& plan, const Job& job, const std::string& separator, FileSystem& fs);

} // namespace quarvel
