#pragma once

#include "BatchInputs.h"

#include <memory>
#include <string>

namespace quarvel {

// The text of every kind of line of a generated script, and the conventions of the files
// written beside it. One writer per kind of script; the run asks it for each line and never
// builds script text itself. Lines are returned without their line end.
class ScriptWriter {
public:
    virtual ~ScriptWriter() = default;

    // The script's file name in the source folder.
    virtual std::string scriptName(bool mosaic) const = 0;
    // What joins a folder and a name inside it.
    virtual const std::string& separator() const = 0;
    // What ends every line of the script, the parameter files and the mosaic list.
    virtual const std::string& lineEnd() const = 0;

    // The header lines, each with its line end, for the MRT folder text `mrtDir`.
    virtual std::string header(const std::string& mrtDir) const = 0;
    // Enters the first folder from the source folder.
    virtual std::string enterFirstFolder(const std::string& folder) const = 0;
    // Goes from the previous folder into the next one.
    virtual std::string enterNextFolder(const std::string& folder) const = 0;
    virtual std::string resample(const std::string& program, const std::string& parameterFile,
                                 const std::string& logPath) const = 0;
    virtual std::string mosaic(const std::string& program, const std::string& subset,
                               const std::string& output) const = 0;
    virtual std::string remove(const std::string& path) const = 0;

    // Whether the files the script's programs open are found only by their exact letter case,
    // so that a granule's parameter file must name it as listed rather than by its
    // upper-cased base name.
    virtual bool caseSensitiveFiles() const = 0;
};

std::unique_ptr<ScriptWriter> MakeScriptWriter(ScriptType type);

// The text of the first header line of every script, after its comment marker.
extern const char* const ScriptHeaderText;

// The MRT folder text with every "bin" replaced by "data", scanning left to right: where
// every kind of script points MRTDATADIR.
std::string DataFolderOf(const std::string& mrtDir);

// The first character of `text` that no script may carry (a double quotation mark or a
// control character other than tab), or std::string::npos.
std::size_t FindUnsafeCharacter(const std::string& text);

// Throws BatchError when a name found on disk (`what` says which kind) cannot be written into
// any script safely: when `name` holds a double quotation mark or a control character other
// than tab (or, off Windows, a backslash, which would read as a folder separator).
void CheckScriptName(const std::string& name, const std::string& what);

} // namespace quarvel
