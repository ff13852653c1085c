#pragma once

#include "BatchInputs.h"
#include "BatchJob.h"
#include "FileSystem.h"
#include "ScriptWriter.h"

#include <cstddef>
#include <memory>
#include <string>
#include <vector>

namespace quarvel {

// What a finished run did, for the closing message.
struct RunSummary {
    std::size_t folders = 0;
    std::size_t granules = 0;
    std::size_t filesWritten = 0;
    std::string batchPath;
    // What the user should know before starting MRT on the script; the files are written
    // all the same.
    std::vector<std::string> warnings;
};

// One Create Batch run: gathers the inputs into `job`, writes the script header, then for
// each subfolder its folder-change line and its folder job. Throws BatchError at the first
// failing step; whatever was written before stays.
class BatchRun {
public:
    BatchRun(const BatchInputs& inputs, BatchJob& job, FileSystem& fs);

    RunSummary Run();

    // The steps of one folder job, public so that each can be exercised on its own.
    void WriteFolderJobs();
    void ListGranules();
    void WriteParameterFiles();

private:
    void CheckBeforeWriting();
    void CheckFolderBeforeWriting(const std::string& folder);
    void CheckTypedPath(const std::string& text, const std::string& what) const;
    void CheckFoundName(const std::string& name, const std::string& what) const;
    bool IsOwnMosaic(const std::string& fileName) const;
    void AppendToScript(const std::string& lines);
    std::string JoinLine(const std::string& text) const;
    void AppendLine(std::string& lines, const std::string& text) const;

    const BatchInputs& inputs_;
    BatchJob& job_;
    FileSystem& fs_;
    std::unique_ptr<ScriptWriter> writer_;
    std::vector<std::string> granuleFiles_; // the listed names, as the folder reports them
    RunSummary summary_;
};

// Runs a whole Create Batch pass.
RunSummary CreateBatch(const BatchInputs& inputs, BatchJob& job, FileSystem& fs);

} // namespace quarvel
