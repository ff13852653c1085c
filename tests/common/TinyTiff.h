#pragma once

// Small, whole TIFFs made byte by byte, for tests and stand-ins that must leave real GeoTIFF
// files: 8-bit grey, one row per strip (or one tile per row), each pixel's value the low byte
// of its column plus its row, so that a reader can tell every strip apart.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace quarvel::test {

struct TinyTiffShape {
    std::size_t width = 4; // bytes of each strip or tile
    std::size_t rows = 2;  // strips or tiles
    bool bigEndian = false;
    bool bigTiff = false;
    bool tiled = false;
    std::string description; // an ImageDescription, when not empty
};

inline std::string TinyTiff(const TinyTiffShape& shape) {
    const bool big = shape.bigTiff;
    const std::size_t offsetWidth = big ? 8 : 4;
    auto put = [&shape](std::string& out, std::uint64_t value, std::size_t width) {
        for (std::size_t i = 0; i < width; ++i) {
            const std::size_t shift = 8 * (shape.bigEndian ? width - 1 - i : i);
            out += static_cast<char>((value >> shift) & 0xff);
        }
    };
    struct Entry {
        std::uint16_t tag;
        std::uint16_t type;
        std::vector<std::uint64_t> values; // or, for ASCII, the text
        std::string text;
    };
    const std::uint16_t countType = big ? 16 : 4;
    std::vector<std::uint64_t> offsets(shape.rows);
    std::vector<std::uint64_t> counts(shape.rows, shape.width);
    std::vector<Entry> entries{
        {256, 4, {shape.width}, {}}, {257, 4, {shape.rows}, {}}, {258, 3, {8}, {}},
        {259, 3, {1}, {}},           {262, 3, {1}, {}},
    };
    if (!shape.description.empty()) {
        entries.push_back({270, 2, {}, shape.description + '\0'});
    }
    if (shape.tiled) {
        entries.push_back({277, 3, {1}, {}});
        entries.push_back({322, 4, {shape.width}, {}});
        entries.push_back({323, 4, {1}, {}});
        entries.push_back({324, countType, offsets, {}});
        entries.push_back({325, countType, counts, {}});
    } else {
        entries.push_back({273, countType, offsets, {}});
        entries.push_back({277, 3, {1}, {}});
        entries.push_back({278, 4, {1}, {}});
        entries.push_back({279, countType, counts, {}});
    }
    auto sizeOf = [](std::uint16_t type) -> std::size_t {
        return type == 3 ? 2 : type == 4 ? 4 : type == 16 ? 8 : 1;
    };
    const std::size_t headerSize = big ? 16 : 8;
    const std::size_t directorySize =
        (big ? 8 : 2) + entries.size() * (big ? 20 : 12) + offsetWidth;
    // Out-of-line values follow the directory, then the strips.
    std::size_t outside = 0;
    for (const Entry& e : entries) {
        const std::size_t length =
            e.text.empty() ? e.values.size() * sizeOf(e.type) : e.text.size();
        outside += length > offsetWidth ? length : 0;
    }
    const std::size_t dataAt = headerSize + directorySize + outside;
    for (std::size_t r = 0; r < shape.rows; ++r) {
        offsets[r] = dataAt + r * shape.width;
    }
    for (Entry& e : entries) {
        if (e.tag == 273 || e.tag == 324) {
            e.values = offsets;
        }
    }

    std::string out = shape.bigEndian ? "MM" : "II";
    put(out, big ? 43 : 42, 2);
    if (big) {
        put(out, 8, 2);
        put(out, 0, 2);
    }
    put(out, headerSize, offsetWidth);
    std::string extra;
    put(out, entries.size(), big ? 8 : 2);
    for (const Entry& e : entries) {
        put(out, e.tag, 2);
        put(out, e.type, 2);
        const std::size_t count = e.text.empty() ? e.values.size() : e.text.size();
        put(out, count, big ? 8 : 4);
        std::string value;
        if (e.text.empty()) {
            for (const std::uint64_t v : e.values) {
                put(value, v, sizeOf(e.type));
            }
        } else {
            value = e.text;
        }
        if (value.size() <= offsetWidth) {
            // A value that fits sits at the start of the field, the rest zero.
            if (e.text.empty() && e.values.size() == 1) {
                value.clear();
                put(value, e.values[0], sizeOf(e.type));
            }
            value.resize(offsetWidth, '\0');
            out += value;
        } else {
            put(out, headerSize + directorySize + extra.size(), offsetWidth);
            extra += value;
        }
    }
    put(out, 0, offsetWidth);
    out += extra;
    for (std::size_t r = 0; r < shape.rows; ++r) {
        for (std::size_t c = 0; c < shape.width; ++c) {
            out += static_cast<char>((r + c) & 0xff);
        }
    }
    return out;
}

} // namespace quarvel::test
