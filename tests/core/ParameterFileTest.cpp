/*
 * Checks the text handed to MRT: how a path is written in each of three places, and the complete
 * parameter file. The path cases run the same path through the input value, the output value and
 * the mosaic list line, since the three follow different rules and the host matters too. The
 * remaining tests render whole files and compare them line by line with the expected text, once
 * with a spatial window and once without.
 */
#include "core/engine/mrt/ParameterFile.h"
#include "TextDiff.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

using test::CrLf;
using test::GeographicExampleFile;
using test::SameText;

struct ValueCase {
    const char* name;
    // Decides how a colon is treated: D:\modis stays plain on Windows, while /data/12:00 makes the
    // name relative on Posix.
    MrtHost host;
    const char* path;
    const char* input;
    const char* output;
    const char* listLine;
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class MrtPathValueTest : public ::testing::TestWithParam<ValueCase> {};

// The file's bare name is the last component; the run passes it alongside.
TEST_P(MrtPathValueTest, QuotesOrNamesRelativeWhatMrtCannotRead) {
    const ValueCase& c = GetParam();
    const std::string path = c.path;
    // Without a separator find_last_of returns npos, and npos + 1 wraps to 0, so the whole path
    // would be taken as the name.
    const std::string fileName = path.substr(path.find_last_of("\\/") + 1);
    EXPECT_EQ(InputFileValue(path, fileName, c.host), c.input);
    EXPECT_EQ(OutputFileValue(path, fileName, c.host), c.output);
    std::string listLine;
    // The line is appended to the text passed in, so that text starts empty; the expected value
    // carries no line end.
    AppendMosaicListLine(listLine, path, fileName, c.host);
    EXPECT_EQ(listLine, c.listLine);
}

constexpr MrtHost Win = MrtHost::Windows;
constexpr MrtHost Posix = MrtHost::Posix;

// One path can get three answers. For D:\modis\a(b)\A.hdf the input is quoted, the output falls
// back to A.hdf and the list line stays plain. A comma in the folder makes input and output
// relative, and "$(" does so for the list as well.
INSTANTIATE_TEST_SUITE_P(
    Paths, MrtPathValueTest,
    ::testing::Values(
        ValueCase{"Plain", Win, R"(D:\modis\week01\A.hdf)", R"(D:\modis\week01\A.hdf)",
                  R"(D:\modis\week01\A.hdf)", R"(D:\modis\week01\A.hdf)"},
        ValueCase{"BlankInFolder", Win, R"(D:\modis\week 02\A.hdf)", R"("D:\modis\week 02\A.hdf")",
                  "A.hdf", R"("D:\modis\week 02\A.hdf")"},
        ValueCase{"BlankInName", Win, R"(D:\modis\w\A B.hdf)", R"("D:\modis\w\A B.hdf")",
                  R"("A B.hdf")", R"("D:\modis\w\A B.hdf")"},
        ValueCase{"BracketsInFolder", Win, R"x(D:\modis\a(b)\A.hdf)x", R"x("D:\modis\a(b)\A.hdf")x",
                  "A.hdf", R"x(D:\modis\a(b)\A.hdf)x"},
        ValueCase{"BracketsInNameBecomeUnderscoresInTheOutput", Win,
                  R"x(D:\modis\a(b)\a(b)_mos_b1.hdf)x", R"x("D:\modis\a(b)\a(b)_mos_b1.hdf")x",
                  "a_b__mos_b1.hdf", R"x(D:\modis\a(b)\a(b)_mos_b1.hdf)x"},
        ValueCase{"CommaInFolderNamesTheFileRelative", Win, R"(D:\modis\c,d\A.hdf)", "A.hdf",
                  "A.hdf", R"(D:\modis\c,d\A.hdf)"},
        ValueCase{"EqualsSignInFolder", Win, R"(D:\modis\x=y\A.hdf)", "A.hdf", "A.hdf",
                  R"(D:\modis\x=y\A.hdf)"},
        ValueCase{"HashInFolder", Win, R"(D:\modis\#1\A.hdf)", "A.hdf", "A.hdf",
                  R"(D:\modis\#1\A.hdf)"},
        ValueCase{"ExpansionInFolderIsRelativeInTheListToo", Posix, "/data/$(HOME)/a.hdf", "a.hdf",
                  "a.hdf", "a.hdf"},
        ValueCase{"ColonOffWindowsIsRelativeEverywhere", Posix, "/data/12:00/a b.hdf",
                  R"("a b.hdf")", R"("a b.hdf")", R"("a b.hdf")"},
        ValueCase{"DriveColonOnWindowsIsPlain", Win, R"(D:\modis\A.hdf)", R"(D:\modis\A.hdf)",
                  R"(D:\modis\A.hdf)", R"(D:\modis\A.hdf)"},
        ValueCase{"CommaInTheGranuleNameCannotBeHelped", Posix, "/data/w/x,y.hdf", R"("x,y.hdf")",
                  "x_y.hdf", "/data/w/x,y.hdf"},
        ValueCase{"OtherPunctuationStaysPlain", Win, R"(D:\m&o%d;i^s\A.hdf)",
                  R"(D:\m&o%d;i^s\A.hdf)", R"(D:\m&o%d;i^s\A.hdf)", R"(D:\m&o%d;i^s\A.hdf)"}),
    test::CaseName());

// The parameters end with the closing bracket but lack the opening one, which the renderer writes
// at the end of the line before.
const ProjectionLines Geographic = {
    "GEO", "  0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 0.0 )", "DATUM = WGS84", ""};

std::string Rendered(const ParameterFileContent& content, std::string_view lineEnd) {
    // The text starts with content so that a renderer that appended instead of replacing would
    // fail the comparisons.
    std::string text = "room used before";
    ParameterFileTextInto(text, content, lineEnd);
    return text;
}

TEST(ParameterFileText, TwelveLinesWithTheWindow) {
    const std::string stem = R"(D:\modis\week01\MOD09Q1.A2009001.H20V02.005.2009010000000)";
    // These corners give a window, which adds two lines to the ten of the test below.
    const Corners corners{"60 30", "50 40"};
    const std::string input = stem + ".hdf";
    const std::string output = stem + "_res.tif";
    EXPECT_TRUE(
        SameText(GeographicExampleFile(stem),
                 Rendered({input, "1 0 1", &corners, output, &Geographic, "0.002"}, "\r\n")));
}

TEST(ParameterFileText, TenLinesWithoutTheWindow) {
    // The corners are passed and the second is set, yet "0 0" as the first one leaves the window's
    // two lines out.
    const Corners corners{"0 0", "50 40"};
    EXPECT_TRUE(
        SameText(CrLf({"INPUT_FILENAME = in.hdf", "SPECTRAL_SUBSET = (1 0 1)",
                       "SPATIAL_SUBSET_TYPE = INPUT_LAT_LONG", "OUTPUT_FILENAME = out.tif",
                       "RESAMPLING_TYPE = NEAREST_NEIGHBOR", "OUTPUT_PROJECTION_TYPE = GEO",
                       "OUTPUT_PROJECTION_PARAMETERS = ( ", Geographic.parameters, "DATUM = WGS84",
                       "OUTPUT_PIXEL_SIZE = 0.002"}),
                 Rendered({"in.hdf", "1 0 1", &corners, "out.tif", &Geographic, "0.002"}, "\r\n")));
}

} // namespace
} // namespace quarvel
