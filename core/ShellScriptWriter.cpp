#include "core/ShellScriptWriter.h"

namespace quarvel {

std::string ShellScriptWriter::argument(const std::string& text) {
    std::string word = "'";
    if (!text.empty() && text[0] == '-') {
        word += "./";
    }
    for (char c : text) {
        if (c == '\'') {
            word += "'\\''";
        } else {
            word += c;
        }
    }
    return word + "'";
}

std::string ShellScriptWriter::scriptName(bool mosaic) const {
    return mosaic ? "!process-modis-mosaics.sh" : "!process-modis.sh";
}

const std::string& ShellScriptWriter::separator() const {
    static const std::string slash = "/";
    return slash;
}

const std::string& ShellScriptWriter::lineEnd() const {
    static const std::string lf = "\n";
    return lf;
}

std::string ShellScriptWriter::header(const std::string& mrtDir, bool namesHoldBang) const {
    (void)namesHoldBang;
    return "#!/bin/sh" + lineEnd() + "# " + ScriptHeaderText("shell script") + lineEnd() +
           "export MRTDATADIR=" + argument(DataFolderOf(mrtDir, host())) + lineEnd();
}

std::string ShellScriptWriter::enterFirstFolder(const std::string& folder) const {
    // With no subfolders the script works where it was started; a bare cd would go home. A
    // name without a folder before it would be looked up along CDPATH.
    return "cd " + argument(folder.empty() ? "." : "./" + folder) + " || exit 1";
}

std::string ShellScriptWriter::enterNextFolder(const std::string& folder) const {
    return "cd " + argument("../" + folder) + " || exit 1";
}

std::string ShellScriptWriter::resample(const std::string& program,
                                        const std::string& parameterFile,
                                        const std::string& logPath) const {
    return argument(program) + " -p " + argument(parameterFile) + " -g " + argument(logPath);
}

std::string ShellScriptWriter::mosaic(const std::string& program, const std::string& subset,
                                      const std::string& output) const {
    return argument(program) + " -i 'files.prm' -s " + argument(subset) + " -o " + argument(output);
}

std::string ShellScriptWriter::remove(const std::string& path) const {
    return "rm -f " + argument(path);
}

} // namespace quarvel
