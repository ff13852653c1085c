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

namespace {

// A word the shell takes as it stands: no blank, quote, glob or other character it reads.
bool PlainWord(const std::string& text) {
    if (text.empty()) {
        return false;
    }
    for (const char c : text) {
        const bool plain = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') ||
                           (c >= '0' && c <= '9') || c == '-' || c == '_' || c == '.' || c == '/' ||
                           c == '+' || c == '=' || c == ':' || c == ',' || c == '@';
        if (!plain) {
            return false;
        }
    }
    return true;
}

// `text` in single quotes, exactly: no ./ in front, as an option must stay one.
std::string Quoted(const std::string& text) {
    if (PlainWord(text)) {
        return text;
    }
    std::string word = "'";
    for (const char c : text) {
        word += c == '\'' ? std::string("'\\''") : std::string(1, c);
    }
    return word + "'";
}

} // namespace

std::string ShellScriptWriter::gdalHeader(bool namesHoldBang) const {
    (void)namesHoldBang;
    return "#!/bin/sh" + lineEnd() + "# " + ScriptHeaderText("shell script") + lineEnd();
}

std::string ShellScriptWriter::command(const std::string& program,
                                       const std::vector<std::string>& arguments) const {
    // A program without a folder is found on PATH; one with a folder is named as it stands.
    // An "=" would make the first word an assignment.
    std::string line = program.find_first_of("/=") == std::string::npos && PlainWord(program)
                           ? program
                           : argument(program);
    for (const std::string& text : arguments) {
        line += ' ';
        line += Quoted(text);
    }
    return line;
}

std::string ShellScriptWriter::startFailureCount() const {
    return "failed=0";
}

std::string ShellScriptWriter::countFailure() const {
    return "[ $? -eq 0 ] || failed=$((failed + 1))";
}

std::string ShellScriptWriter::failureReport(std::size_t programRuns) const {
    return "if [ \"$failed\" -gt 0 ]; then echo \"$failed of " + std::to_string(programRuns) +
           " program runs failed\" >&2; exit 1; fi" + lineEnd();
}

} // namespace quarvel
