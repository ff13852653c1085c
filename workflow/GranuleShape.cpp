#include "workflow/GranuleShape.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

namespace quarvel {

namespace {

// HDF4's file layout: four magic bytes, then blocks of data descriptors, each block a count
// (2 bytes) and the offset of the next block (4 bytes, 0 for none) before its descriptors of
// 12 bytes (tag, reference, offset, length), every number big-endian.
constexpr char Magic[] = {'\x0e', '\x03', '\x13', '\x01'};
constexpr std::uint16_t NullTag = 1;
constexpr std::uint32_t EmptyElement = 0xffffffff;
constexpr std::uint16_t VdataHeaderTag = 1962;
constexpr std::uint16_t VdataTag = 1963;
// A tag with this bit names a special element (compressed, chunked, linked), whose
// descriptor holds a header rather than the data.
constexpr std::uint16_t SpecialBit = 0x4000;
// Headers read at once, and the most descriptors a granule may hold before it is read in full.
constexpr std::size_t HeadBytes = 64 * 1024;
constexpr std::size_t MostDescriptors = 100000;
// Larger attributes than this are not what a granule's metadata looks like.
constexpr std::uint32_t MostAttributeBytes = 16u << 20;

struct Descriptor {
    std::uint16_t tag;
    std::uint16_t ref;
    std::uint32_t offset;
    std::uint32_t length;
};

std::uint16_t Be16(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return static_cast<std::uint16_t>((b[0] << 8) | b[1]);
}

std::uint32_t Be32(const char* at) {
    const auto* b = reinterpret_cast<const unsigned char*>(at);
    return (std::uint32_t{b[0]} << 24) | (std::uint32_t{b[1]} << 16) | (std::uint32_t{b[2]} << 8) |
           b[3];
}

// The granule's bytes, read in as few opens as its layout allows.
class Bytes {
public:
    Bytes(const FileSystem& fs, const std::string& path, std::uint64_t size)
        : fs_(fs), path_(path), size_(size) {}

    bool readHead() {
        std::optional<std::string> head = fs_.readBytes(
            path_, 0, static_cast<std::size_t>(std::min<std::uint64_t>(size_, HeadBytes)));
        if (!head) {
            return false;
        }
        head_ = std::move(*head);
        return true;
    }

    // `length` bytes from `offset`, or nothing when they do not lie within the file.
    std::optional<std::string> at(std::uint64_t offset, std::uint64_t length) const {
        if (offset + length > size_) {
            return std::nullopt;
        }
        if (offset + length <= head_.size()) {
            return head_.substr(static_cast<std::size_t>(offset), static_cast<std::size_t>(length));
        }
        std::optional<std::string> bytes =
            fs_.readBytes(path_, offset, static_cast<std::size_t>(length));
        if (!bytes || bytes->size() != length) {
            return std::nullopt;
        }
        return bytes;
    }

    std::uint64_t size() const { return size_; }

private:
    const FileSystem& fs_;
    const std::string& path_;
    std::uint64_t size_;
    std::string head_;
};

std::optional<std::vector<Descriptor>> Descriptors(const Bytes& bytes) {
    std::vector<Descriptor> found;
    std::uint64_t block = sizeof Magic;
    while (block != 0) {
        const std::optional<std::string> header = bytes.at(block, 6);
        if (!header) {
            return std::nullopt;
        }
        const std::uint16_t count = Be16(header->data());
        const std::uint32_t next = Be32(header->data() + 2);
        const std::optional<std::string> entries = bytes.at(block + 6, std::uint64_t{count} * 12);
        // Blocks follow one another forwards; one pointing back would loop.
        if (!entries || (next != 0 && next <= block) || found.size() + count > MostDescriptors) {
            return std::nullopt;
        }
        for (std::size_t i = 0; i < count; ++i) {
            const char* entry = entries->data() + 12 * i;
            const Descriptor d{Be16(entry), Be16(entry + 2), Be32(entry + 4), Be32(entry + 8)};
            // HDF4 gives an element made but never written (a vdata without records) the
            // offset and length -1.
            if (d.tag == NullTag || (d.offset == EmptyElement && d.length == EmptyElement)) {
                continue;
            }
            // Every data element lies within the file: a truncated download does not.
            if (std::uint64_t{d.offset} + d.length > bytes.size()) {
                return std::nullopt;
            }
            found.push_back(d);
        }
        block = next;
    }
    return found;
}

// The name and class of a vdata from its header (HDF4's vdata header: interlace (2), records
// (4), record size (2), fields (2), then per field its type, size, offset and order (2 each),
// then per field its name, then the vdata's name and class, each a length (2) and its bytes).
struct VdataHeader {
    std::string name;
    std::string className;
};

std::optional<VdataHeader> ParseVdataHeader(const std::string& h) {
    std::size_t at = 0;
    const auto need = [&](std::size_t n) { return at + n <= h.size(); };
    if (!need(10)) {
        return std::nullopt;
    }
    const std::uint16_t fields = Be16(h.data() + 8);
    at = 10 + std::size_t{8} * fields;
    const auto text = [&]() -> std::optional<std::string> {
        if (!need(2)) {
            return std::nullopt;
        }
        const std::size_t length = Be16(h.data() + at);
        at += 2;
        if (!need(length)) {
            return std::nullopt;
        }
        std::string value = h.substr(at, length);
        at += length;
        return value;
    };
    for (std::uint16_t i = 0; i < fields; ++i) {
        if (!text()) {
            return std::nullopt;
        }
    }
    std::optional<std::string> name = text();
    std::optional<std::string> className = name ? text() : std::nullopt;
    if (!className) {
        return std::nullopt;
    }
    return VdataHeader{std::move(*name), std::move(*className)};
}

bool StartsWith(std::string_view text, std::string_view start) {
    return text.size() >= start.size() && text.compare(0, start.size(), start) == 0;
}

std::string Upper(std::string_view text) {
    std::string upper(text);
    std::transform(upper.begin(), upper.end(), upper.begin(), [](unsigned char c) {
        return static_cast<char>(c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c);
    });
    return upper;
}

bool HoldsShortName(std::string_view text) {
    return Upper(text).find("SHORTNAME") != std::string::npos;
}

// Each SHORTNAME object of an ODL text (in any letter case, as the metadata is looked up),
// from its name to the END_OBJECT that closes it.
void AddShortNames(std::string_view odl, std::string& shape) {
    const std::string upper = Upper(odl);
    for (std::size_t at = upper.find("SHORTNAME"); at != std::string::npos;
         at = upper.find("SHORTNAME", at + 1)) {
        const std::size_t end = upper.find("END_OBJECT", at);
        shape += odl.substr(at, end == std::string::npos ? std::string_view::npos : end - at);
        shape += '\n';
    }
}

// The structural metadata without the corners of its grids, which tell one tile from another
// but play no part in the grids and layers a read finds.
void AddStructure(std::string_view structure, std::string& shape) {
    std::size_t at = 0;
    while (at < structure.size()) {
        std::size_t end = structure.find('\n', at);
        end = end == std::string_view::npos ? structure.size() : end + 1;
        const std::string_view line = structure.substr(at, end - at);
        const std::size_t text = line.find_first_not_of(" \t");
        const std::string_view item =
            text == std::string_view::npos ? std::string_view() : line.substr(text);
        if (!StartsWith(item, "UpperLeftPointMtrs=") && !StartsWith(item, "LowerRightMtrs=")) {
            shape += line;
        }
        at = end;
    }
    shape += '\n';
}

std::string ProductOfFileName(const std::string& path) {
    const std::size_t cut = path.find_last_of("/\\");
    const std::string name = cut == std::string::npos ? path : path.substr(cut + 1);
    return name.substr(0, name.find('.'));
}

} // namespace

std::optional<std::string> GranuleShape(const FileSystem& fs, const std::string& path,
                                        std::uint64_t size) {
    Bytes bytes(fs, path, size);
    if (size < sizeof Magic || !bytes.readHead()) {
        return std::nullopt;
    }
    const std::optional<std::string> magic = bytes.at(0, sizeof Magic);
    if (!magic || std::memcmp(magic->data(), Magic, sizeof Magic) != 0) {
        return std::nullopt;
    }
    const std::optional<std::vector<Descriptor>> descriptors = Descriptors(bytes);
    if (!descriptors) {
        return std::nullopt;
    }
    std::vector<const Descriptor*> headers;
    std::vector<const Descriptor*> data;
    for (const Descriptor& d : *descriptors) {
        if (d.tag == VdataHeaderTag) {
            headers.push_back(&d);
        } else if (d.tag == VdataTag) {
            data.push_back(&d);
        } else if (d.tag == (VdataTag | SpecialBit) || d.tag == (VdataHeaderTag | SpecialBit)) {
            return std::nullopt; // an attribute stored in pieces: read it in full
        }
    }
    std::string shape = "product " + ProductOfFileName(path) + "\n";
    bool structural = false;
    for (const Descriptor* h : headers) {
        const std::optional<std::string> text = bytes.at(h->offset, h->length);
        const std::optional<VdataHeader> header = text ? ParseVdataHeader(*text) : std::nullopt;
        if (!header) {
            return std::nullopt;
        }
        if (header->className != "Attr0.0") {
            continue;
        }
        shape += "attribute " + header->name + "\n";
        const bool isStructure = StartsWith(header->name, "StructMetadata.");
        const std::string upperName = Upper(header->name);
        const bool mayName = HoldsShortName(header->name) ||
                             StartsWith(upperName, "COREMETADATA") ||
                             StartsWith(upperName, "ARCHIVEMETADATA");
        if (!isStructure && !mayName) {
            continue;
        }
        const auto value = std::find_if(data.begin(), data.end(),
                                        [&](const Descriptor* d) { return d->ref == h->ref; });
        if (value == data.end() || (*value)->length > MostAttributeBytes) {
            return std::nullopt;
        }
        const std::optional<std::string> bytesOfValue =
            bytes.at((*value)->offset, (*value)->length);
        if (!bytesOfValue) {
            return std::nullopt;
        }
        if (isStructure) {
            structural = true;
            AddStructure(*bytesOfValue, shape);
        } else if (HoldsShortName(header->name)) {
            shape += *bytesOfValue;
            shape += '\n';
        } else {
            AddShortNames(*bytesOfValue, shape);
        }
    }
    // Without structural metadata it is no HDF-EOS granule; what a full read says of it is
    // not for sharing.
    if (!structural) {
        return std::nullopt;
    }
    return shape;
}

} // namespace quarvel
