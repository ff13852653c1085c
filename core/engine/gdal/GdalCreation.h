#pragma once

#include "core/OutputChoices.h"

#include <string>
#include <vector>

namespace quarvel {

// gdalwarp's output format and creation options for `outputs`: "-of GTiff" tiled, or "-of COG",
// compressed as chosen (DEFLATE unless told) with the horizontal predictor. Predictor 2 is
// the one rule for every data type: it is lossless for integers and for Float32 alike (each
// sample is differenced as the integer of its bits), where predictor 3 serves floats only.
// Without compression a GeoTIFF is written as gdalwarp writes it without creation options.
std::vector<std::string> CreationArguments(const OutputChoices& outputs);

} // namespace quarvel
