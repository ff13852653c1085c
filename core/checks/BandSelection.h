#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// The bands a pattern selects, ascending, among bands 1 to `bandCount`: every blank is removed
// from the pattern first, then each character is one band, and only "1" selects it. Characters
// beyond the band count are ignored; bands beyond the pattern are not selected.
std::vector<int> SelectedBands(const std::string& pattern, std::size_t bandCount);

// A subset of `bandCount` digits separated by single blanks that selects `band` only (no band
// at all for 0).
std::string SubsetSelecting(std::size_t bandCount, int band);

} // namespace quarvel
