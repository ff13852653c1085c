#pragma once

#include "core/disk/FileSystem.h"
#include "core/plan/Plan.h"
#include "run/JobRunner.h"

#include <string>

namespace quarvel {

// The texts a run shows: the same in the terminal, in a log and in the window.

// "0.4 s", "12.0 s", "2 min 05 s", "1 h 02 min".
std::string DurationText(double seconds);

// "12 done, 1 failed, 8 running of 300; 1 min 02 s elapsed, about 4 min 10 s left"
std::string StatusText(const RunProgress& progress);

// What names a job for the user: its folder and its granule or band ("week01 X.hdf"; the
// folder is "." when the source folder is processed itself).
std::string JobName(const Plan& plan, const Job& job);

// One line for a job that finished:
// "[12/300] week01 MOD13Q1.A2009001.H20V02.005.2009018000000.hdf ok 3.1 s" or
// "[13/300] week01 X.hdf failed: resample exited with 3 (0.4 s)".
std::string JobLine(const Plan& plan, const Job& job, const JobResult& result,
                    const RunProgress& progress);

// The closing text: the counts, then each failed job with its reason and the last lines of
// its log, then where the whole log is.
std::string SummaryText(const Plan& plan, const RunReport& report, const FileSystem& fs,
                        const std::string& separator);

// The last `count` lines of `text` that hold more than blanks.
std::vector<std::string> LastLines(const std::string& text, std::size_t count);

} // namespace quarvel
