#pragma once

#include <initializer_list>
#include <string>

namespace quarvel::test {

// Where two generated texts part: empty when they are equal, else the number of the first
// differing line and both versions of it, with line ends shown, and the whole actual text.
// Every test that compares generated text goes through this one comparer.
inline std::string FirstDifference(const std::string& expected, const std::string& actual) {
    if (expected == actual) {
        return {};
    }
    const auto show = [](const std::string& line) {
        std::string out;
        for (char c : line) {
            if (c == '\r') {
                out += "\\r";
            } else if (c == '\n') {
                out += "\\n";
            } else {
                out += c;
            }
        }
        return out;
    };
    std::size_t line = 1;
    std::size_t start = 0;
    for (std::size_t i = 0; i < std::min(expected.size(), actual.size()); ++i) {
        if (expected[i] != actual[i]) {
            break;
        }
        if (expected[i] == '\n') {
            ++line;
            start = i + 1;
        }
    }
    const auto lineAt = [&](const std::string& text) {
        if (start >= text.size()) {
            return std::string("<missing>");
        }
        const std::size_t end = text.find('\n', start);
        return show(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
    };
    return "texts differ at line " + std::to_string(line) + "\n  expected: " + lineAt(expected) +
           "\n  actual:   " + lineAt(actual) + "\n--- whole actual text ---\n" + show(actual);
}

// Lines joined as a run writes them, each ended with `lineEnd`. The one line joiner.
inline std::string JoinLines(std::initializer_list<std::string> lines, const std::string& lineEnd) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + lineEnd;
    }
    return text;
}

} // namespace quarvel::test
