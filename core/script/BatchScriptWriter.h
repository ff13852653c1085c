#pragma once

#include "core/script/ScriptWriter.h"

namespace quarvel {

// The Windows command script. A name or path that cmd would split or interpret (a blank, a
// tab, & | < > ^ ( ) , ; = %) is passed as one argument in double quotes, with every % doubled;
// every other text is written exactly as built.
class BatchScriptWriter : public ScriptWriter {
public:
    explicit BatchScriptWriter(const Target& target = Target::Windows()) : ScriptWriter(target) {}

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
    bool executableScript() const override { return false; }

    // `text` as one cmd argument.
    static std::string argument(const std::string& text);
};

} // namespace quarvel
