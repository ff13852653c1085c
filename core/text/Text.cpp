/*
 * Byte-level helpers on strings: replacing, upper-casing, joining, looking for given or control
 * characters, and reading numbers. They share no state; UpperCase works through AsciiUpper, Concat
 * through ConcatInto, and FindControlCharacter leaves the two-byte C1 case to IsC1ControlAt. Both
 * searches go through the text as bytes, past a NUL inside it where need be.
 */
#include "core/text/Text.h"

#include <cstdlib>

#include <cstring>

namespace quarvel {

// `from` must hold at least one character: an empty one would be found at `pos` each time without
// moving it.
std::string ReplaceAll(const std::string& text, const std::string& from, const std::string& to) {
    std::string out;
    out.reserve(text.size() + to.size());
    std::size_t pos = 0;
    while (true) {
        const std::size_t hit = text.find(from, pos);
        if (hit == std::string::npos) {
            break;
        }
        out.append(text, pos, hit - pos);
        out += to;
        pos = hit + from.size();
    }
    out.append(text, pos, std::string::npos);
    return out;
}

std::string UpperCase(std::string text) {
    for (char& c : text) {
        c = AsciiUpper(c);
    }
    return text;
}

void ConcatInto(std::string& text, std::initializer_list<std::string_view> pieces) {
    std::size_t size = 0;
    for (const std::string_view piece : pieces) {
        size += piece.size();
    }
    // The pieces are read after this, so none of them may view into `text` itself.
    text.clear();
    text.reserve(size);
    for (const std::string_view piece : pieces) {
        text += piece;
    }
}

std::string Concat(std::initializer_list<std::string_view> pieces) {
    std::string text;
    ConcatInto(text, pieces);
    return text;
}

bool CharacterSet::foundIn(const std::string& text) const {
    // strcspn stops at a NUL too, so the scan goes on past any NUL inside the text; a NUL is
    // never one of the characters.
    const char* const data = text.c_str();
    std::size_t at = 0;
    while (true) {
        // With the set "|" and the bytes a, NUL, |, the first scan stops at 1 on the NUL, the next
        // starts at 2 and finds the bar.
        at += std::strcspn(data + at, characters_);
        if (at >= text.size()) {
            return false;
        }
        if (data[at] != '\0') {
            return true;
        }
        ++at;
    }
}

} // namespace quarvel

namespace quarvel {

std::size_t FindControlCharacter(const std::string& text) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        // As unsigned, since a signed char would make bytes from 0x80 up negative and so less than
        // 0x20.
        const auto byte = static_cast<unsigned char>(text[i]);
        if ((byte < 0x20 && byte != '\t') || byte == 0x7F || IsC1ControlAt(text, i)) {
            return i;
        }
    }
    return std::string::npos;
}

// The form is checked by hand before strtod converts it, because strtod alone would also take
// texts such as "inf", "nan" or "0x10".
bool ReadNumber(const std::string& text, double& value) {
    const std::size_t first = text.find_first_not_of(" \t");
    if (first == std::string::npos) {
        return false;
    }
    const std::size_t last = text.find_last_not_of(" \t");
    const std::string number = text.substr(first, last - first + 1);
    std::size_t i = 0;
    if (number[i] == '+' || number[i] == '-') {
        ++i;
    }
    std::size_t digits = 0;
    for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        ++digits;
    }
    if (i < number.size() && number[i] == '.') {
        for (++i; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
            ++digits;
        }
    }
    // Digits on both sides of the point count together: "5." and ".5" pass, "." and "-" do not.
    if (digits == 0) {
        return false;
    }
    if (i < number.size() && (number[i] == 'e' || number[i] == 'E')) {
        ++i;
        if (i < number.size() && (number[i] == '+' || number[i] == '-')) {
            ++i;
        }
        const std::size_t exponentStart = i;
        for (; i < number.size() && number[i] >= '0' && number[i] <= '9'; ++i) {
        }
        // "1e" and "1e+" end here: an exponent needs a digit.
        if (i == exponentStart) {
            return false;
        }
    }
    if (i != number.size()) {
        return false;
    }
    value = std::strtod(number.c_str(), nullptr);
    return true;
}

} // namespace quarvel
