#pragma once

#include <initializer_list>
#include <string>
#include <string_view>

namespace quarvel {

// `text` with every occurrence of `from` replaced by `to`, scanning left to right and never
// rescanning what was inserted.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to);

// `c` in upper case when it is an ASCII letter. Bytes of other characters stay as they are
// whatever the locale, so a UTF-8 name keeps its bytes.
constexpr char AsciiUpper(char c) {
    return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
}

// `text` with its ASCII letters in upper case.
std::string UpperCase(std::string text);

// The pieces joined into one text, allocated once (a chain of + allocates again at each step).
std::string Concat(std::initializer_list<std::string_view> pieces);
// The same into `text`, whose room is used again.
void ConcatInto(std::string& text, std::initializer_list<std::string_view> pieces);

// A set of bytes to look for. std::string::find_first_of searches its set once for every
// character of the text, which counted when every path of a run with tens of thousands of
// granules is scanned several times; strcspn scans many bytes at a step.
class CharacterSet {
public:
    // `characters` must outlive the set (a literal).
    constexpr explicit CharacterSet(const char* characters) : characters_(characters) {}

    // Whether `text` holds any of the characters.
    bool foundIn(const std::string& text) const;

private:
    const char* characters_;
};

} // namespace quarvel
