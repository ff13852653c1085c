/*
 * Checks the command line of quarvel-batch from three sides. Wrong lines go through
 * RunCommandLine, and the exact error text and exit code are compared. Right lines go through
 * ParseCommandLine and ApplyOptions over a marked start, and one field or a short summary of
 * several is compared. The last tests hold the option table to its own rules and check how parsed
 * values are read back. The first two groups are table-driven, so a new case is usually one more
 * entry in a list.
 */
#include "app/OptionTable.h"
#include "app/CommandLine.h"
#include "core/Defaults.h"

#include <gtest/gtest.h>

#include <functional>
#include <set>
#include <sstream>

namespace quarvel {
namespace {

struct UsageErrorCase {
    // Becomes the last part of the test's name, so it must be unique within its suite and hold
    // only letters, digits and underscores.
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the name on a failure, instead
    // of the bytes of the struct.
    friend void PrintTo(const UsageErrorCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> args;
    // The text between the "quarvel-batch: " prefix and the usage, without a line end.
    std::string message;
};

class UsageErrorTest : public ::testing::TestWithParam<UsageErrorCase> {};

// The mistakes the goldens do not show one by one, and which of two mistakes is reported.
TEST_P(UsageErrorTest, SaysWhatIsWrongThenShowsTheUsage) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCommandLine(GetParam().args, out, err, {}), ExitUsage);
    // Compares the whole error stream, so a second message, or a different mistake reported first,
    // fails the case too.
    EXPECT_EQ(err.str(), "quarvel-batch: " + GetParam().message + "\n\n" + UsageText());
    EXPECT_EQ(out.str(), "");
}

// Begins with a blank because the option's name is put in front of it.
const std::string NeedsGdal = " needs to read granules, which this build cannot (it has no GDAL)";

// Several cases hold two mistakes and fix which one is reported. In "--source --run --jobs 2" the
// source takes "--run" as its value, so --run was never given and --jobs is refused. "--quiet
// --job-timeout 3" reports --job-timeout although it comes second, since the table's order decides
// and not the typed one. A bad --jobs value wins over an unknown product typed before it. The
// cases built with NeedsGdal expect a build without GDAL.
INSTANTIATE_TEST_SUITE_P(
    Mistakes, UsageErrorTest,
    ::testing::Values(
        UsageErrorCase{"FlagGivenAValue", {"--mosaic=1"}, "--mosaic takes no value"},
        UsageErrorCase{"ValueMissingAtTheEnd", {"--source"}, "--source needs a value"},
        UsageErrorCase{
            "UnknownOptionShownWithItsValue", {"--bogus=1"}, "unknown argument \"--bogus=1\""},
        UsageErrorCase{"ShortNameTakesNoInlineValue", {"-h=x"}, "unknown argument \"-h=x\""},
        UsageErrorCase{"ValueOfANamedOptionMayLookLikeAnOption",
                       {"--source", "--run", "--jobs", "2"},
                       "--jobs goes with --run"},
        UsageErrorCase{"EngineKeyIsMatchedExactly",
                       {"--source", "s", "--engine", "GDAL"},
                       "--engine takes mrt, gdal or gdalwarp, not \"GDAL\""},
        UsageErrorCase{"JobsAboveTheLimit",
                       {"--source", "s", "--run", "--jobs", "100001"},
                       "--jobs takes a whole number from 1 to 100000, not \"100001\""},
        UsageErrorCase{"JobsSigned",
                       {"--source", "s", "--run", "--jobs=+2"},
                       "--jobs takes a whole number from 1 to 100000, not \"+2\""},
        UsageErrorCase{"TimeoutWithTrailingText",
                       {"--source", "s", "--run", "--job-timeout", "1e3x"},
                       "--job-timeout takes a number of seconds above 0, not \"1e3x\""},
        UsageErrorCase{"TimeoutInfinite",
                       {"--source", "s", "--run", "--job-timeout", "inf"},
                       "--job-timeout takes a number of seconds above 0, not \"inf\""},
        UsageErrorCase{"SlurmCountZero",
                       {"--source", "s", "--slurm-max-running", "0"},
                       "--slurm-max-running takes a whole number of tasks above 0, not \"0\""},
        UsageErrorCase{"SlurmTextWithABlank",
                       {"--source", "s", "--slurm-time", "1 2"},
                       "--slurm-time holds a blank or a control character, which would split "
                       "the line sbatch reads it from: \"1 2\""},
        UsageErrorCase{"ProductCheckedAfterTheWholeLine",
                       {"--product", "none", "--jobs", "x"},
                       "--jobs takes a whole number from 1 to 100000, not \"x\""},
        UsageErrorCase{"RunOptionsReportedBeforeTheSettingsFile",
                       {"--source", "s", "--settings-file", "a", "--quiet"},
                       "--quiet goes with --run"},
        UsageErrorCase{"RunOptionsInTheTablesOrder",
                       {"--source", "s", "--quiet", "--job-timeout", "3"},
                       "--job-timeout goes with --run"},
        UsageErrorCase{
            "StoredSettingsNeedAStore", {"--from-settings"}, "this build has no stored settings"},
        UsageErrorCase{"ListingLayersNeedsGdal",
                       {"--source", "s", "--layers", "a", "--list-layers"},
                       "--list-layers" + NeedsGdal},
        UsageErrorCase{"MissingGdalReportedBeforeTheExclusion",
                       {"--source", "s", "--layers", "a", "--bands", "1"},
                       "--layers" + NeedsGdal}),
    [](const auto& info) { return std::string(info.param.name); });

struct AppliedCase {
    const char* name;
    friend void PrintTo(const AppliedCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> args;
    // Picks out what is compared: a single field, or a summary made by Flags or GranuleChoiceOf.
    std::function<std::string(const RunSettings&)> field;
    std::string expected;
};

class AppliedOptionTest : public ::testing::TestWithParam<AppliedCase> {};

// Each option lands in its own field, and what it does not name keeps the start's value.
TEST_P(AppliedOptionTest, SetsItsFieldOverTheStart) {
    // The start's texts differ from the values the cases pass, so a result such as "sw" can only
    // be a kept one. The braces fill the members by position: "sw" must land in west and "st" in
    // time, so reordering those structs' members breaks the cases that expect them.
    RunSettings start = InitialRunSettings();
    start.albers = {"s1", "s2", "s3", "s4"};
    start.areaOfInterest = {"sn", "se", "ss", "sw"};
    start.cluster = {"sp", "st", "sm", "sx"};
    // No check for a required option gets in the way here: the cases leave out --source, and both
    // calls must still accept the line.
    const RunSettings applied = ApplyOptions(ParseCommandLine(GetParam().args), start);
    EXPECT_EQ(GetParam().field(applied), GetParam().expected);
}

// Names only what departs from the usual: "keep " appears when removeIntermediates is false. An
// empty result therefore means no mosaic, intermediates removed and nothing overwritten.
std::string Flags(const RunSettings& s) {
    return std::string(s.mosaic ? "mosaic " : "") + (s.removeIntermediates ? "" : "keep ") +
           (s.overwrite ? "overwrite" : "");
}

// Some cases fix precedence. Bands given outright win even when --product follows them, and a
// given pixel size wins over the projection's default. Without one, the size follows the
// projection; the expected text comes from DefaultPixelSize, so a changed default needs no edit
// here. OtherFlagsSetNone also relies on InitialRunSettings leaving the three settings that Flags
// reads at their usual values.
INSTANTIATE_TEST_SUITE_P(
    Fields, AppliedOptionTest,
    ::testing::Values(
        AppliedCase{"North", {"--north", "1"}, [](auto& s) { return s.areaOfInterest.north; }, "1"},
        AppliedCase{"West", {"--west", "2"}, [](auto& s) { return s.areaOfInterest.west; }, "2"},
        AppliedCase{"South", {"--south", "3"}, [](auto& s) { return s.areaOfInterest.south; }, "3"},
        AppliedCase{"East", {"--east", "4"}, [](auto& s) { return s.areaOfInterest.east; }, "4"},
        AppliedCase{"EastAloneKeepsTheWest",
                    {"--east", "4"},
                    [](auto& s) { return s.areaOfInterest.west; },
                    "sw"},
        AppliedCase{"StandardParallel2",
                    {"--standard-parallel-2", "7"},
                    [](auto& s) { return s.albers.standardParallel2; },
                    "7"},
        AppliedCase{"FalseEasting",
                    {"--false-easting", "9"},
                    [](auto& s) { return s.albers.falseEasting; },
                    "9"},
        AppliedCase{
            "SlurmMemory", {"--slurm-mem", "2G"}, [](auto& s) { return s.cluster.memory; }, "2G"},
        AppliedCase{"SlurmTimeKeptWhenNotGiven",
                    {"--slurm-mem", "2G"},
                    [](auto& s) { return s.cluster.time; },
                    "st"},
        AppliedCase{"BandsWinOverTheProduct",
                    {"--bands", "1", "--product", "MOD13Q1"},
                    [](auto& s) { return s.bandPattern; },
                    "1"},
        AppliedCase{"PixelSizeFollowsTheProjectionGiven",
                    {"--projection", "geographic"},
                    [](auto& s) { return s.pixelSize; },
                    DefaultPixelSize(Projection::Geographic)},
        AppliedCase{"PixelSizeGivenWins",
                    {"--projection", "geographic", "--pixel-size", "0.01"},
                    [](auto& s) { return s.pixelSize; },
                    "0.01"},
        AppliedCase{"GdalFolder", {"--gdal=/g/"}, [](auto& s) { return s.gdalFolder; }, "/g/"},
        AppliedCase{"FlagsSetWhatTheyName",
                    {"--mosaic", "--keep-intermediate", "--overwrite"},
                    Flags,
                    "mosaic keep overwrite"},
        AppliedCase{"OtherFlagsSetNone", {"--run", "--strict", "--status", "--quiet"}, Flags, ""}),
    [](const auto& info) { return std::string(info.param.name); });

// The choice of granules: each option's check, and where each value lands.
INSTANTIATE_TEST_SUITE_P(
    GranuleChoiceMistakes, UsageErrorTest,
    ::testing::Values(
        UsageErrorCase{"NoSuchDay",
                       {"--source", "s", "--from", "2009-02-29"},
                       "--from takes a date of the calendar as YYYY-MM-DD, not \"2009-02-29\""},
        UsageErrorCase{"DayOfTheYear",
                       {"--source", "s", "--to", "2009001"},
                       "--to takes a date of the calendar as YYYY-MM-DD, not \"2009001\""},
        UsageErrorCase{"GroupedByTile",
                       {"--source", "s", "--group-by", "tile"},
                       "--group-by takes date, not \"tile\""},
        UsageErrorCase{"TileOutsideTheGrid",
                       {"--source", "s", "--tiles", "h20v02,h20v18"},
                       "--tiles takes tiles such as h20v02 or h20-21v02-03, separated by commas "
                       "(h 0 to 35, v 0 to 17), not \"h20v02,h20v18\""}),
    [](const auto& info) { return std::string(info.param.name); });

// Puts all the granule fields into one text, so each case also shows that the fields it did not
// name stayed empty. With nothing chosen it gives ".. []", and grouping by date alone gives "date
// .. []".
std::string GranuleChoiceOf(const RunSettings& s) {
    const GranuleChoice& g = s.granules;
    return std::string(g.groupByDate ? "date " : "") + g.from + ".." + g.to + " [" + g.tiles + "]" +
           (g.tilesFromArea ? " area" : "");
}

// The tile text is expected just as typed: "h20-21v02" stays a range and is not expanded into
// single tiles at this stage.
INSTANTIATE_TEST_SUITE_P(
    GranuleChoiceFields, AppliedOptionTest,
    ::testing::Values(AppliedCase{"NoneByDefault", {"--mosaic"}, GranuleChoiceOf, ".. []"},
                      AppliedCase{
                          "GroupByDate", {"--group-by", "date"}, GranuleChoiceOf, "date .. []"},
                      AppliedCase{"Dates",
                                  {"--from", "2009-01-01", "--to=2009-03-31"},
                                  GranuleChoiceOf,
                                  "2009-01-01..2009-03-31 []"},
                      AppliedCase{"Tiles",
                                  {"--tiles", "h20-21v02", "--tiles-from-aoi"},
                                  GranuleChoiceOf,
                                  ".. [h20-21v02] area"}),
    [](const auto& info) { return std::string(info.param.name); });

// Takes two passes over the table, because an option may refer to one declared further down; the
// names must all be gathered before any reference is checked.
TEST(OptionTable, EveryOptionItNamesIsDeclared) {
    std::set<std::string> names;
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        EXPECT_TRUE(names.insert(option.name).second) << option.name << " is declared twice";
    }
    for (const CommandLineOption& option : CommandLineOptionTable()) {
        // An empty text means the option has no such relation, so it passes.
        for (const std::string& named : {option.goesWith, option.excludes, option.requiredUnless}) {
            EXPECT_TRUE(named.empty() || names.count(named) > 0)
                << option.name << " names " << named << ", which is not declared";
        }
        // Runs one way only: a list of choices demands completion by choices, so a list that the
        // completion would ignore is caught.
        EXPECT_TRUE(option.choices.empty() || option.completion == ValueCompletion::Choices)
            << option.name;
        // A flag has no value to complete, so it must be set to Nothing; an option with a value
        // may have any kind.
        EXPECT_TRUE(option.takesValue() || option.completion == ValueCompletion::Nothing)
            << option.name;
    }
}

// Tells two kinds of absence apart: a declared option that was not typed reads as false, while a
// name missing from the table, here --run with two letters swapped, throws. A typing slip in the
// calling code thus cannot pass for an option left out.
TEST(OptionTable, ReadingAnUndeclaredNameIsAnError) {
    const CommandLineOptions options = ParseCommandLine({"--run"});
    EXPECT_TRUE(options.given("--run"));
    EXPECT_FALSE(options.given("--quiet"));
    EXPECT_THROW(static_cast<void>(options.given("--rnu")), std::logic_error);
}

TEST(OptionTable, NumbersAreReadAsChecked) {
    const CommandLineOptions options =
        ParseCommandLine({"--run", "--jobs", "100000", "--job-timeout=0.5"});
    EXPECT_EQ(options.wholeNumber("--jobs"), std::optional<std::size_t>(100000));
    EXPECT_EQ(options.number("--job-timeout"), std::optional<double>(0.5));
    EXPECT_EQ(ParseCommandLine({}).wholeNumber("--jobs"), std::nullopt);
}

// Looked up by the long name, so code that asks for --help need not know the short one.
TEST(OptionTable, ShortNameIsTheSameOption) {
    EXPECT_TRUE(ParseCommandLine({"-h"}).given("--help"));
}

} // namespace
} // namespace quarvel
