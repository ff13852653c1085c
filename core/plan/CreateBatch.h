#pragma once

#include "core/GranuleReader.h"
#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/output/PlanOutput.h"
#include "core/plan/Plan.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {

// What a finished run did, for the closing message.
struct RunSummary {
    std::size_t folders = 0;
    std::size_t granules = 0;
    std::size_t leftOut = 0; // granules the dates and tiles asked for left out
    std::size_t filesWritten = 0;
    std::string batchPath;
    // What the user should know before starting MRT on the script; the files are written
    // all the same.
    std::vector<std::string> warnings;
    // The projection lines the parameter files carry, for the next run to keep.
    ProjectionLines projection;
};

// A whole Create Batch run: lists the source folder, plans the jobs, checks, then writes every
// folder's files and the script, holding the source folder for itself meanwhile. Folders
// without a separator at their end get one. Throws BatchError at the first failure; nothing
// is written before the plan is complete and checked.
RunSummary CreateBatch(const RunSettings& settings, FileSystem& fs);

// The same, handing back the plan it wrote, for whoever runs its jobs. With a `reader`, the
// first granule of each folder is read for what it holds, and every granule's metadata is
// checked (CheckGranules) before anything is written. With `held`, the source folder is not
// given back on return: the lock is handed to `held`, for the run of the plan's jobs to keep
// until its last job ended, so that no other run writes its files in between.
RunSummary CreateBatch(const RunSettings& settings, FileSystem& fs, Plan& plan,
                       const GranuleReader* reader = nullptr,
                       std::unique_ptr<FolderLock>* held = nullptr);

// The same, writing the checked plan through `output` in place of the script of the settings'
// type.
RunSummary CreateBatch(const RunSettings& settings, FileSystem& fs, Plan& plan,
                       const GranuleReader* reader, const PlanOutput& output,
                       std::unique_ptr<FolderLock>* held = nullptr);

// Lists and plans the run exactly as CreateBatch does, but writes nothing and takes no lock:
// for whoever only looks at what a run would do.
Plan PlanBatch(const RunSettings& settings, FileSystem& fs, const GranuleReader* reader = nullptr);

} // namespace quarvel
