#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel {

// How the QA layers of the MODIS land products read, which of them governs which data layer,
// and how raw values become physical ones. Plain tables and arithmetic; nothing here reads a
// file. The GDAL engine plans its quality step from them and quarvel-quality applies them.

// A rule on a QA value: conditions on bit fields, all of which must hold for the pixel to be
// kept. Bit 0 is the least significant; the field of bits first..last is (v >> first) & mask.
struct BitCondition {
    enum class Compare { Equal, AtMost };
    int firstBit = 0;
    int lastBit = 0;
    Compare compare = Compare::Equal;
    std::uint32_t value = 0;
};

struct BitRule {
    std::vector<BitCondition> conditions;
};

// Whether `value` passes every condition of `rule`.
bool Keeps(const BitRule& rule, std::uint32_t value);

class QualityRuleError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A rule as typed: conditions separated by commas, each "FIRST-LAST" or "BIT", then "=" or
// "<=", then a whole number that fits the field, such as "0-1=0,2-5<=2". Throws
// QualityRuleError saying at which character the text goes wrong.
BitRule ParseBitRule(const std::string& text);

// The presets of --quality, and a rule of bits.
inline constexpr const char* QualityGood = "good";
inline constexpr const char* QualityGoodMarginal = "good-marginal";

// Empty when `choice` is a preset or a rule that parses; else what is wrong with it.
std::string QualityChoiceProblem(const std::string& choice);

// The families of products whose layers this tool knows how to mask or scale.
enum class ProductFamily {
    None,
    VegetationIndices,
    Reflectance500m,
    Reflectance250m,
    Temperature,
    LeafArea
};

// The family of a product short name such as "MOD13Q1" or "MYD09A1".
ProductFamily FamilyOf(const std::string& product);

// One QA layer and the rule a data layer's pixel must pass in it.
struct QaTest {
    std::string qaLayer;
    BitRule rule;
};

// The QA tests of data layer `layer` of a granule of `product` holding `layers` (every layer
// name of the granule) under the quality choice `choice` (a preset or a rule): empty when no
// QA layer governs it. A rule of bits applies to the family's main QA layer (VI Quality,
// sur_refl_qc_500m/250m, QC_Day/QC_Night). Throws QualityRuleError for a bad rule.
std::vector<QaTest> QaTestsOf(const std::string& product, const std::vector<std::string>& layers,
                              const std::string& layer, const std::string& choice);

// Whether a layer is one of a family's QA layers (never masked or scaled itself).
bool IsQaLayer(const std::string& product, const std::string& layer);

// How a layer's raw values become physical ones.
struct PhysicalScale {
    enum class Direction { Multiply, Divide };
    // Multiply: raw * factor + offset. Divide: (raw - offset) / factor.
    Direction direction = Direction::Multiply;
    double factor = 1;
    double offset = 0;
    // The scale_factor the product's files carry, for the check against each file.
    double fileScaleFactor = 1;
    // Raw values from fillLow to fillHigh are fill; raw values outside validMin..validMax are
    // out of range. Both become nodata.
    double fillLow = 0;
    double fillHigh = 0;
    double validMin = 0;
    double validMax = 0;
    std::string units;
};

// The scale of a data layer of `product`, or nothing when the table has none for it.
std::optional<PhysicalScale> PhysicalScaleOf(const std::string& product, const std::string& layer);

// The physical value of `raw`, or nothing for fill and out-of-range values.
std::optional<double> PhysicalValue(const PhysicalScale& scale, double raw);

// The spectral indices made from reflectance products.
enum class SpectralIndex { Ndvi, Evi, Ndwi };
std::optional<SpectralIndex> SpectralIndexNamed(const std::string& name);
std::string NameOf(SpectralIndex index);      // "ndvi"
std::string LayerNameOf(SpectralIndex index); // "NDVI": the output's name like a layer's

// The index names of a list separated by commas, each once, in order; nothing when one of
// them is not an index.
std::optional<std::vector<std::string>> IndexList(const std::string& text);

// The reflectance layers an index reads, in the order of the formula's terms: NDVI red, NIR;
// EVI red, NIR, blue; NDWI NIR, 1240 nm. Empty when the product has not every band (MOD09Q1
// has only red and NIR, so NDVI only).
std::vector<std::string> IndexBandsOf(const std::string& product, SpectralIndex index);

// The index from physical reflectances in the order of IndexBandsOf; nothing where the
// denominator is 0.
std::optional<double> IndexValue(SpectralIndex index, const std::vector<double>& bands);

} // namespace quarvel
