/*
 * Checks that a TIFF is complete by following its structure, without decoding any pixels.
 * problem() reads the header to learn the byte order and the classic or big layout, then follows
 * the chain of image directories; readDirectory() checks one of them and hands back the offset of
 * the next. An empty text means nothing was found wrong, and the first fault ends the check. The
 * header has to be read first, as bigEndian_ and big_ decide how all later numbers are read.
 */
#include "run/TiffCheck.h"

#include <algorithm>
#include <cstring>
#include <set>
#include <vector>

namespace quarvel {

namespace {

constexpr std::uint16_t StripOffsets = 273;
constexpr std::uint16_t StripByteCounts = 279;
constexpr std::uint16_t TileOffsets = 324;
constexpr std::uint16_t TileByteCounts = 325;
// More directories than any GeoTIFF holds: a longer chain is a loop or garbage.
constexpr std::size_t MostDirectories = 100000;

// The size of one value of a TIFF field type; 0 for a type this reader does not know.
std::uint64_t TypeSize(std::uint16_t type) {
    // The widths decide whether a value fits inside its entry and how many bytes it covers
    // elsewhere. A type answered with 0 is skipped by readDirectory() rather than reported.
    switch (type) {
    case 1:
    case 2:
    case 6:
    case 7:
        return 1; // BYTE ASCII SBYTE UNDEFINED
    case 3:
    case 8:
        return 2; // SHORT SSHORT
    case 4:
    case 9:
    case 11:
    case 13:
        return 4; // LONG SLONG FLOAT IFD
    case 5:
    case 10:
    case 12:
    case 16:
    case 17:
    case 18:
        return 8; // RATIONAL ... IFD8
    default:
        return 0;
    }
}

std::string Range(std::uint64_t from, std::uint64_t length) {
    return "bytes " + std::to_string(from) + " to " + std::to_string(from + length);
}

class TiffReader {
public:
    TiffReader(std::uint64_t size, const ByteReader& read) : size_(size), read_(read) {}

    std::string problem() {
        if (size_ < 8) {
            return size_ == 0 ? "it is empty" : "it ends inside the TIFF header";
        }
        char header[16] = {};
        // A file of 8 to 15 bytes can hold only a classic header, so only 8 bytes are asked for; a
        // BigTIFF needs all 16 and is refused below if fewer came.
        const std::size_t got = read_(0, header, size_ < 16 ? 8 : 16);
        if (got < 8) {
            return "its header cannot be read";
        }
        if (header[0] == 'I' && header[1] == 'I') {
            bigEndian_ = false;
        } else if (header[0] == 'M' && header[1] == 'M') {
            bigEndian_ = true;
        } else {
            return "it is not a TIFF (no byte-order mark)";
        }
        const std::uint16_t version = number(header + 2, 2);
        std::uint64_t directory = 0;
        if (version == 42) {
            directory = number(header + 4, 4);
        } else if (version == 43) {
            // A BigTIFF header states its offset width, which must be 8.
            if (got < 16 || number(header + 4, 2) != 8) {
                return "it ends inside the BigTIFF header";
            }
            big_ = true;
            directory = number(header + 8, 8);
        } else {
            return "it is not a TIFF (version " + std::to_string(version) + ")";
        }
        if (directory == 0) {
            return "it holds no image directory";
        }
        std::set<std::uint64_t> seen;
        std::size_t index = 0;
        while (directory != 0) {
            // A chain that returns to a visited offset would never end. The set catches that, and
            // the limit bounds chains that keep finding new offsets.
            if (!seen.insert(directory).second || seen.size() > MostDirectories) {
                return "its image directories run in a loop";
            }
            // `directory` is passed by value as the place to read and by reference as the next
            // offset, so setting the one does not disturb the other.
            std::string why = readDirectory(directory, index++, directory);
            if (!why.empty()) {
                return why;
            }
        }
        return {};
    }

private:
    // Builds the value from its most significant byte down, taking the bytes from the back when
    // the file is little-endian: 2A 00 gives 0, then 42. Callers keep the width to 8 or less.
    std::uint64_t number(const char* bytes, std::size_t width) const {
        std::uint64_t value = 0;
        for (std::size_t i = 0; i < width; ++i) {
            const auto byte = static_cast<unsigned char>(bytes[bigEndian_ ? i : width - 1 - i]);
            value = (value << 8) | byte;
        }
        return value;
    }

    bool inside(std::uint64_t from, std::uint64_t length) const {
        // Written as a subtraction because from + length could wrap round with huge values from a
        // damaged file. With 900 bytes, a piece of 1024 at 800 fails, since only 100 remain.
        return from <= size_ && length <= size_ - from;
    }

    std::string endsInside(const std::string& what, std::uint64_t from,
                           std::uint64_t length) const {
        return "it ends at byte " + std::to_string(size_) + ", inside " + what + " (" +
               Range(from, length) + ")";
    }

    bool bytesAt(std::uint64_t from, std::uint64_t length, std::vector<char>& into) const {
        into.resize(static_cast<std::size_t>(length));
        // A short read counts as a failure, so callers never use a partly filled buffer.
        return length == 0 || read_(from, into.data(), into.size()) == into.size();
    }

    // Reads the directory at `at`; sets `next` to the offset of the one after it (0: none).
    std::string readDirectory(std::uint64_t at, std::size_t index, std::uint64_t& next) {
        // Directories are counted from 1 in messages.
        const std::string name = "image directory " + std::to_string(index + 1);
        const std::size_t countWidth = big_ ? 8 : 2;
        const std::size_t entryWidth = big_ ? 20 : 12;
        const std::size_t offsetWidth = big_ ? 8 : 4;
        std::vector<char> bytes;
        if (!inside(at, countWidth)) {
            return endsInside(name, at, countWidth);
        }
        if (!bytesAt(at, countWidth, bytes)) {
            return name + " cannot be read";
        }
        const std::uint64_t entries = number(bytes.data(), countWidth);
        // Bounds the entry count by the bytes left, so a garbage count can neither overflow the
        // length below nor cause a huge allocation.
        if (entries > (size_ - at) / entryWidth) {
            return endsInside(name, at, countWidth + entries * entryWidth + offsetWidth);
        }
        // The count, the entries and the offset of the next directory: 10 classic entries take 2 +
        // 120 + 4 = 126 bytes.
        const std::uint64_t length = countWidth + entries * entryWidth + offsetWidth;
        if (!inside(at, length)) {
            return endsInside(name, at, length);
        }
        if (!bytesAt(at, length, bytes)) {
            return name + " cannot be read";
        }
        std::vector<std::uint64_t> offsets[2]; // strips or tiles: where, and how long
        bool tiled = false;
        for (std::uint64_t e = 0; e < entries; ++e) {
            const char* entry = bytes.data() + countWidth + e * entryWidth;
            const auto tag = static_cast<std::uint16_t>(number(entry, 2));
            const auto type = static_cast<std::uint16_t>(number(entry + 2, 2));
            const std::uint64_t count = number(entry + 4, big_ ? 8 : 4);
            const char* value = entry + (big_ ? 12 : 8);
            const std::uint64_t width = TypeSize(type);
            if (width == 0) {
                continue;
            }
            // Keeps count * width from overflowing. The limit is rough, and inside() makes the
            // exact check for values stored elsewhere.
            if (count > size_ / width + 1) {
                return "in " + name + ", tag " + std::to_string(tag) + " holds more values (" +
                       std::to_string(count) + ") than the file has bytes";
            }
            const std::uint64_t dataLength = count * width;
            std::vector<char> data;
            // Small values sit in the entry itself: in a classic file two SHORTs (4 bytes) do,
            // while three (6 bytes) are stored elsewhere and the entry holds their offset.
            if (dataLength <= offsetWidth) {
                data.assign(value, value + dataLength);
            } else {
                const std::uint64_t dataAt = number(value, offsetWidth);
                if (!inside(dataAt, dataLength)) {
                    return endsInside("the values of tag " + std::to_string(tag) + " of " + name,
                                      dataAt, dataLength);
                }
                // Only the four strip and tile tags have their values read; for other tags it is
                // enough that the values lie inside the file.
                if ((tag == StripOffsets || tag == StripByteCounts || tag == TileOffsets ||
                     tag == TileByteCounts) &&
                    !bytesAt(dataAt, dataLength, data)) {
                    return name + " cannot be read";
                }
            }
            const int slot = tag == StripOffsets || tag == TileOffsets         ? 0
                             : tag == StripByteCounts || tag == TileByteCounts ? 1
                                                                               : -1;
            if (slot < 0) {
                continue;
            }
            // Offsets and lengths must be SHORT, LONG or LONG8; another type would be read as a
            // meaningless number.
            if (type != 3 && type != 4 && type != 16) {
                return "in " + name + ", tag " + std::to_string(tag) + " is not a count";
            }
            tiled = tiled || tag == TileOffsets || tag == TileByteCounts;
            // If a tag is repeated, the last one replaces the earlier values instead of adding to
            // them.
            offsets[slot].clear();
            for (std::uint64_t i = 0; i < count; ++i) {
                offsets[slot].push_back(
                    number(data.data() + i * width, static_cast<std::size_t>(width)));
            }
        }
        next = number(bytes.data() + countWidth + entries * entryWidth, offsetWidth);
        const char* piece = tiled ? "tile" : "strip";
        if (offsets[0].empty()) {
            return name + " names no strip or tile";
        }
        // Each offset needs its length, as the loop below reads both lists by the same index.
        if (offsets[0].size() != offsets[1].size()) {
            return "in " + name + ", " + std::to_string(offsets[0].size()) + " " + piece +
                   " offsets but " + std::to_string(offsets[1].size()) + " byte counts";
        }
        for (std::size_t i = 0; i < offsets[0].size(); ++i) {
            // A block left out of a sparse file has offset and length 0.
            if (!inside(offsets[0][i], offsets[1][i])) {
                return endsInside(std::string(piece) + " " + std::to_string(i + 1) + " of " + name,
                                  offsets[0][i], offsets[1][i]);
            }
        }
        return {};
    }

    std::uint64_t size_;
    // Held by reference, so the reader must not outlive the function it was given; TiffProblem
    // uses it within a single expression.
    const ByteReader& read_;
    bool bigEndian_ = false;
    bool big_ = false;
};

} // namespace

std::string TiffProblem(std::uint64_t size, const ByteReader& read) {
    return TiffReader(size, read).problem();
}

std::string TiffProblemOf(const std::string& bytes) {
    return TiffProblem(bytes.size(), [&bytes](std::uint64_t offset, char* into, std::size_t count) {
        // Past the end nothing is read, which also keeps the subtraction below from wrapping.
        if (offset >= bytes.size()) {
            return std::size_t{0};
        }
        const std::size_t n = std::min<std::size_t>(count, bytes.size() - offset);
        std::memcpy(into, bytes.data() + offset, n);
        return n;
    });
}

} // namespace quarvel
