/*
 * Holds the table of known products and answers questions about product names. ApplyProductType
 * goes through FindProductType, which searches the table, while KnownProductList reads the
 * separate list of offered entries, so a product can have a row without being listed. The last two
 * functions judge names by their form and never consult the table.
 */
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
        // Compares the whole text, so "MOD14" does not stop at "MOD14A1".
        if (name == row.name) {
            // Points into the constant table, so it stays valid and the caller must not free it.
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

std::string KnownProductList() {
    std::string known;
    for (const char* entry : ProductListEntries) {
        known += std::string(known.empty() ? "" : ", ") + entry;
    }
    return known;
}

bool LooksLikeProductName(const std::string& name) {
    // The size test comes before name[0] is read; names longer than 32 characters are refused.
    if (name.empty() || name.size() > 32 || name[0] < 'A' || name[0] > 'Z') {
        return false;
    }
    for (const char c : name) {
        if (!((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9'))) {
            return false;
        }
    }
    return true;
}

std::string ProductOfGranuleName(const std::string& path) {
    const std::size_t slash = path.find_last_of("/\\");
    const std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
    // "MOD09A1.A2010001.hdf" gives "MOD09A1"; without a "." find returns npos and the whole name
    // is kept.
    return name.substr(0, name.find('.'));
}

} // namespace quarvel
