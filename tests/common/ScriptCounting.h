#pragma once

// The lines every written script holds to count the program runs that failed: one that starts
// the count after the header, one after each program's line, and the ending that reports them.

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

} // namespace quarvel::test
