/*
 * Pins down the texts that describe a projection and a spatial window. Each row of the first table
 * goes through ProjectionLinesFor, and its type, parameter and datum lines are compared character
 * for character, blanks included. A separate test chains two calls, because the lines from one
 * call serve as the fallback of the next. The second table feeds four edges to CornersOf and hands
 * the result to HasWindow, so the window rule is checked on the joined texts.
 */
#include "core/engine/mrt/ParameterFile.h"

#include "TextDiff.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

struct ProjectionCase {
    const char* name;
    Projection projection;
    const char* cm;
    const char* sp1;
    const char* sp2;
    const char* fe;
    const char* type;
    const char* params;
    const char* datum;
    // GoogleTest finds this by argument-dependent lookup and prints the case name; without it a
    // failure shows the raw bytes of the struct.
    friend void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }
};

class ProjectionLinesTest : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionLinesTest, SetsTypeParametersAndDatum) {
    const ProjectionCase& c = GetParam();
    const ProjectionLines lines =
        ProjectionLinesFor(c.projection, {c.cm, c.sp1, c.sp2, c.fe}, ProjectionLines{});
    EXPECT_EQ(lines.type, c.type);
    EXPECT_EQ(lines.parameters, c.params);
    EXPECT_EQ(lines.datum, c.datum);
}

// Albers fills the 3rd, 4th, 5th and 7th of the fifteen values with sp1, sp2, cm and fe. An empty
// sp1 keeps its separators, so two blanks stand before 64.
INSTANTIATE_TEST_SUITE_P(
    Options, ProjectionLinesTest,
    ::testing::Values(
        ProjectionCase{"GeographicIgnoresAlbersFields", Projection::Geographic, "1", "2", "3", "4",
                       "GEO", "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )",
                       "DATUM = WGS84"},
        ProjectionCase{"AlbersInitialTexts", Projection::Albers, "45", "52", "64", "8500000", "AEA",
                       "  0.0 0.0 52 64 45 0.0 8500000 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )",
                       "DATUM = WGS84"},
        ProjectionCase{"AlbersConus", Projection::Albers, "-96", "29.5", "45.5", "0", "AEA",
                       "  0.0 0.0 29.5 45.5 -96 0.0 0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )",
                       "DATUM = WGS84"},
        ProjectionCase{"AlbersEmptyParallelLeavesTwoBlanks", Projection::Albers, "45", "", "64",
                       "8500000", "AEA",
                       "  0.0 0.0  64 45 0.0 8500000 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )",
                       "DATUM = WGS84"},
        ProjectionCase{"SinusoidalSphereAndNoDatum", Projection::Sinusoidal, "45", "52", "64",
                       "8500000", "SIN",
                       "  6370997.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )",
                       "DATUM = NODATUM"}),
    test::CaseName());

TEST(ProjectionLines, NoOptionKeepsThePreviousTexts) {
    const AlbersParameters albers{"45", "52", "64", "8500000"};
    const ProjectionLines sinusoidal =
        ProjectionLinesFor(Projection::Sinusoidal, albers, ProjectionLines{});
    // The Sinusoidal lines go in as the previous texts because NODATUM differs from the other
    // projections' datum, so a fresh default could not pass for them.
    const ProjectionLines none = ProjectionLinesFor(Projection::None, albers, sinusoidal);
    EXPECT_EQ(none.type, "SIN");
    EXPECT_EQ(none.datum, "DATUM = NODATUM");
}

struct CornerCase {
    const char* name;
    const char* north;
    const char* west;
    const char* south;
    const char* east;
    const char* ul;
    const char* lr;
    bool window;
    friend void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }
};

class CornerTest : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornerTest, CornerTextsAndRule) {
    const CornerCase& c = GetParam();
    // The braces take north, east, south, west, while CornerCase lists west second; all are
    // strings, so a swap would still compile.
    const Corners corners = CornersOf({c.north, c.east, c.south, c.west});
    EXPECT_EQ(corners.upperLeft, c.ul);
    EXPECT_EQ(corners.lowerRight, c.lr);
    EXPECT_EQ(HasWindow(corners), c.window);
}

// A corner is latitude, blank, longitude: 60 and 30 give "60 30". One corner reading exactly "0 0"
// switches the window off, but "0.0 0" does not, since texts are compared and not numbers.
INSTANTIATE_TEST_SUITE_P(
    Corners, CornerTest,
    ::testing::Values(
        CornerCase{"InitialTextsGiveNoWindow", "0", "0", "0", "0", "0 0", "0 0", false},
        CornerCase{"FullWindow", "60", "30", "50", "40", "60 30", "50 40", true},
        CornerCase{"ZeroUpperLeftSwitchesOff", "0", "0", "-10", "20", "0 0", "-10 20", false},
        CornerCase{"ZeroLowerRightSwitchesOff", "60", "30", "0", "0", "60 30", "0 0", false},
        CornerCase{"DecimalZeroIsNotZero", "0.0", "0", "50", "40", "0.0 0", "50 40", true},
        CornerCase{"LeadingBlankKept", " 60", "30", "50", "40", " 60 30", "50 40", true},
        CornerCase{"TrailingBlankKept", "60 ", "30", "50", "40", "60  30", "50 40", true}),
    test::CaseName());

} // namespace
} // namespace quarvel
