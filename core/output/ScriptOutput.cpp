#include "core/output/ScriptOutput.h"

#include "core/BatchError.h"
#include "core/output/ReplacingFile.h"
#include "core/plan/PlanWriter.h"

namespace quarvel {

namespace {

// The script in place of the plan's. Its header says whether a later line holds a "!", which
// only names with one can cause; without them the script is written as it is rendered, a few
// appends of about a mebibyte each, rather than held whole.
void WriteScript(const Plan& plan, const ScriptWriter& writer, FileSystem& fs) {
    ReplacingFile::Options options;
    options.encoding = writer.scriptEncoding();
    options.executable = writer.executableScript();
    if (LinesMayHoldBang(plan)) {
        ReplacingFile::Write(fs, plan.scriptPath, writer.render(plan), options);
        return;
    }
    options.inPieces = true;
    ReplacingFile script(fs, plan.scriptPath, options);
    script.piece() += writer.head(plan, false);
    std::size_t programRuns = 0;
    for (std::size_t i = 0; i < plan.folders.size(); ++i) {
        programRuns += writer.appendFolderLines(plan, i, script.piece());
        script.written();
    }
    programRuns += writer.appendStackLines(plan, script.piece());
    script.piece() += writer.tail(programRuns);
    script.commit();
}

} // namespace

std::size_t WritePlan(const Plan& plan, const ScriptWriter& writer, FileSystem& fs) {
    const std::size_t written = WriteFolderFiles(plan, writer.target(), fs);
    try {
        WriteScript(plan, writer, fs);
    } catch (const BatchError& error) {
        throw error.withNote("No script was written, and an earlier script stays as it was; "
                             "the lists and parameter files of every folder were written.");
    }
    return written + 1;
}

ScriptOutput::ScriptOutput(ScriptType type) : writer_(MakeScriptWriter(type)) {}

std::size_t ScriptOutput::write(const Plan& plan, FileSystem& fs,
                                std::vector<std::string>& warnings) const {
    (void)warnings;
    return WritePlan(plan, *writer_, fs);
}

} // namespace quarvel
