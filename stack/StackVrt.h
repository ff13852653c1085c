#pragma once

#include "core/plan/Stacks.h"

#include <stdexcept>

namespace quarvel {

// Thrown when a stack cannot be written; the message names the file.
class StackError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Writes the stack's VRT through GDAL's library: band k is band 1 of output k, described by
// its date (and carrying it as ACQUISITION_DATE), the outputs named relative to the VRT where
// they can be. Outputs that differ in size, grid, CRS or data type are refused, as no VRT can
// hold them as bands of one raster.
void WriteStackVrt(const Stack& stack);

} // namespace quarvel
