#pragma once

#include "core/GranuleInfo.h"

#include <string>

namespace quarvel {

// Reads what a granule holds without changing it. Whoever needs the layers of a granule takes
// a reader, so that a test can hand in one that answers from a table.
class GranuleReader {
public:
    virtual ~GranuleReader() = default;

    // Throws GranuleError, naming the file, when it cannot be read as an HDF-EOS grid granule.
    virtual GranuleInfo read(const std::string& path) const = 0;
};

} // namespace quarvel
