#pragma once

// The lines every written script holds to count the program runs that failed: one that starts
// the count after the header, one after each program's line, and the ending that reports them;
// and the lines after the count's start that hold the source folder against a run.

#include <string>

namespace quarvel::test {

inline const std::string BatchStartCount = "set failed=0";
inline const std::string BatchCount =
    "if errorlevel 1 (set /a failed+=1) else if not errorlevel 0 set /a failed+=1";
inline std::string BatchReport(int programRuns) {
    return "if not %failed%==0 echo %failed% of " + std::to_string(programRuns) +
           " program runs failed>&2";
}
inline const std::string BatchExit = "if not %failed%==0 exit /b 1";

inline const std::string ShellStartCount = "failed=0";
inline const std::string ShellCount = "[ $? -eq 0 ] || failed=$((failed + 1))";
inline std::string ShellReport(int programRuns) {
    return "if [ \"$failed\" -gt 0 ]; then echo \"$failed of " + std::to_string(programRuns) +
           " program runs failed\" >&2; exit 1; fi";
}

// The lock lines of a script for the source folder `source` (ending with its separator), as one
// text whose lines but the last end with the dialect's line end.
inline std::string BatchLock(const std::string& source) {
    const std::string lock = "\"" + source + ".quarvel.lock\"";
    return "set holder=\r\nif exist " + lock + " set /p holder=<" + lock + "\r\nif exist " + lock +
           " echo Another run is working on the folder \"" + source + "\": %holder%; remove " +
           lock + " if none is>&2\r\nif exist " + lock + " exit /b 1";
}

inline std::string ShellLock(const std::string& source) {
    const std::string refusal = "echo \"Another run is working on this folder (${holder:-a run "
                                "that is just starting}): \\\"$folder\\\"\" >&2; exit 1; fi";
    return "folder='" + source + "'; lock='" + source +
           ".quarvel.lock'\n"
           "if [ -L \"$lock\" ] || { [ -e \"$lock\" ] && [ ! -f \"$lock\" ]; }; then echo "
           "\"Something "
           "other than a regular file stands at the lock file: $lock\" >&2; exit 1; fi\n"
           "if command -v flock >/dev/null 2>&1; then\n"
           "    exec 9>>\"$lock\"\n"
           "    if ! flock -n 9 || { [ -e /dev/fd/9 ] && [ ! /dev/fd/9 -ef \"$lock\" ]; }; then "
           "holder=$(head -n 1 \"$lock\"); " +
           refusal +
           "\n"
           "    trap 'rm -f \"$lock\"' EXIT\n"
           "    trap 'exit 129' HUP; trap 'exit 130' INT; trap 'exit 143' TERM\n"
           "    echo \"pid $$ on $(uname -n) since $(date -u +%Y-%m-%dT%H:%M:%SZ)\" >\"$lock\"\n"
           "else\n"
           "    holder=$(head -n 1 \"$lock\" 2>/dev/null); set -f; set -- $holder; set +f\n"
           "    if [ \"$1\" = pid ] && { [ \"$4\" != \"$(uname -n)\" ] || kill -0 \"$2\" "
           "2>/dev/null; }; "
           "then " +
           refusal + "\nfi";
}

} // namespace quarvel::test
