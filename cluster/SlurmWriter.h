#pragma once

#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/output/PlanOutput.h"
#include "core/plan/Plan.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// The files of a run on a SLURM cluster, beside each folder's parameter files:
// - the job list, one line per job: a POSIX sh command that needs nothing but MRT on the
//   node (it enters the job's folder, runs the job's steps with MRT's log going to the job's
//   own log, then writes the job's record by temporary name and rename). GNU parallel runs
//   it as it is;
// - the array job, whose task N runs line N + 1 (after the offset its first argument gives);
// - the cleanup job, the folders' cleanup steps;
// - the submission script, which submits as many arrays as the cluster's MaxArraySize needs
//   and the cleanup after all of them.

inline constexpr const char* ArrayScriptName = "!process-modis.sbatch";
inline constexpr const char* CleanupScriptName = "!process-modis-cleanup.sbatch";

std::string JobListName(bool mosaic);

// The line of one job, without its line end.
std::string JobListLine(const Plan& plan, const Job& job, const std::string& recordText);

std::string ArrayScriptText(const Plan& plan, const ClusterOptions& options);
std::string CleanupScriptText(const Plan& plan, const ClusterOptions& options);
std::string SubmitScriptText(const Plan& plan, const ClusterOptions& options);

// What a cluster option's value is: a text sbatch reads as it is, or a count of tasks.
enum class ClusterValue { Text, TaskCount };

// What is wrong with one cluster option (`name` as the user knows it), or the empty text when
// nothing is: a blank or a control character would split the line sbatch reads it from, and
// a count of tasks (the most running at once) is a positive whole number.
std::string ClusterOptionProblem(const std::string& name, const std::string& value,
                                 ClusterValue kind);

// Throws BatchError for the first option with a problem.
void CheckClusterOptions(const ClusterOptions& options);

// Writes the job list under its temporary name, in pieces of about a mebibyte, and renames it
// into place: every job with `overwrite`, else those whose records do not match, each line
// ending in the record it will write, computed from the disk as it is now. Returns the number
// of jobs listed.
std::size_t WriteJobList(const Plan& plan, bool overwrite, FileSystem& fs);

// Writes each folder's files, then the run folder, the job list, the array job (only when the
// list holds a job; an earlier one is removed otherwise), the cleanup job and the submission
// script, each under a temporary name renamed into place. Adds a warning when no job is
// left to run. Returns the number of files written.
std::size_t WriteSlurmFiles(const Plan& plan, const ClusterOptions& options, bool overwrite,
                            FileSystem& fs, std::vector<std::string>& warnings);

} // namespace quarvel
