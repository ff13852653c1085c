#pragma once

#include <string>
#include <string_view>

namespace quarvel {

// The quoting rules every writer of commands shares, each written once: a POSIX shell's
// single quotes, and the words a Windows program's C runtime splits its command line into.

// `text` as one POSIX shell word in single quotes, exactly as it stands: each single quote
// closes the quotes, is escaped, and opens them again.
std::string ShellQuoted(std::string_view text);
// The same, added to the end of `out`.
void AppendShellQuoted(std::string& out, std::string_view text);

// `text` as the C runtime of a Windows program (CommandLineToArgvW) reads it back as one
// argument: bare when it is not empty, holds no blank, tab or double quote and `quote` is
// false; otherwise in double quotes, with each quote escaped by a backslash and every
// backslash before a quote (or before the closing quote) doubled.
std::string WindowsArgument(std::string_view text, bool quote = false);

} // namespace quarvel
