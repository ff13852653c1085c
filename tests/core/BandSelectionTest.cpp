#include "BandSelection.h"
#include "ProductTypes.h"

#include "TextDiff.h"

#include <gtest/gtest.h>

#include <vector>

namespace quarvel {
namespace {

struct ParseCase {
    const char* name;
    std::int16_t bandCount;
    const char* pattern;
    std::vector<std::int16_t> flags;
    std::vector<std::int16_t> selected;
    friend void PrintTo(const ParseCase& c, std::ostream* os) { *os << c.name; }
};

class ParseBandPatternTest : public ::testing::TestWithParam<ParseCase> {};

TEST_P(ParseBandPatternTest, FlagsAndSelectedBands) {
    const ParseCase& c = GetParam();
    BatchJob job;
    job.productBandCount = c.bandCount;
    std::string pattern = c.pattern;
    ParseBandPattern(job, pattern);

    EXPECT_EQ(job.bandFlags, c.flags);
    EXPECT_EQ(job.selectedCount, static_cast<std::int16_t>(c.selected.size()));
    const std::vector<std::int16_t> selected(job.selectedBands.begin(),
                                             job.selectedBands.begin() + job.selectedCount);
    EXPECT_EQ(selected, c.selected);
    EXPECT_EQ(CountSelectedBands(job), static_cast<std::int16_t>(c.selected.size()));
}

INSTANTIATE_TEST_SUITE_P(
    Patterns, ParseBandPatternTest,
    ::testing::Values(
        ParseCase{"Blanks", 3, "1 0 1", {1, 0, 1}, {1, 3}},
        ParseCase{"NoBlanks", 3, "101", {1, 0, 1}, {1, 3}},
        ParseCase{"SeveralBlanks", 3, "  1   0 1 ", {1, 0, 1}, {1, 3}},
        ParseCase{"ShortPatternLeavesRestUnselected", 7, "1 1", {1, 1, 0, 0, 0, 0, 0}, {1, 2}},
        ParseCase{"LongPatternIsCut", 2, "1 1 1 1 1 1 1 1", {1, 1}, {1, 2}},
        ParseCase{"LetterDoesNotSelect", 3, "1 x 1", {1, 0, 1}, {1, 3}},
        ParseCase{"OtherDigitDoesNotSelect", 3, "1 2 1", {1, 0, 1}, {1, 3}},
        ParseCase{"CommasTakePositions", 3, "1,0,1", {1, 0, 0}, {1}},
        ParseCase{"TabTakesAPosition", 3, "1\t1", {1, 0, 1}, {1, 3}},
        ParseCase{"EmptySelectsNothing", 3, "", {0, 0, 0}, {}},
        ParseCase{"SixteenBandsLastOnly",
                  16,
                  "0 0 0 0 0 0 0 0 0 0 0 0 0 0 0 1",
                  {0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1},
                  {16}},
        ParseCase{"NoProductChangesNothing", 0, "1 1 1", {}, {}}),
    test::CaseName());

TEST(ParseBandPattern, RemovesBlanksFromTheGivenTextOnly) {
    BatchJob job;
    job.productBandCount = 3;
    const std::string typed = "1 0 1";
    std::string copy = typed;
    ParseBandPattern(job, copy);
    EXPECT_EQ(copy, "101");
    EXPECT_EQ(typed, "1 0 1");
}

TEST(ParseBandPattern, SmallerBandCountShortensFlagsAndKeepsOldSelectionUnread) {
    BatchJob job;
    job.productBandCount = 7;
    std::string wide = "1 1 1 1 1 1 1";
    ParseBandPattern(job, wide);
    ASSERT_EQ(job.bandFlags.size(), 7u);

    job.productBandCount = 3;
    std::string none = "0 0 0";
    ParseBandPattern(job, none);
    EXPECT_EQ(job.bandFlags, (std::vector<std::int16_t>{0, 0, 0}));
    EXPECT_EQ(job.selectedCount, 0);
    EXPECT_EQ(CountSelectedBands(job), 0);
}

TEST(BandSubsets, FirstAndSingleBandSubsets) {
    BatchJob job;
    job.productBandCount = 3;
    std::string pattern = "1 0 1";
    ParseBandPattern(job, pattern);

    EXPECT_EQ(FirstBandSubset(job), "1 0 0");
    EXPECT_EQ(SingleBandSubset(job, 1), "1 0 0");
    EXPECT_EQ(SingleBandSubset(job, 2), "0 0 1");
}

TEST(BandSubsets, FirstBandSubsetForSixteenAndOneBand) {
    BatchJob job;
    job.productBandCount = 16;
    EXPECT_EQ(FirstBandSubset(job), "1 0 0 0 0 0 0 0 0 0 0 0 0 0 0 0");
    job.productBandCount = 1;
    EXPECT_EQ(FirstBandSubset(job), "1");
}

struct ProductCase {
    const char* product;
    const char* bands;
    std::int16_t count;
    friend void PrintTo(const ProductCase& c, std::ostream* os) { *os << c.product; }
};

class ProductTypeTest : public ::testing::TestWithParam<ProductCase> {};

TEST_P(ProductTypeTest, AppliesDefaultPatternAndBandCount) {
    const ProductCase& c = GetParam();
    std::string bands = "typed by the user";
    std::int16_t count = 0;
    ASSERT_TRUE(ApplyProductType(c.product, bands, count));
    EXPECT_EQ(bands, c.bands);
    EXPECT_EQ(count, c.count);
}

INSTANTIATE_TEST_SUITE_P(
    Table, ProductTypeTest,
    ::testing::Values(ProductCase{"MOD09Q1", "1 1 1", 3},
                      ProductCase{"MOD09A1", "1 1 1 1 1 1 1 1 1 1 1 1 1", 13},
                      ProductCase{"MOD13Q1", "1 1 1 1 1 1 1 1 1 1 1 1", 12},
                      ProductCase{"MOD14A1", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", 16},
                      ProductCase{"MOD12Q1", "1 1 1 1 1 1 1 1 1 1 1 1 1 1 1 1", 16},
                      ProductCase{"MOD14", "1 1", 2}, ProductCase{"MCD43B4", "1 1 1 1 1 1 1", 7},
                      ProductCase{"MCD45A1", "1 0 0 0 0 0 0 0", 8}),
    [](const auto& info) { return std::string(info.param.product); });

TEST(ProductTypes, EveryListEntryHasARowWhosePatternMatchesItsCount) {
    for (const char* entry : ProductListEntries) {
        const ProductType* row = FindProductType(entry);
        ASSERT_NE(row, nullptr) << entry;
        const std::string pattern = row->defaultBands;
        EXPECT_EQ(pattern.size(), static_cast<std::size_t>(row->bandCount) * 2 - 1) << entry;
    }
}

TEST(ProductTypes, NameWithoutRowChangesNothing) {
    for (const char* name : {"mod09q1", "MOD09Q1 ", "", "MOD13A2"}) {
        std::string bands = "1 0 1";
        std::int16_t count = 11;
        EXPECT_FALSE(ApplyProductType(name, bands, count)) << '"' << name << '"';
        EXPECT_EQ(bands, "1 0 1");
        EXPECT_EQ(count, 11);
    }
}

} // namespace
} // namespace quarvel
