#pragma once

#include <gtest/gtest.h>

#include <sstream>
#include <string>

namespace quarvel::test {

// Exact comparison of generated text that names the first differing line, with line ends
// shown, so a failure says where the bytes part.
inline ::testing::AssertionResult SameText(const std::string& expected, const std::string& actual) {
    if (expected == actual) {
        return ::testing::AssertionSuccess();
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
        const std::size_t end = text.find('\n', start);
        return show(
            text.substr(start, end == std::string::npos ? std::string::npos : end - start + 1));
    };
    std::ostringstream message;
    message << "texts differ at line " << line << "\n  expected: " << lineAt(expected)
            << "\n  actual:   " << lineAt(actual) << "\n--- whole actual text ---\n"
            << show(actual);
    return ::testing::AssertionFailure() << message.str();
}

// Joins lines, each ended with CR LF.
inline std::string CrLf(std::initializer_list<std::string> lines) {
    std::string text;
    for (const std::string& line : lines) {
        text += line + "\r\n";
    }
    return text;
}

} // namespace quarvel::test
