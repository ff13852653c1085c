#pragma once

#include "core/disk/FileSystem.h"

#include <cstdint>
#include <optional>
#include <string>

namespace quarvel {

// What decides a granule's metadata as a full read finds it, read straight from the HDF4
// file's data descriptors without opening it as HDF: the names of its attributes, the text of
// its HDF-EOS structural metadata (grids, fields, their sizes and types; not the grids'
// corners, so that the tiles of one product share a shape), every
// SHORTNAME its ODL metadata gives, and the product its file name gives. Two granules with
// the same text have the same product, grids and layers. Nothing when the file is not an HDF4
// file whose every data element lies within its `size` bytes (a truncated download), when
// anything in it is not as expected, or when the file system does not show a file's bytes.
std::optional<std::string> GranuleShape(const FileSystem& fs, const std::string& path,
                                        std::uint64_t size);

} // namespace quarvel
