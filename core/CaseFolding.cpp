#include "core/CaseFolding.h"

#include <cstdint>

namespace quarvel {

namespace {

// A run of lower-case letters and how each maps to its capital: by a fixed offset, or (for
// alternating capital/small pairs) to the code point just before it.
struct CaseRange {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t offset; // 0: a pair range, the small letter follows its capital
};

// The lower-case letters of the scripts found in file names, from Unicode's simple upper-case
// mapping (the table NTFS keeps on every volume is derived from it).
constexpr CaseRange Ranges[] = {
    {0x0061, 0x007A, -32},
    {0x00B5, 0x00B5, 0x039C - 0x00B5},
    {0x00E0, 0x00F6, -32},
    {0x00F8, 0x00FE, -32},
    {0x00FF, 0x00FF, 0x0178 - 0x00FF},
    {0x0101, 0x012F, 0},
    {0x0131, 0x0131, 0x0049 - 0x0131},
    {0x0133, 0x0137, 0},
    {0x013A, 0x0148, 0},
    {0x014B, 0x0177, 0},
    {0x017A, 0x017E, 0},
    {0x017F, 0x017F, 0x0053 - 0x017F},
    {0x01CE, 0x01DC, 0},
    {0x01DF, 0x01EF, 0},
    {0x01F9, 0x021F, 0},
    {0x0223, 0x0233, 0},
    {0x0247, 0x024F, 0},
    {0x03AC, 0x03AC, 0x0386 - 0x03AC},
    {0x03AD, 0x03AF, -37},
    {0x03B1, 0x03C1, -32},
    {0x03C2, 0x03C2, 0x03A3 - 0x03C2},
    {0x03C3, 0x03CB, -32},
    {0x03CC, 0x03CC, 0x038C - 0x03CC},
    {0x03CD, 0x03CE, -63},
    {0x03D9, 0x03EF, 0},
    {0x0430, 0x044F, -32},
    {0x0450, 0x045F, -80},
    {0x0461, 0x0481, 0},
    {0x048B, 0x04BF, 0},
    {0x04C2, 0x04CE, 0},
    {0x04CF, 0x04CF, 0x04C0 - 0x04CF},
    {0x04D1, 0x052F, 0},
    {0x0561, 0x0586, -48},
    {0x1E01, 0x1E95, 0},
    {0x1EA1, 0x1EFF, 0},
    {0x2170, 0x217F, -16},
    {0x24D0, 0x24E9, -26},
    {0x2C30, 0x2C5F, -48},
    {0x2C61, 0x2C61, 0},
    {0x2C81, 0x2CE3, 0},
    {0x2D00, 0x2D25, 0x10A0 - 0x2D00},
    {0xA641, 0xA66D, 0},
    {0xA681, 0xA69B, 0},
    {0xFF41, 0xFF5A, -32},
};

std::uint32_t Upper(std::uint32_t c) {
    for (const CaseRange& range : Ranges) {
        if (c < range.first || c > range.last) {
            continue;
        }
        if (range.offset != 0) {
            return static_cast<std::uint32_t>(static_cast<std::int32_t>(c) + range.offset);
        }
        // In a pair range the capitals stand at the range's first code point minus one, and
        // every second code point from there.
        return ((c - range.first) % 2 == 0) ? c - 1 : c;
    }
    return c;
}

// Decodes the character at `at`; false (and nothing consumed) for bytes that are not UTF-8.
bool Decode(const std::string& text, std::size_t& at, std::uint32_t& c, std::size_t& length) {
    const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
    const unsigned char lead = byte(at);
    if (lead < 0x80) {
        c = lead;
        length = 1;
        return true;
    }
    if (lead >= 0xC2 && lead <= 0xDF) {
        length = 2;
        c = lead & 0x1Fu;
    } else if (lead >= 0xE0 && lead <= 0xEF) {
        length = 3;
        c = lead & 0x0Fu;
    } else if (lead >= 0xF0 && lead <= 0xF4) {
        length = 4;
        c = lead & 0x07u;
    } else {
        return false;
    }
    if (at + length > text.size()) {
        return false;
    }
    for (std::size_t i = 1; i < length; ++i) {
        if ((byte(at + i) & 0xC0u) != 0x80u) {
            return false;
        }
        c = (c << 6) | (byte(at + i) & 0x3Fu);
    }
    return true;
}

void Encode(std::uint32_t c, std::string& out) {
    if (c < 0x80) {
        out += static_cast<char>(c);
    } else if (c < 0x800) {
        out += static_cast<char>(0xC0 | (c >> 6));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else if (c < 0x10000) {
        out += static_cast<char>(0xE0 | (c >> 12));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (c >> 18));
        out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (c & 0x3F));
    }
}

} // namespace

std::string FoldCaseAsNtfs(const std::string& utf8) {
    std::string out;
    out.reserve(utf8.size());
    std::size_t at = 0;
    while (at < utf8.size()) {
        // Names are mostly ASCII, whose letters need no table.
        const auto byte = static_cast<unsigned char>(utf8[at]);
        if (byte < 0x80) {
            out += (byte >= 'a' && byte <= 'z') ? static_cast<char>(byte - 'a' + 'A')
                                                : static_cast<char>(byte);
            ++at;
            continue;
        }
        std::uint32_t c = 0;
        std::size_t length = 0;
        if (!Decode(utf8, at, c, length)) {
            out += utf8[at++];
            continue;
        }
        Encode(Upper(c), out);
        at += length;
    }
    return out;
}

} // namespace quarvel
