#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// One two-dimensional layer of a granule, as MRT's SPECTRAL_SUBSET counts them: a field of a
// grid, or one slice of a three-dimensional field.
struct Layer {
    // The field's name; a slice of a three-dimensional field is "<field>_<n>", n from 1.
    std::string name;
    std::string grid;
    // "int8", "uint8", "int16", "uint16", "int32", "uint32", "float32", "float64", ...
    std::string dataType;
    std::size_t columns = 0;
    std::size_t rows = 0;

    friend bool operator==(const Layer& a, const Layer& b) {
        return a.name == b.name && a.grid == b.grid && a.dataType == b.dataType &&
               a.columns == b.columns && a.rows == b.rows;
    }
    friend bool operator!=(const Layer& a, const Layer& b) { return !(a == b); }
};

// What a granule holds, as far as writing MRT's files needs it.
struct GranuleInfo {
    // The product's short name (e.g. "MOD13Q1"): the SHORTNAME of the file's metadata, or,
    // when the file has none, its name up to the first '.'.
    std::string product;
    // The grids that hold layers, in the file's order.
    std::vector<std::string> grids;
    // Every layer, in the order MRT counts them: grid by grid, field by field, slice by slice.
    std::vector<Layer> layers;
};

} // namespace quarvel
