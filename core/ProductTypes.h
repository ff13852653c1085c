#pragma once

#include <array>
#include <cstddef>
#include <string>

namespace quarvel {

struct ProductType {
    const char* name;
    const char* defaultBands;
    std::size_t bandCount;
};

// The entries of the product list, in the order the main window offers them.
inline constexpr std::array<const char*, 8> ProductListEntries = {
    "MOD09Q1", "MOD09A1", "MOD13Q1", "MOD14A1", "MOD12Q1", "MOD14", "MCD43B4", "MCD45A1"};

// The row for `name` (whole text, case-sensitive), or nullptr when the table has none.
const ProductType* FindProductType(const std::string& name);

// The product-change rule: when `name` has a row, its default pattern goes into `bandPattern`
// and its band count into `productBandCount`; otherwise neither changes. Returns whether a row
// was found. Storing the choice is the caller's business.
bool ApplyProductType(const std::string& name, std::string& bandPattern,
                      std::size_t& productBandCount);

// The list entries as a message names them: "MOD09Q1, MOD09A1, ...".
std::string KnownProductList();

// Whether `name` reads as a product's short name: capital letters and digits, a letter first
// ("MYD13Q1", "VNP13A1"), which a product the table lacks must be to be looked for in the
// granules' names.
bool LooksLikeProductName(const std::string& name);

// The product a granule's file name names: the name up to its first "." (the folders left
// out).
std::string ProductOfGranuleName(const std::string& path);

} // namespace quarvel
