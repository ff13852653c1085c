#pragma once

#include "core/GranuleInfo.h"

#include <cstddef>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel {

// Band patterns from a granule's layers and back: the layer list of the window and the
// command line's --layers speak in layers, MRT's SPECTRAL_SUBSET in "1 0 1".

// A layer name the granule does not hold; the message names the layers it does hold.
class UnknownLayerError : public std::invalid_argument {
public:
    using std::invalid_argument::invalid_argument;
};

// One digit per layer, blanks between: "1" for a ticked layer, "0" for the others.
std::string PatternOfTicks(const std::vector<bool>& ticks);

// Which of `layerCount` layers `pattern` selects, read as MRT reads it (SelectedBands): blanks
// are skipped, only "1" selects, layers beyond the pattern are not selected.
std::vector<bool> TicksOfPattern(const std::string& pattern, std::size_t layerCount);

// The pattern selecting the layers named in `names` (each name exactly as the granule spells
// it, in any order, repeats allowed) among `layers`. Throws UnknownLayerError for a name the
// granule does not hold, or when `names` is empty.
std::string PatternOfLayerNames(const std::vector<Layer>& layers,
                                const std::vector<std::string>& names);

// "a,b , c" as the names a, b and c: split at commas, blanks around each name removed, empty
// names dropped. Layer names hold blanks ("250m 16 days NDVI") but never commas.
std::vector<std::string> SplitLayerNames(const std::string& text);

// The layer's size as "<columns>x<rows>".
std::string LayerSize(const Layer& layer);

} // namespace quarvel
