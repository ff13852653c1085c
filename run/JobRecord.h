#pragma once

#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"
#include "core/target/OutputNames.h"
#include "run/OutputFinder.h"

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

// An output a job left, by its name in the job's working folder, as it was when the job
// succeeded.
struct RecordedOutput {
    std::string name;
    FileStamp stamp;
};

// The text of a job's record. Without outputs it is the record the cluster's job lines write
// (they know no output before it is made); the runner's records also name every output with
// its size and modification.
std::string RecordText(const Plan& plan, const Job& job, const std::string& fingerprint);
std::string RecordText(const Plan& plan, const Job& job, const std::string& fingerprint,
                       const std::vector<RecordedOutput>& outputs);

// Whether the record of `job` on disk matches what the job would run on now (its steps,
// parameter files and inputs), whatever its outputs are.
bool RecordMatches(const Plan& plan, const Job& job, const std::string& separator,
                   const FileSystem& fs);

// Why `job` must run again, or nothing when it is done: its record matches and every output
// is still as the record names it (size and modification). For a record that names no output
// (the cluster's), each expected output must be there and, when `finder` is given, be a whole
// TIFF; without one its presence is not looked at.
std::string NotDoneBecause(const Plan& plan, const Job& job, const std::string& separator,
                           const FileSystem& fs, const OutputFinder* finder);

// Writes the record of a job that succeeded, naming `outputs` (without any, the job lines'
// form): under a temporary name first, then renamed.
void WriteRecord(const Plan& plan, const Job& job, const std::string& separator, FileSystem& fs,
                 const std::vector<RecordedOutput>& outputs = {});

// The mark a job stopped by an interrupt leaves beside its log, so that --status tells it
// from a job that failed. Removing it when nothing is there is no error.
std::string StoppedMarkPathOf(const Plan& plan, const Job& job, const std::string& separator);
void MarkStopped(const Plan& plan, const Job& job, const std::string& separator, FileSystem& fs);

} // namespace quarvel
