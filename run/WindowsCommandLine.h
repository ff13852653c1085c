#pragma once

#include <string>
#include <vector>

namespace quarvel {

// One argument as a Windows program's C runtime (CommandLineToArgvW) reads it back: bare when
// it holds no blank, tab or quote and is not empty; otherwise in double quotes, with each quote
// escaped by a backslash and every backslash before a quote (or before the closing quote)
// doubled.
std::string QuoteWindowsArgument(const std::string& argument);

// The whole command line: the program, then each argument, separated by blanks.
std::string WindowsCommandLine(const std::string& program,
                               const std::vector<std::string>& arguments);

} // namespace quarvel
