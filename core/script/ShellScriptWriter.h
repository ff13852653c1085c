#pragma once

#include "core/script/ScriptWriter.h"

namespace quarvel {

// The POSIX shell script for MRT on Linux and macOS. Every name and path is one argument in
// single quotes, so no name can change what the script does; a name that would read as an
// option is written as ./name. A failed cd ends the script, so that no relative command runs
// in the wrong folder.
class ShellScriptWriter : public ScriptWriter {
public:
    explicit ShellScriptWriter(const Target& target = Target::Posix()) : ScriptWriter(target) {}

    std::string scriptName(bool mosaic) const override;
    std::string header(const std::string& dataDir, bool namesHoldBang) const override;
    std::string enterFirstFolder(const std::string& folder) const override;
    std::string enterNextFolder(const std::string& folder) const override;
    std::string resample(const std::string& program, const std::string& parameterFile,
                         const std::string& logPath) const override;
    std::string mosaic(const std::string& program, const std::string& list,
                       const std::string& subset, const std::string& output) const override;
    std::string remove(const std::string& path) const override;
    std::string gdalHeader(bool namesHoldBang) const override;
    std::string command(const std::string& program,
                        const std::vector<std::string>& arguments) const override;
    std::string folderLock(const std::string& lockPath, const std::string& folder) const override;
    std::string startFailureCount() const override;
    std::string countFailure() const override;
    std::string failureReport(std::size_t programRuns) const override;
    bool executableScript() const override { return true; }

    // `text` as one shell word.
    static std::string argument(const std::string& text);
};

} // namespace quarvel
