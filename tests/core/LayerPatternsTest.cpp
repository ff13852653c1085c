/*
 * Checks the two ways a band pattern, one 0 or 1 per layer, is made: from layer names and from a
 * list of ticks. The name cases split a comma-separated text, look the pieces up among the four
 * layers of a sample granule, and compare either the pattern or the text of the error. The tick
 * cases read a pattern into booleans and write those back in the spaced form.
 */
#include "core/text/LayerPatterns.h"
#include "TableGranuleReader.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

struct NamesCase {
    const char* name;
    std::string names;
    std::string pattern; // empty when an error is expected
    // Chooses the branch of the test: empty means the call must return `pattern`, otherwise the
    // whole exception text must equal this.
    std::string error;
    friend void PrintTo(const NamesCase& c, std::ostream* os) { *os << c.name; }
};

class PatternOfLayerNamesTest : public ::testing::TestWithParam<NamesCase> {};

TEST_P(PatternOfLayerNamesTest, SelectsByName) {
    const std::vector<Layer> layers = test::Mod09q1C6().layers;
    const NamesCase& c = GetParam();
    if (c.error.empty()) {
        EXPECT_EQ(PatternOfLayerNames(layers, SplitLayerNames(c.names)), c.pattern);
        return;
    }
    try {
        PatternOfLayerNames(layers, SplitLayerNames(c.names));
        // Reached only if nothing was thrown. FAIL records the failure and returns without
        // throwing, so the handler below does not see it.
        FAIL() << "no error for " << c.names;
    } catch (const UnknownLayerError& e) {
        EXPECT_EQ(std::string(e.what()), c.error);
    }
}

// Both error messages end with this list: each layer quoted, in the granule's own order.
const std::string Known =
    "\"sur_refl_b01\", \"sur_refl_b02\", \"sur_refl_qc_250m\", \"sur_refl_state_250m\"";

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternOfLayerNamesTest,
    ::testing::Values(
        NamesCase{"One", "sur_refl_b02", "0 1 0 0", ""},
        NamesCase{"InAnyOrder", "sur_refl_state_250m,sur_refl_b01", "1 0 0 1", ""},
        NamesCase{"BlanksAroundNames", " sur_refl_b01 , sur_refl_qc_250m ", "1 0 1 0", ""},
        NamesCase{"RepeatedName", "sur_refl_b01,sur_refl_b01", "1 0 0 0", ""},
        NamesCase{"EmptyPiecesDropped", "sur_refl_b01,,", "1 0 0 0", ""},
        NamesCase{"UnknownName", "sur_refl_b01,sur_refl_b03", "",
                  "the granule has no layer \"sur_refl_b03\"; its layers are " + Known},
        // Names are compared exactly: MRT's layer names are the file's own spelling.
        NamesCase{"OtherCase", "SUR_REFL_B01", "",
                  "the granule has no layer \"SUR_REFL_B01\"; its layers are " + Known},
        NamesCase{"NoName", " , ", "", "no layer named; the granule's layers are " + Known}),
    [](const ::testing::TestParamInfo<NamesCase>& info) { return info.param.name; });

// Only commas separate names; blanks are trimmed at the ends of a piece, so this text gives two
// names.
TEST(SplitLayerNames, KeepsBlanksInsideNames) {
    EXPECT_EQ(SplitLayerNames("250m 16 days NDVI, 250m 16 days EVI"),
              (std::vector<std::string>{"250m 16 days NDVI", "250m 16 days EVI"}));
}

struct TicksCase {
    const char* name;
    std::string pattern;
    // Fixes the number of ticks whatever the pattern's length: "1" with 3 layers gives true,
    // false, false, and "0 1 1 1 1" with 2 gives false, true.
    std::size_t layers;
    std::vector<bool> ticks;
    std::string written; // the pattern the ticks make again
    friend void PrintTo(const TicksCase& c, std::ostream* os) { *os << c.name; }
};

class TicksTest : public ::testing::TestWithParam<TicksCase> {};

TEST_P(TicksTest, ReadsAsMrtAndWritesBack) {
    const TicksCase& c = GetParam();
    EXPECT_EQ(TicksOfPattern(c.pattern, c.layers), c.ticks);
    // The way back need not restore the input: "101" comes back as "1 0 1", and "2 1 x" as "0 1
    // 0".
    EXPECT_EQ(PatternOfTicks(c.ticks), c.written);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TicksTest,
    ::testing::Values(TicksCase{"Spaced", "1 0 1", 3, {true, false, true}, "1 0 1"},
                      TicksCase{"Unspaced", "101", 3, {true, false, true}, "1 0 1"},
                      TicksCase{"ShortPatternLeavesTheRest", "1", 3, {true, false, false}, "1 0 0"},
                      TicksCase{"LongPatternCut", "0 1 1 1 1", 2, {false, true}, "0 1"},
                      // Only "1" selects, as MRT reads SPECTRAL_SUBSET.
                      TicksCase{
                          "OtherDigitsSelectNothing", "2 1 x", 3, {false, true, false}, "0 1 0"},
                      TicksCase{"NoLayers", "1 1", 0, {}, ""}),
    [](const ::testing::TestParamInfo<TicksCase>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
