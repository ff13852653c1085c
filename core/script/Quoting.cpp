/*
 * Wraps a text in quotes so that a POSIX shell, or the argument parser of the Windows C runtime,
 * reads it back as one word.
 */
#include "core/script/Quoting.h"

namespace quarvel {

void AppendShellQuoted(std::string& out, std::string_view text) {
    out += '\'';
    for (const char c : text) {
        if (c == '\'') {
            // No escape works inside single quotes, so the stretch is closed, a quote escaped, and
            // a new stretch opened.
            out += "'\\''";
        } else {
            out += c;
        }
    }
    out += '\'';
}

std::string ShellQuoted(std::string_view text) {
    std::string word;
    word.reserve(text.size() + 2);
    AppendShellQuoted(word, text);
    return word;
}

// Empty text is quoted even without `quote`, else the argument would vanish.
std::string WindowsArgument(std::string_view text, bool quote) {
    if (!quote && !text.empty() && text.find_first_of(" \t\"") == std::string_view::npos) {
        return std::string(text);
    }
    std::string word = "\"";
    std::size_t backslashes = 0;
    for (const char c : text) {
        if (c == '\\') {
            ++backslashes;
            continue;
        }
        // Backslashes are taken literally unless a quote follows them.
        word.append(c == '"' ? 2 * backslashes + 1 : backslashes, '\\');
        backslashes = 0;
        word += c;
    }
    // Doubled so the closing quote is not escaped.
    word.append(2 * backslashes, '\\');
    return word + "\"";
}

} // namespace quarvel
