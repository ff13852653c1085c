#pragma once

#include "BatchJob.h"

#include <cstdint>
#include <string>

namespace quarvel {

// Turns the band pattern into one flag per band of the product (bands 1 to productBandCount)
// and the ascending list of selected bands. Every blank is removed from `pattern` first (the
// caller passes a copy); each remaining character is one band, and only "1" selects it.
void ParseBandPattern(BatchJob& job, std::string& pattern);

// The number of bands whose flag is 1.
std::int16_t CountSelectedBands(const BatchJob& job);

// A subset that selects band 1 only: productBandCount digits separated by single blanks.
std::string FirstBandSubset(const BatchJob& job);

// A subset that selects only band selectedBands(k), k counting from 1.
std::string SingleBandSubset(const BatchJob& job, int k);

} // namespace quarvel
