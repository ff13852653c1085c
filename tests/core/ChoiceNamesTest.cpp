/*
 * Checks that the tables of named choices can be read back from their keys without ambiguity, and
 * that lists of keys are worded properly for messages.
 */
#include "core/ChoiceNames.h"

#include <gtest/gtest.h>

#include <set>

namespace quarvel {
namespace {

// Every value reads back from its own key, and no two values share a key or a name.
template <typename Value> void ExpectRoundTrip(const std::vector<NamedChoice<Value>>& choices) {
    std::set<std::string> keys;
    std::set<std::string> names;
    for (const NamedChoice<Value>& choice : choices) {
        // The second member of insert's result is false when the text was already in the set,
        // which is how a duplicate shows.
        EXPECT_TRUE(keys.insert(std::string(choice.key)).second) << choice.key;
        EXPECT_TRUE(names.insert(std::string(choice.displayName)).second) << choice.displayName;
        const NamedChoice<Value>* found = FindChoice(choices, KeyOf(choices, choice.value));
        // A failed assertion leaves only this helper, so the caller still goes on to the next
        // table.
        ASSERT_NE(found, nullptr) << choice.key;
        EXPECT_TRUE(found->value == choice.value) << choice.key;
    }
}

TEST(ChoiceNames, EveryValueReadsBackFromItsKey) {
    ExpectRoundTrip(ProjectionChoices());
    ExpectRoundTrip(ScriptTypeChoices());
    ExpectRoundTrip(EngineChoices());
}

// Neither case nor a trailing blank is forgiven, and an empty key finds nothing.
TEST(ChoiceNames, AKeyIsMatchedExactly) {
    EXPECT_EQ(FindChoice(EngineChoices(), "GDAL"), nullptr);
    EXPECT_EQ(FindChoice(EngineChoices(), "gdal "), nullptr);
    EXPECT_EQ(FindChoice(EngineChoices(), ""), nullptr);
}

struct ListCase {
    const char* name;
    std::vector<std::string> items;
    std::string withOr;
    std::string withNeitherNor;
};

class ChoiceListTest : public ::testing::TestWithParam<ListCase> {};

TEST_P(ChoiceListTest, ReadsAsASentence) {
    EXPECT_EQ(ListedWithOr(GetParam().items), GetParam().withOr);
    EXPECT_EQ(ListedWithNeitherNor(GetParam().items), GetParam().withNeitherNor);
}

// The joining word stands before the last item and commas separate the earlier ones, with no comma
// before the word: three items need one comma, two need none.
INSTANTIATE_TEST_SUITE_P(
    Lists, ChoiceListTest,
    ::testing::Values(ListCase{"Two", {"mrt", "gdal"}, "mrt or gdal", "neither mrt nor gdal"},
                      ListCase{"Three",
                               {"batch", "sh", "slurm"},
                               "batch, sh or slurm",
                               "neither batch, sh nor slurm"}),
    [](const auto& info) { return std::string(info.param.name); });

} // namespace
} // namespace quarvel
