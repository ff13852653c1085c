#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

namespace quarvel {

// Reads up to `count` bytes at `offset` into `into` and says how many it read (fewer only at
// the file's end).
using ByteReader = std::function<std::size_t(std::uint64_t offset, char* into, std::size_t count)>;

// What keeps a file of `size` bytes from being a whole TIFF, in words ("it ends at byte 900,
// inside strip 2 (bytes 800 to 1824)"), or nothing when it is whole: its header, every image
// directory, the data every entry points to and every strip or tile lie inside the file.
// Classic TIFF and BigTIFF, either byte order. A program that ran out of disk while writing
// (MRT then still exits 0) leaves a file that fails here.
std::string TiffProblem(std::uint64_t size, const ByteReader& read);

// The same for a file held whole in memory.
std::string TiffProblemOf(const std::string& bytes);

} // namespace quarvel
