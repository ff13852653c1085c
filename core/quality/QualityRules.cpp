/*
 * Turns the quality choices into tests and arithmetic on pixel values: the text of a bit rule is
 * parsed into conditions, and tables keyed by product family say which QA layer and which scale
 * belong to a data layer. A product name is first reduced to its family, and a product without one
 * matches no table row, so its lookups come back empty. QaTestsOf supplies the rules that Keeps
 * then applies to QA values. PhysicalValue turns raw numbers into the reflectances that IndexValue
 * expects, in the band order given by IndexBandsOf. The tables are built on first use and only
 * read afterwards.
 */
#include "core/quality/QualityRules.h"

#include <algorithm>
#include <cmath>

namespace quarvel {

namespace {

bool EndsWith(const std::string& text, const std::string& end) {
    return text.size() >= end.size() &&
           text.compare(text.size() - end.size(), end.size(), end) == 0;
}

// The mask is as wide as the field and starts at bit 0, for a value already shifted down: bits 2-5
// give width 4 and mask 0xF. A width of 32 is answered separately because shifting a 32-bit number
// by 32 is undefined.
std::uint32_t FieldMask(int firstBit, int lastBit) {
    const int width = lastBit - firstBit + 1;
    return width >= 32 ? 0xFFFFFFFFu : (1u << width) - 1u;
}

// Reads the rule's text from left to right; every failure names the character it stopped at.
class RuleReader {
public:
    // The reader keeps a reference, so the text must outlive it.
    explicit RuleReader(const std::string& text) : text_(text) {}

    // After a comma another condition must follow: "0-1=0," fails at its end, where condition()
    // finds no digit.
    BitRule read() {
        if (text_.empty()) {
            fail("a rule needs at least one condition such as 0-1=0");
        }
        BitRule rule;
        for (;;) {
            rule.conditions.push_back(condition());
            if (at_ == text_.size()) {
                return rule;
            }
            if (text_[at_] != ',') {
                fail("expected \",\" between conditions");
            }
            ++at_;
        }
    }

private:
    // Positions are reported from 1, while at_ counts from 0. Callers that have read past the
    // culprit set at_ back before calling this.
    [[noreturn]] void fail(const std::string& what) const {
        throw QualityRuleError("bad quality rule \"" + text_ + "\" at character " +
                               std::to_string(at_ + 1) + ": " + what);
    }

    // Takes decimal digits only, without sign or blanks. The limit is tested after each digit, so
    // the value before the next step is at most 0xFFFFFFFF and the 64-bit product cannot overflow,
    // however long the digits run.
    std::uint64_t number(const char* what) {
        const std::size_t start = at_;
        std::uint64_t value = 0;
        while (at_ < text_.size() && text_[at_] >= '0' && text_[at_] <= '9') {
            value = value * 10 + static_cast<std::uint64_t>(text_[at_] - '0');
            if (value > 0xFFFFFFFFull) {
                fail(std::string(what) + " too large");
            }
            ++at_;
        }
        if (at_ == start) {
            fail(std::string("expected ") + what);
        }
        return value;
    }

    int bit() {
        const std::size_t start = at_;
        const std::uint64_t value = number("a bit number from 0 to 31");
        if (value > 31) {
            // Back to the first digit, so that the message points at the number and not behind it.
            at_ = start;
            fail("a bit number goes from 0 to 31");
        }
        return static_cast<int>(value);
    }

    BitCondition condition() {
        BitCondition condition;
        const std::size_t start = at_;
        condition.firstBit = bit();
        // A single bit is a range of one: "7=1" reads as bits 7-7.
        condition.lastBit = condition.firstBit;
        if (at_ < text_.size() && text_[at_] == '-') {
            ++at_;
            condition.lastBit = bit();
            if (condition.lastBit < condition.firstBit) {
                at_ = start;
                fail("the first bit of a range must not be above its last");
            }
        }
        // The default comparison is Equal, so the "=" branch below only has to step over the sign.
        if (text_.compare(at_, 2, "<=") == 0) {
            condition.compare = BitCondition::Compare::AtMost;
            at_ += 2;
        } else if (at_ < text_.size() && text_[at_] == '=') {
            ++at_;
        } else {
            fail("expected \"=\" or \"<=\" after the bits");
        }
        const std::size_t valueStart = at_;
        const std::uint64_t value = number("a whole number");
        // A value wider than its field could never equal it. "0-1=4" has mask 3, so it fails at
        // character 5, where the 4 stands.
        if (value > FieldMask(condition.firstBit, condition.lastBit)) {
            at_ = valueStart;
            fail(std::to_string(value) + " does not fit in " +
                 std::to_string(condition.lastBit - condition.firstBit + 1) + " bits");
        }
        condition.value = static_cast<std::uint32_t>(value);
        return condition;
    }

    const std::string& text_;
    std::size_t at_ = 0;
};

BitRule Rule(const char* text) {
    return ParseBitRule(text);
}

// A stem is matched as the beginning of what follows the satellite letters, so "13" covers MOD13Q1
// and MYD13A2 alike.
struct FamilyName {
    const char* stem; // the product name after MOD/MYD/MCD
    ProductFamily family;
};

// A family's QA layers and the data layers each governs, by the ends of their names: a data
// layer "<prefix><data end>" is governed by "<prefix><qa end>" (MOD13's layers share the
// prefix "250m 16 days ", "1 km 16 days ", ...).
struct Governance {
    ProductFamily family;
    const char* qaEnd;
    std::vector<const char*> dataEnds;
    // Both presets are written in the syntax of ParseBitRule and parsed when a test is made, so a
    // typing error here would surface only as a QualityRuleError at that moment.
    const char* good;
    const char* goodMarginal;
    bool main; // a rule of bits applies to it
};

// A family may have several rows, and a layer can get one test from each. Reflectance500m has two
// with the same data ends, of which only the quality row is main; the cloud state row serves the
// presets alone.
const std::vector<Governance>& GovernanceTable() {
    static const std::vector<Governance> table = {
        {ProductFamily::VegetationIndices,
         "VI Quality",
         {"NDVI", "EVI", "red reflectance", "NIR reflectance", "blue reflectance",
          "MIR reflectance"},
         "0-1=0",
         "0-1<=1",
         true},
        {ProductFamily::Reflectance500m,
         "sur_refl_qc_500m",
         {"sur_refl_b01", "sur_refl_b02", "sur_refl_b03", "sur_refl_b04", "sur_refl_b05",
          "sur_refl_b06", "sur_refl_b07"},
         "0-1=0",
         "0-1<=1",
         true},
        // Clouds: cloud state clear; "good" also without cloud shadow.
        {ProductFamily::Reflectance500m,
         "sur_refl_state_500m",
         {"sur_refl_b01", "sur_refl_b02", "sur_refl_b03", "sur_refl_b04", "sur_refl_b05",
          "sur_refl_b06", "sur_refl_b07"},
         "0-1=0,2=0",
         "0-1=0",
         false},
        {ProductFamily::Reflectance250m,
         "sur_refl_qc_250m",
         {"sur_refl_b01", "sur_refl_b02"},
         "0-1=0",
         "0-1<=1",
         true},
        {ProductFamily::Temperature,
         "QC_Day",
         {"LST_Day_1km", "Day_view_time", "Day_view_angl"},
         "0-1=0",
         "0-1<=1",
         true},
        {ProductFamily::Temperature,
         "QC_Night",
         {"LST_Night_1km", "Night_view_time", "Night_view_angl"},
         "0-1=0",
         "0-1<=1",
         true},
    };
    return table;
}

bool Contains(const std::vector<std::string>& names, const std::string& name) {
    for (const std::string& each : names) {
        if (each == name) {
            return true;
        }
    }
    return false;
}

struct ScaleEntry {
    ProductFamily family;
    const char* layerEnd;
    PhysicalScale scale;
};

// Limits and fill are raw values, compared before scaling. An LST of 15000 becomes 15000 * 0.02 =
// 300 K, and an NDVI of 5000 becomes 5000 / 10000 = 0.5. The fourth number is the factor as the
// files carry it, which for reflectance09 is 10000 beside a multiplier of 0.0001.
const std::vector<ScaleEntry>& ScaleTable() {
    using D = PhysicalScale::Direction;
    const PhysicalScale reflectance09{D::Multiply, 0.0001, 0,     10000, -28672,
                                      -28672,      -100,   16000, ""};
    const PhysicalScale vi{D::Divide, 10000, 0, 10000, -3000, -3000, -2000, 10000, ""};
    const PhysicalScale reflectance13{D::Divide, 10000, 0, 10000, -1000, -1000, 0, 10000, ""};
    const PhysicalScale lst{D::Multiply, 0.02, 0, 0.02, 0, 0, 7500, 65535, "K"};
    const PhysicalScale lai{D::Multiply, 0.1, 0, 0.1, 249, 255, 0, 100, "m2/m2"};
    const PhysicalScale fpar{D::Multiply, 0.01, 0, 0.01, 249, 255, 0, 100, ""};
    static const std::vector<ScaleEntry> table = {
        {ProductFamily::Reflectance500m, "sur_refl_b0", reflectance09},
        {ProductFamily::Reflectance250m, "sur_refl_b0", reflectance09},
        {ProductFamily::VegetationIndices, "NDVI", vi},
        {ProductFamily::VegetationIndices, "EVI", vi},
        {ProductFamily::VegetationIndices, " reflectance", reflectance13},
        {ProductFamily::Temperature, "LST_Day_1km", lst},
        {ProductFamily::Temperature, "LST_Night_1km", lst},
        {ProductFamily::LeafArea, "Lai_500m", lai},
        {ProductFamily::LeafArea, "Lai_1km", lai},
        {ProductFamily::LeafArea, "LaiStdDev_500m", lai},
        {ProductFamily::LeafArea, "LaiStdDev_1km", lai},
        {ProductFamily::LeafArea, "Fpar_500m", fpar},
        {ProductFamily::LeafArea, "Fpar_1km", fpar},
        {ProductFamily::LeafArea, "FparStdDev_500m", fpar},
        {ProductFamily::LeafArea, "FparStdDev_1km", fpar},
    };
    return table;
}

} // namespace

// Under "0-1=0,2-5<=2" the value 8 is kept, as its fields are 0 and 2; 12 is dropped, as its
// second field is 3. A rule without conditions keeps every value. The shift needs firstBit within
// 0 to 31, which the parser ensures but a condition built by hand must observe.
bool Keeps(const BitRule& rule, std::uint32_t value) {
    for (const BitCondition& condition : rule.conditions) {
        const std::uint32_t field =
            (value >> condition.firstBit) & FieldMask(condition.firstBit, condition.lastBit);
        const bool holds = condition.compare == BitCondition::Compare::Equal
                               ? field == condition.value
                               : field <= condition.value;
        if (!holds) {
            return false;
        }
    }
    return true;
}

BitRule ParseBitRule(const std::string& text) {
    return RuleReader(text).read();
}

// The presets are compared first because they are not in rule syntax: the parser would reject
// "good" at its first letter.
std::string QualityChoiceProblem(const std::string& choice) {
    if (choice == QualityGood || choice == QualityGoodMarginal) {
        return {};
    }
    try {
        ParseBitRule(choice);
    } catch (const QualityRuleError& error) {
        return error.what();
    }
    return {};
}

ProductFamily FamilyOf(const std::string& product) {
    static const std::vector<FamilyName> names = {
        {"13", ProductFamily::VegetationIndices}, {"09A1", ProductFamily::Reflectance500m},
        {"09Q1", ProductFamily::Reflectance250m}, {"11A1", ProductFamily::Temperature},
        {"11A2", ProductFamily::Temperature},     {"15A2", ProductFamily::LeafArea},
        {"15A3", ProductFamily::LeafArea},
    };
    // A name shorter than three characters yields a shorter piece, which matches no satellite, so
    // the substr(3) below is reached only when it is valid.
    const std::string satellite = product.substr(0, 3);
    if (satellite != "MOD" && satellite != "MYD" && satellite != "MCD") {
        return ProductFamily::None;
    }
    const std::string rest = product.substr(3);
    for (const FamilyName& name : names) {
        if (rest.compare(0, std::char_traits<char>::length(name.stem), name.stem) == 0) {
            return name.family;
        }
    }
    return ProductFamily::None;
}

std::vector<QaTest> QaTestsOf(const std::string& product, const std::vector<std::string>& layers,
                              const std::string& layer, const std::string& choice) {
    const ProductFamily family = FamilyOf(product);
    std::vector<QaTest> tests;
    // For MOD13Q1 the layer "250m 16 days NDVI" leaves the prefix "250m 16 days ", which leads to
    // "250m 16 days VI Quality". For MOD09A1 the prefix is empty and "good" yields two tests, one
    // on the quality layer and one on the cloud state.
    for (const Governance& governance : GovernanceTable()) {
        if (governance.family != family) {
            continue;
        }
        for (const char* dataEnd : governance.dataEnds) {
            if (!EndsWith(layer, dataEnd)) {
                continue;
            }
            const std::string prefix = layer.substr(0, layer.size() - std::string(dataEnd).size());
            const std::string qa = prefix + governance.qaEnd;
            // The QA name must be present exactly; if the granule lacks it, this row gives no test
            // and the next row is still tried.
            if (!Contains(layers, qa)) {
                break;
            }
            if (choice == QualityGood) {
                tests.push_back({qa, Rule(governance.good)});
            } else if (choice == QualityGoodMarginal) {
                tests.push_back({qa, Rule(governance.goodMarginal)});
            } else if (governance.main) {
                tests.push_back({qa, ParseBitRule(choice)});
            }
            break;
        }
    }
    return tests;
}

// Judged by the end of the name alone, so it needs no list of the granule's layers.
bool IsQaLayer(const std::string& product, const std::string& layer) {
    const ProductFamily family = FamilyOf(product);
    for (const Governance& governance : GovernanceTable()) {
        if (governance.family == family && EndsWith(layer, governance.qaEnd)) {
            return true;
        }
    }
    return false;
}

// The first matching row wins. Entries such as " reflectance" cover several bands at once, so a
// more specific end added later must stand before them.
std::optional<PhysicalScale> PhysicalScaleOf(const std::string& product, const std::string& layer) {
    const ProductFamily family = FamilyOf(product);
    for (const ScaleEntry& entry : ScaleTable()) {
        if (entry.family != family) {
            continue;
        }
        const std::string end = entry.layerEnd;
        // "sur_refl_b0" names the bands by their start; the others by their end.
        const bool matches =
            end == "sur_refl_b0" ? layer.compare(0, end.size(), end) == 0 : EndsWith(layer, end);
        if (matches) {
            return entry.scale;
        }
    }
    return std::nullopt;
}

// NaN needs its own test, since it compares false with every limit and would otherwise pass as
// valid. Both limits of the valid range are themselves valid.
std::optional<double> PhysicalValue(const PhysicalScale& scale, double raw) {
    if (std::isnan(raw) || (raw >= scale.fillLow && raw <= scale.fillHigh) ||
        raw < scale.validMin || raw > scale.validMax) {
        return std::nullopt;
    }
    if (scale.direction == PhysicalScale::Direction::Multiply) {
        return raw * scale.factor + scale.offset;
    }
    return (raw - scale.offset) / scale.factor;
}

// Compares against NameOf, so the spelling is kept in one place and case matters. A new index must
// also join the list in this loop to be found.
std::optional<SpectralIndex> SpectralIndexNamed(const std::string& name) {
    for (const SpectralIndex index :
         {SpectralIndex::Ndvi, SpectralIndex::Evi, SpectralIndex::Ndwi}) {
        if (name == NameOf(index)) {
            return index;
        }
    }
    return std::nullopt;
}

std::string NameOf(SpectralIndex index) {
    switch (index) {
    case SpectralIndex::Ndvi:
        return "ndvi";
    case SpectralIndex::Evi:
        return "evi";
    case SpectralIndex::Ndwi:
        return "ndwi";
    }
    return {};
}

// The shift from small to capital letters holds for a to z only; a digit or hyphen in a name from
// NameOf would come out as another character.
std::string LayerNameOf(SpectralIndex index) {
    std::string name = NameOf(index);
    for (char& c : name) {
        c = static_cast<char>(c - 'a' + 'A');
    }
    return name;
}

std::optional<std::vector<std::string>> IndexList(const std::string& text) {
    std::vector<std::string> names;
    std::size_t start = 0;
    // The loop also runs with start at the very end, so an empty text or a trailing comma gives an
    // empty name and the whole list is refused. Without a comma left, min turns npos into the
    // text's size, and start then passes the end. "ndvi,evi,ndvi" gives ndvi, evi.
    while (start <= text.size()) {
        const std::size_t comma = std::min(text.find(',', start), text.size());
        const std::string name = text.substr(start, comma - start);
        if (!SpectralIndexNamed(name)) {
            return std::nullopt;
        }
        if (!Contains(names, name)) {
            names.push_back(name);
        }
        start = comma + 1;
    }
    return names;
}

// The order is a contract with IndexValue, which addresses bands by position: NIR comes second for
// NDVI and EVI but first for NDWI.
std::vector<std::string> IndexBandsOf(const std::string& product, SpectralIndex index) {
    const ProductFamily family = FamilyOf(product);
    if (family == ProductFamily::Reflectance500m) {
        switch (index) {
        case SpectralIndex::Ndvi:
            return {"sur_refl_b01", "sur_refl_b02"};
        case SpectralIndex::Evi:
            return {"sur_refl_b01", "sur_refl_b02", "sur_refl_b03"};
        case SpectralIndex::Ndwi:
            return {"sur_refl_b02", "sur_refl_b05"};
        }
    }
    if (family == ProductFamily::Reflectance250m && index == SpectralIndex::Ndvi) {
        return {"sur_refl_b01", "sur_refl_b02"};
    }
    return {};
}

// The inputs must be physical reflectances, as the 1 in the EVI denominator is in their unit. With
// red 0.1, NIR 0.5 and blue 0.05, NDVI is 0.4 / 0.6, about 0.67, and EVI is 1.0 / 1.725, about
// 0.58. Too few bands make at() throw std::out_of_range.
std::optional<double> IndexValue(SpectralIndex index, const std::vector<double>& bands) {
    double numerator = 0;
    double denominator = 0;
    switch (index) {
    case SpectralIndex::Ndvi: // (NIR - red) / (NIR + red)
        numerator = bands.at(1) - bands.at(0);
        denominator = bands.at(1) + bands.at(0);
        break;
    case SpectralIndex::Evi: // 2.5 (NIR - red) / (NIR + 6 red - 7.5 blue + 1)
        numerator = 2.5 * (bands.at(1) - bands.at(0));
        denominator = bands.at(1) + 6 * bands.at(0) - 7.5 * bands.at(2) + 1;
        break;
    case SpectralIndex::Ndwi: // (NIR - 1240 nm) / (NIR + 1240 nm)
        numerator = bands.at(0) - bands.at(1);
        denominator = bands.at(0) + bands.at(1);
        break;
    }
    if (denominator == 0) {
        return std::nullopt;
    }
    return numerator / denominator;
}

} // namespace quarvel
