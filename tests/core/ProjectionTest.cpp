#include "Projection.h"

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
    friend void PrintTo(const ProjectionCase& c, std::ostream* os) { *os << c.name; }
};

class ProjectionStepTest : public ::testing::TestWithParam<ProjectionCase> {};

TEST_P(ProjectionStepTest, SetsTypeParametersAndDatum) {
    const ProjectionCase& c = GetParam();
    BatchInputs in;
    in.projection = c.projection;
    in.txtCM = c.cm;
    in.txtSP1 = c.sp1;
    in.txtSP2 = c.sp2;
    in.txtFE = c.fe;
    BatchJob job;
    ProjectionStep(in, job);
    EXPECT_EQ(job.projectionType, c.type);
    EXPECT_EQ(job.projectionParams, c.params);
    EXPECT_EQ(job.datumLine, c.datum);
}

INSTANTIATE_TEST_SUITE_P(
    Options, ProjectionStepTest,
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

TEST(ProjectionStep, NoOptionKeepsThePreviousTexts) {
    BatchInputs in;
    in.projection = Projection::Sinusoidal;
    BatchJob job;
    ProjectionStep(in, job);
    in.projection = Projection::None;
    ProjectionStep(in, job);
    EXPECT_EQ(job.projectionType, "SIN");
    EXPECT_EQ(job.datumLine, "DATUM = NODATUM");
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
    BatchInputs in;
    in.txtNorth = c.north;
    in.txtWest = c.west;
    in.txtSouth = c.south;
    in.txtEast = c.east;
    BatchJob job;
    CornerStep(in, job);
    EXPECT_EQ(job.ulCorner, c.ul);
    EXPECT_EQ(job.lrCorner, c.lr);
    EXPECT_EQ(CornerRule(job), c.window);
}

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
