#pragma once

#include "core/RunSettings.h"
#include "core/disk/FileSystem.h"
#include "core/engine/mrt/ParameterFile.h"
#include "core/plan/Plan.h"
#include "core/target/Target.h"

#include <memory>
#include <string>
#include <vector>

namespace quarvel {

// One dialect of script: every fact of its own (its file name, its lines and their quoting,
// whether it is made executable), rendering for the system it is given (how paths are
// joined, lines ended and the script encoded there). It renders a plan and touches no disk.
class ScriptWriter {
public:
    // `target` outlives the writer: one of the Target values, never a temporary.
    explicit ScriptWriter(const Target& target) : target_(target) {}
    virtual ~ScriptWriter() = default;

    const Target& target() const { return target_; }
    const std::string& separator() const { return target_.separator; }
    const std::string& lineEnd() const { return target_.lineEnd; }
    MrtHost host() const { return target_.host; }
    TextEncoding scriptEncoding() const { return target_.scriptEncoding; }

    // The script's file name in the source folder.
    virtual std::string scriptName(bool mosaic) const = 0;
    // Whether the script is made executable.
    virtual bool executableScript() const = 0;

    // The whole script for `plan`: the header, then for each folder its folder-change line,
    // its jobs' steps and its cleanup, then the count of the program runs that failed. The
    // script goes on past a failed run, counting it, and ends with a non-zero exit status and
    // one line saying how many failed when any did.
    std::string render(const Plan& plan) const;
    // The same in pieces, for a script written as it is rendered: the header, given whether
    // any line after it holds a "!"; the lines of the folder at `index`, appended to `out`,
    // giving back how many program runs they hold; and the ending for that many runs.
    std::string head(const Plan& plan, bool linesHoldBang) const;
    std::size_t appendFolderLines(const Plan& plan, std::size_t index, std::string& out) const;
    // The stacks of dates after every folder, giving back how many program runs they hold.
    std::size_t appendStackLines(const Plan& plan, std::string& out) const;
    std::string tail(std::size_t programRuns) const;

    // The header lines, each with its line end, for MRT's data folder `dataDir`;
    // `namesHoldBang` tells whether any name the script carries holds a "!".
    virtual std::string header(const std::string& dataDir, bool namesHoldBang) const = 0;
    // Enters the first folder from the source folder.
    virtual std::string enterFirstFolder(const std::string& folder) const = 0;
    // Goes from the previous folder into the next one.
    virtual std::string enterNextFolder(const std::string& folder) const = 0;
    virtual std::string resample(const std::string& program, const std::string& parameterFile,
                                 const std::string& logPath) const = 0;
    virtual std::string mosaic(const std::string& program, const std::string& list,
                               const std::string& subset, const std::string& output) const = 0;
    virtual std::string remove(const std::string& path) const = 0;
    // The header of a script that calls GDAL's programs, which need no MRT data folder.
    virtual std::string gdalHeader(bool namesHoldBang) const = 0;
    // `program` started with `arguments`, each reaching it as one argument exactly.
    virtual std::string command(const std::string& program,
                                const std::vector<std::string>& arguments) const = 0;
    // The line that starts the count of failed program runs at nought, the line after each
    // program's that counts it when it failed, and the line or lines that end the script:
    // when any of the `programRuns` failed, one line naming how many, and a non-zero exit.
    // The lines, each with its line end, that hold the source folder against a run while the
    // script works, given the path of the folder's lock file; `folder` is the source folder.
    virtual std::string folderLock(const std::string& lockPath,
                                   const std::string& folder) const = 0;
    virtual std::string startFailureCount() const = 0;
    virtual std::string countFailure() const = 0;
    virtual std::string failureReport(std::size_t programRuns) const = 0;

    // The line of one step, without its line end.
    std::string step(const Step& step) const;

private:
    const Target& target_;
};

// The dialect a script of `type` is written in.
std::unique_ptr<ScriptWriter> MakeScriptWriter(ScriptType type);

// Whether a rendered line of `plan` may hold a "!": false when no folder name, program or
// argument holds one, since every writer's own words are free of it.
bool LinesMayHoldBang(const Plan& plan);

// The contact line every script begins with, after its comment marker, for a script that
// calls itself `kind` ("BAT file", "shell script").
std::string ScriptHeaderText(const std::string& kind);

// Where every kind of script points MRTDATADIR: the MRT folder text with its last folder
// named "bin" (in any letter case on Windows) replaced by "data"; a text without such a
// folder has every "bin" replaced by "data", scanning left to right.
std::string DataFolderOf(const std::string& mrtDir, MrtHost host);

// Where a plan's MRT jobs point MRTDATADIR: its own data folder, else its MRT folder's.
std::string DataFolderOf(const Plan& plan, MrtHost host);

// The first character of `text` that no script may carry (a double quotation mark or a
// control character other than tab, C1 ones included), or std::string::npos.
std::size_t FindUnsafeCharacter(const std::string& text);

// Throws BatchError naming `shownAs` (the name with its folder) when a name found on disk
// (`what` says which kind) cannot be written into any script safely: when `name` holds a
// double quotation mark or a control character other than tab (or, off Windows, a
// backslash, which would read as a folder separator).
void CheckScriptName(const std::string& name, const std::string& what, const std::string& shownAs);

// Whether CheckScriptName would let `name` pass; cheap, for the names of every granule.
bool ScriptCanCarry(const std::string& name);

} // namespace quarvel
