#include "core/script/ShellScriptWriter.h"

#include "core/script/Quoting.h"

namespace quarvel {

std::string ShellScriptWriter::argument(const std::string& text) {
    return !text.empty() && text[0] == '-' ? ShellQuoted("./" + text) : ShellQuoted(text);
}

std::string ShellScriptWriter::scriptName(bool mosaic) const {
    return mosaic ? "!process-modis-mosaics.sh" : "!process-modis.sh";
}

std::string ShellScriptWriter::header(const std::string& dataDir, bool namesHoldBang) const {
    (void)namesHoldBang;
    return "#!/bin/sh" + lineEnd() + "# " + ScriptHeaderText("shell script") + lineEnd() +
           "export MRTDATADIR=" + argument(dataDir) + lineEnd();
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

std::string ShellScriptWriter::mosaic(const std::string& program, const std::string& list,
                                      const std::string& subset, const std::string& output) const {
    return argument(program) + " -i " + argument(list) + " -s " + argument(subset) + " -o " +
           argument(output);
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
    return PlainWord(text) ? text : ShellQuoted(text);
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

// The lock as a run takes it: an flock on the lock file, held from the first program to the
// end (the programs inherit it, so a script killed while one runs still holds the folder),
// the holder's line in the file, and the file removed while still held. Where there is no
// flock command (macOS) the script cannot hold the folder; it still refuses to start while the
// line names a live process of this host, or any of another.
std::string ShellScriptWriter::folderLock(const std::string& lockPath,
                                          const std::string& folder) const {
    const std::string refusal = "Another run is working on this folder (${holder:-a run that is "
                                "just starting}): \\\"$folder\\\"";
    std::string lines;
    const auto line = [&](const std::string& text) {
        lines += text;
        lines += lineEnd();
    };
    line("folder=" + argument(folder) + "; lock=" + argument(lockPath));
    line("if [ -L \"$lock\" ] || { [ -e \"$lock\" ] && [ ! -f \"$lock\" ]; }; then echo "
         "\"Something other than a regular file stands at the lock file: $lock\" >&2; exit 1; fi");
    line("if command -v flock >/dev/null 2>&1; then");
    line("    exec 9>>\"$lock\"");
    line("    if ! flock -n 9 || { [ -e /dev/fd/9 ] && [ ! /dev/fd/9 -ef \"$lock\" ]; }; then "
         "holder=$(head -n 1 \"$lock\"); echo \"" +
         refusal + "\" >&2; exit 1; fi");
    line("    trap 'rm -f \"$lock\"' EXIT");
    line("    trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM");
    line("    echo \"pid $$ on $(uname -n) since $(date -u +%Y-%m-%dT%H:%M:%SZ)\" >\"$lock\"");
    line("else");
    line("    holder=$(head -n 1 \"$lock\" 2>/dev/null); set -f; set -- $holder; set +f");
    line("    if [ \"$1\" = pid ] && { [ \"$4\" != \"$(uname -n)\" ] || kill -0 \"$2\" "
         "2>/dev/null; }; "
         "then echo \"" +
         refusal + "\" >&2; exit 1; fi");
    line("fi");
    return lines;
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
