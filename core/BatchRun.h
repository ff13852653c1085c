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

// One Create Batch run: gathers the inputs into `job`, then for each subfolder writes its
// list and parameter files and adds its folder-change line and command lines to the script,
// which appears at its path only when the whole run succeeded. Throws BatchError at the
// first failing step; files written for earlier folders stay, and the error says so.
class BatchRun {
public:
    BatchRun(const BatchInputs& inputs, BatchJob& job, FileSystem& fs);

    RunSummary Run();

    // The steps of one folder job, public so that each can be exercised on its own. The
    // folder's command lines are added to `script()`.
    void WriteFolderJobs();
    void ListGranules();
    void WriteParameterFiles();

    // The script's lines after its header, as far as the run has come.
    const std::string& script() const { return script_; }

private:
    void ListSubfolders();
    void CheckTypedPath(const std::string& text, const std::string& what) const;
    void CheckFoundName(const std::string& name, const std::string& what,
                        const std::string& shownAs) const;
    void CheckNameLength(const std::string& folder, const std::string& name) const;
    void RefuseSharedNames(const std::string& folder) const;
    void WriteScript();
    void AppendLine(const std::string& text);

    BatchInputs inputs_; // as typed, with the folders' separators completed
    BatchJob& job_;
    FileSystem& fs_;
    std::unique_ptr<ScriptWriter> writer_;
    std::vector<std::string> granuleFiles_; // the listed names, as the folder reports them
    std::string script_;
    RunSummary summary_;
};

// Runs a whole Create Batch pass.
RunSummary CreateBatch(const BatchInputs& inputs, BatchJob& job, FileSystem& fs);

} // namespace quarvel
