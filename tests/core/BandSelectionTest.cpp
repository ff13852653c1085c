/*
 * Checks how a pattern of ones and blanks becomes one-based band numbers, how the pattern for a
 * single band is built, and how a product's row supplies its default pattern and band count. One
 * table drives the selection cases through a parameterised test. The other tests call the
 * functions directly, and nothing is shared between tests.
 */
#include "core/checks/BandSelection.h"
#include "core/ProductTypes.h"

#include "TextDiff.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarvel {
namespace {

struct ParseCase {
    const char* name;
    std::size_t bandCount;
    const char* pattern;
    std::vector<int> selected;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class SelectedBandsTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(SelectedBandsTest, CountsBandsAfterBlanksAreRemoved) {
    EXPECT_EQ(SelectedBands(GetParam().pattern, GetParam().bandCount), GetParam().selected);
}

// Only spaces are dropped, so another character uses up a band position: in "1,0,1" with three
// bands the positions hold '1', ',' and '0', which leaves band 1 alone. Positions past the band
// count are ignored.
INSTANTIATE_TEST_SUITE_P(
    Patterns, SelectedBandsTest,
    ::testing::Values(ParseCase{"Blanks", 3, "1 0 1", {1, 3}},
                      ParseCase{"NoBlanks", 3, "101", {1, 3}},
                      ParseCase{"SeveralBlanks", 3, "  1   0 1 ", {1, 3}},
                      ParseCase{"ShortPatternLeavesRestUnselected", 7, "1 1", {1, 2}},
                      ParseCase{"LongPatternIsCut", 2, "1 1 1 1 1 1 1 1", {1, 2}},
                      ParseCase{"LetterDoesNotSelect", 3, "1 x 1", {1, 3}},
                      ParseCase{"OtherDigitDoesNotSelect", 3, "1 2 1", {1, 3}},
                      ParseCase{"CommasTakePositions", 3, "1,0,1", {1}},
                      ParseCase{"TabTakesAPosition", 3, "1\t1", {1, 3}},
                      ParseCase{"EmptySelectsNothing", 3, "", {}},
                      ParseCase{
                          "SixteenBandsLastOnly", 16, "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1", {16}},
                      ParseCase{"NoProductSelectsNothing", 0, "1 1 1", {}}),
    test::CaseName());

TEST(BandSubsets, SelectOneBandAmongTheProductsBands) {
    EXPECT_EQ(SubsetSelecting(3, 1), "1 0 0");
    EXPECT_EQ(SubsetSelecting(3, 3), "0 0 1");
    EXPECT_EQ(SubsetSelecting(16, 1), "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    EXPECT_EQ(SubsetSelecting(1, 1), "1");
    EXPECT_EQ(SubsetSelecting(0, 1), "");
}

TEST(ProductTypes, EveryListEntryHasARowWhosePatternMatchesItsCount) {
    for (const char* entry : ProductListEntries) {
        const ProductType* row = FindProductType(entry);
        ASSERT_NE(row, nullptr) << entry;
        const std::string pattern = row->defaultBands;
        // One digit for each band and one blank between neighbours make 2n - 1 characters, so
        // three bands need five.
        EXPECT_EQ(pattern.size(), row->bandCount * 2 - 1) << entry;
    }
}

TEST(ProductTypes, NameWithoutRowChangesNothing) {
    for (const char* name : {"mod09q1", "MOD09Q1 ", "", "MOD13A2"}) {
        // These starting values would reveal a write to either argument made before the lookup
        // fails.
        std::string bands = "1 0 1";
        std::size_t count = 11;
        EXPECT_FALSE(ApplyProductType(name, bands, count)) << '"' << name << '"';
        EXPECT_EQ(bands, "1 0 1");
        EXPECT_EQ(count, 11u);
    }
}

} // namespace
} // namespace quarvel
