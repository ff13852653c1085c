#include "run/WindowsCommandLine.h"

#include "core/script/Quoting.h"

namespace quarvel {

std::string QuoteWindowsArgument(const std::string& argument) {
    // A line break or vertical tab is quoted too, as some programs split at them.
    return WindowsArgument(argument, argument.find_first_of("\n\v") != std::string::npos);
}

std::string WindowsCommandLine(const std::string& program,
                               const std::vector<std::string>& arguments) {
    // The program's own name is read by other rules (no backslash escapes): quotes around it
    // are enough, since a path cannot hold a quote.
    std::string line = program.find_first_of(" \t") == std::string::npos && !program.empty()
                           ? program
                           : "\"" + program + "\"";
    for (const std::string& argument : arguments) {
        line += ' ';
        line += QuoteWindowsArgument(argument);
    }
    return line;
}

} // namespace quarvel
