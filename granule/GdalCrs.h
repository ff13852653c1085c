#pragma once

#include <string>

namespace quarvel {

// What GDAL's library says is wrong with `text` as an output CRS (an EPSG code, a PROJ text,
// WKT: whatever OSRSetFromUserInput reads), or the empty text when it reads it.
std::string CrsProblem(const std::string& text);

} // namespace quarvel
