#pragma once

#include <array>
#include <initializer_list>
#include <string>
#include <string_view>

namespace quarvel {

// `text` with every occurrence of `from` replaced by `to`, scanning left to right and never
// rescanning what was inserted.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// `text` with its ASCII letters in upper case.
std::string UpperCase(std::string text);

// The pieces joined into one text, allocated once (a chain of + allocates again at each step).
std::string Concat(std::initializer_list<std::string_view> pieces);

// A set of bytes to look for. std::string::find_first_of searches its set once for every
// character of the text; a table answers each character in one look-up, which counts when
// every path of a run with tens of thousands of granules is scanned several times.
class CharacterSet {
public:
    constexpr explicit CharacterSet(const char* characters) {
        for (const char* c = characters; *c != '\0'; ++c) {
            members_[static_cast<unsigned char>(*c)] = true;
        }
    }

    // Whether `text` holds any of the characters.
    bool foundIn(const std::string& text) const;

private:
    std::array<bool, 256> members_{};
};

} // namespace quarvel
