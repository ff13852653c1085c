#include "core/ProductTypes.h"

namespace quarvel {

namespace {

// MOD09A1 has 13 layers and MOD13Q1 12; both take every layer by default. MOD13A1 is kept
// for stored choices although the product list does not offer it.
constexpr std::array<ProductType, 9> ProductTypeTable = {{
    {"MOD09Q1", "1 1 1", 3},
    {"MOD09A1", "1 1 1 1 1 1 1 1 1 1 1 1 1", 13},
    {"MOD13Q1", "1 1 1 1 1 1 1 1 1 1 1 1", 12},
    {"MOD13A1", "1 1 1 1 1 1 1 1 1 1 1 1", 12},
    {"MOD14A1", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", 16},
    {"MOD12Q1", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", 16},
    {"MOD14", "1 1", 2},
    {"MCD43B4", "1 1 1 1 1 1 1", 7},
    {"MCD45A1", "1 0 0 0 0 0 0 0", 8},
}};

} // namespace

const ProductType* FindProductType(const std::string& name) {
    for (const ProductType& row : ProductTypeTable) {
        if (name == row.name) {
            return &row;
        }
    }
    return nullptr;
}

bool ApplyProductType(const std::string& name, std::string& bandPattern,
                      std::size_t& productBandCount) {
    const ProductType* row = FindProductType(name);
    if (row == nullptr) {
        return false;
    }
    bandPattern = row->defaultBands;
    productBandCount = row->bandCount;
    return true;
}

} // namespace quarvel
