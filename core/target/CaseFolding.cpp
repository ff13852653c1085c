#include "core/target/CaseFolding.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

namespace quarvel {

namespace {

// A run of lower-case letters and how each maps to its capital: by a fixed offset, or (for
// alternating capital/small pairs) to the code point just before it.
struct CaseRange {
    std::uint32_t first;
    std::uint32_t last;
    std::int32_t offset; // 0: a pair range, the small letter follows its capital
};

// Every lower-case letter of the Basic Multilingual Plane with its capital, by Unicode's simple
// upper-case mapping: the table Windows writes into every NTFS volume ($UpCase). Sorted.
constexpr CaseRange Ranges[] = {
#include "core/target/CaseFoldingTable.inc"
};

std::uint32_t Upper(std::uint32_t c) {
    // The first range that ends at or after `c`.
    const CaseRange* range =
        std::lower_bound(std::begin(Ranges), std::end(Ranges), c,
                         [](const CaseRange& r, std::uint32_t code) { return r.last < code; });
    if (range == std::end(Ranges) || c < range->first) {
        return c;
    }
    if (range->offset != 0) {
        return static_cast<std::uint32_t>(static_cast<std::int32_t>(c) + range->offset);
    }
    // In a pair range the capitals stand at the range's first code point minus one, and
    // every second code point from there.
    return ((c - range->first) % 2 == 0) ? c - 1 : c;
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
