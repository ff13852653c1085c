#include "core/script/BatchScriptWriter.h"

#include "core/script/Quoting.h"
#include "core/text/Text.h"

namespace quarvel {

namespace {

bool NeedsQuotes(const std::string& text) {
    static constexpr CharacterSet cmdSpecial(" \t&|<>^(),;=%");
    return cmdSpecial.foundIn(text);
}

std::string DoublePercents(const std::string& text) {
    std::string out;
    out.reserve(text.size() + 2);
    for (char c : text) {
        out += c;
        if (c == '%') {
            out += '%';
        }
    }
    return out;
}

// `text` as one cmd argument, added to the end of `line`: the command lines of a run are
// built in one text each rather than from a temporary per argument.
void AppendArgument(std::string& line, const std::string& text) {
    if (!NeedsQuotes(text)) {
        line += text;
        return;
    }
    line += '"';
    line += DoublePercents(text);
    line += '"';
}

} // namespace

std::string BatchScriptWriter::argument(const std::string& text) {
    std::string word;
    AppendArgument(word, text);
    return word;
}

std::string BatchScriptWriter::scriptName(bool mosaic) const {
    return mosaic ? "!process-modis-mosaics.bat" : "!process-modis.bat";
}

std::string BatchScriptWriter::header(const std::string& dataDir, bool namesHoldBang) const {
    const std::string setLine = NeedsQuotes(dataDir)
                                    ? "set \"MRTDATADIR=" + DoublePercents(dataDir) + "\""
                                    : "set MRTDATADIR=" + dataDir;
    // Where cmd runs with delayed expansion on, a "!" would be expanded even inside quotes.
    const std::string setLocal =
        namesHoldBang ? "setlocal DisableDelayedExpansion" + lineEnd() : std::string();
    return "REM " + ScriptHeaderText("BAT file") + lineEnd() + setLocal + setLine + lineEnd();
}

std::string BatchScriptWriter::enterFirstFolder(const std::string& folder) const {
    return "cd " + argument(folder);
}

std::string BatchScriptWriter::enterNextFolder(const std::string& folder) const {
    return "cd " + argument("../" + folder);
}

std::string BatchScriptWriter::resample(const std::string& program,
                                        const std::string& parameterFile,
                                        const std::string& logPath) const {
    std::string line;
    line.reserve(program.size() + parameterFile.size() + logPath.size() + 16);
    AppendArgument(line, program);
    line += " -p ";
    AppendArgument(line, parameterFile);
    line += " -g ";
    AppendArgument(line, logPath);
    return line;
}

std::string BatchScriptWriter::mosaic(const std::string& program, const std::string& list,
                                      const std::string& subset, const std::string& output) const {
    std::string line;
    line.reserve(program.size() + list.size() + subset.size() + output.size() + 32);
    AppendArgument(line, program);
    line += " -i ";
    AppendArgument(line, list);
    line += " -s \"";
    line += subset;
    line += "\" -o ";
    AppendArgument(line, output);
    return line;
}

std::string BatchScriptWriter::remove(const std::string& path) const {
    std::string line;
    line.reserve(path.size() + 8);
    line += "del ";
    AppendArgument(line, path);
    return line;
}

namespace {

// The argv word as cmd must read it to hand it on unchanged. cmd takes every double quote
// for the start or the end of a quoted stretch, also one escaped for the C runtime; outside
// such stretches its operators are escaped with ^. A % is doubled anywhere, as a script reads
// %% as one.
void AppendCmdWord(std::string& line, const std::string& word) {
    bool quoted = false;
    for (const char c : word) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == '%') {
            line += '%';
        } else if (!quoted && (c == '&' || c == '|' || c == '<' || c == '>' || c == '^' ||
                               c == '(' || c == ')')) {
            line += '^';
        }
        line += c;
    }
}

} // namespace

std::string BatchScriptWriter::gdalHeader(bool namesHoldBang) const {
    const std::string setLocal =
        namesHoldBang ? "setlocal DisableDelayedExpansion" + lineEnd() : std::string();
    return "REM " + ScriptHeaderText("BAT file") + lineEnd() + setLocal;
}

std::string BatchScriptWriter::command(const std::string& program,
                                       const std::vector<std::string>& arguments) const {
    std::string line;
    // cmd finds the program by the first word it reads; quotes keep its folder in one piece.
    AppendArgument(line, program);
    for (const std::string& text : arguments) {
        line += ' ';
        // cmd splits at , ; = as well; the C runtime takes quotes around any word.
        AppendCmdWord(line, WindowsArgument(text, NeedsQuotes(text)));
    }
    return line;
}

// cmd can neither hold a byte-range lock nor learn its own process id, so the script cannot
// take the folder's lock as a run does, nor tell a live holder from a dead one: it refuses to
// start while a lock file is there, naming the line that says who holds it. A run that died
// leaves the file behind; the next --run takes it over, or it is removed by hand. The message
// holds no bracket outside quotes, which Wine's cmd takes for a block inside the "if".
std::string BatchScriptWriter::folderLock(const std::string& lockPath,
                                          const std::string& folder) const {
    const std::string quoted = "\"" + DoublePercents(lockPath) + "\"";
    const std::string held = "if exist " + quoted + " ";
    return "set holder=" + lineEnd() + held + "set /p holder=<" + quoted + lineEnd() + held +
           "echo Another run is working on the folder \"" + DoublePercents(folder) +
           "\": %holder%; remove " + quoted + " if none is>&2" + lineEnd() + held + "exit /b 1" +
           lineEnd();
}

std::string BatchScriptWriter::startFailureCount() const {
    return "set failed=0";
}

// "if errorlevel 1" holds for an exit status of 1 or more only; a program that crashed ends
// with a negative one (an NTSTATUS such as 0xC0000005), which "not errorlevel 0" catches.
std::string BatchScriptWriter::countFailure() const {
    return "if errorlevel 1 (set /a failed+=1) else if not errorlevel 0 set /a failed+=1";
}

// Two lines, each a whole "if", rather than one joined by "&". The redirection follows the
// last word directly, as echo would print a blank before it.
std::string BatchScriptWriter::failureReport(std::size_t programRuns) const {
    return "if not %failed%==0 echo %failed% of " + std::to_string(programRuns) +
           " program runs failed>&2" + lineEnd() + "if not %failed%==0 exit /b 1" + lineEnd();
}

} // namespace quarvel
