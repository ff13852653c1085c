#pragma once

#include <cstddef>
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

// Whether the byte at `at` of `text` begins a C1 control character (U+0080 to U+009F), which
// UTF-8 writes as 0xC2 followed by 0x80 to 0x9F.
inline bool IsC1ControlAt(const std::string& text, std::size_t at) {
    return static_cast<unsigned char>(text[at]) == 0xC2 && at + 1 < text.size() &&
           static_cast<unsigned char>(text[at + 1]) >= 0x80 &&
           static_cast<unsigned char>(text[at + 1]) <= 0x9F;
}

// The first control character of `text` but the tab (C0, DEL or C1), or std::string::npos.
std::size_t FindControlCharacter(const std::string& text);

// Reads a decimal number as MRT reads one: an optional sign, digits with an optional
// fraction, an optional exponent, and blanks or tabs around it. False, leaving `value` as it
// was, for any other text.
bool ReadNumber(const std::string& text, double& value);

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
