#include "MemoryFileSystem.h"
#include "RunSetups.h"
#include "core/BatchError.h"
#include "core/CreateBatch.h"
#include "core/Defaults.h"

#include "TextDiff.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarvel {
namespace {

using test::InstallMrt;
using test::MemoryFileSystem;
using test::WindowsRun;

// A setup that draws no warning: MRT installed with its data tables, one folder of granules,
// a pattern as long as the product's band count.
struct CleanSetup {
    CleanSetup() {
        InstallMrt(fs);
        fs.addFile(R"(D:\modis\week01)", "A1.hdf");
    }

    RunSettings in = WindowsRun();
    MemoryFileSystem fs;
};

struct PreflightCase {
    const char* name;
    std::function<void(CleanSetup&)> change;
    std::vector<std::string> warnings;
    friend void PrintTo(const PreflightCase& c, std::ostream* os) { *os << c.name; }
};

class PreflightTest : public ::testing::TestWithParam<PreflightCase> {};

TEST_P(PreflightTest, WarnsAndStillWrites) {
    CleanSetup setup;
    GetParam().change(setup);
    const RunSummary summary = CreateBatch(setup.in, setup.fs);
    EXPECT_EQ(summary.warnings, GetParam().warnings);
    EXPECT_TRUE(setup.fs.hasFile(summary.batchPath));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreflightTest,
    ::testing::Values(
        PreflightCase{"Clean", [](CleanSetup&) {}, {}},
        PreflightCase{"PatternTooLong",
                      [](CleanSetup& s) { s.in.bandPattern = "1 0 1 1 1"; },
                      {"The band pattern \"1 0 1 1 1\" gives 5 bands but the product has 3: "
                       "bands 4 to 5 will be ignored"}},
        PreflightCase{"PatternTooShort",
                      [](CleanSetup& s) { s.in.bandPattern = "11"; },
                      {"The band pattern \"11\" gives 2 bands but the product has 3: band 3 will "
                       "be taken as 0 (not selected)"}},
        PreflightCase{"NoProductNoPatternWarning",
                      [](CleanSetup& s) {
                          s.in.productBandCount = 0;
                          s.in.bandPattern = "1";
                      },
                      {}},
        PreflightCase{
            "MissingResample",
            [](CleanSetup& s) { s.in.mrtFolder = R"(C:\elsewhere\bin\)"; },
            {R"(The MRT folder holds no resample program: "C:\elsewhere\bin\")",
             R"(The MRT data folder lacks datum.txt and spheroid.txt: "C:\elsewhere\data\")"}},
        PreflightCase{"MosaicNeedsMrtmosaicToo",
                      [](CleanSetup& s) {
                          s.in.mosaic = true;
                          s.in.mrtFolder = R"(C:\elsewhere\bin\)";
                          s.fs.addFile(R"(C:\elsewhere\data)", "datum.txt");
                      },
                      {R"(The MRT folder holds no resample program: "C:\elsewhere\bin\")",
                       R"(The MRT folder holds no mrtmosaic program: "C:\elsewhere\bin\")",
                       R"(The MRT data folder lacks spheroid.txt: "C:\elsewhere\data\")"}},
        PreflightCase{"ProgramsWithoutExtensionCount",
                      [](CleanSetup& s) {
                          s.in.mrtFolder = R"(C:\mrt\bin\)";
                          s.fs.addFile(R"(C:\mrt\bin)", "resample");
                          s.fs.addFile(R"(C:\mrt\data)", "datum.txt");
                          s.fs.addFile(R"(C:\mrt\data)", "spheroid.txt");
                      },
                      {}},
        PreflightCase{"FolderWithoutGranules",
                      [](CleanSetup& s) { s.fs.addFolder(R"(D:\modis\week02)"); },
                      {R"(The folder holds no granules: "D:\modis\week02")"}},
        PreflightCase{"FolderNamesNoLongerWarn",
                      [](CleanSetup& s) {
                          s.fs.addFile(R"(D:\modis\#2)", "B1.hdf");
                          s.fs.addFile(R"(D:\modis\c,d=e$(x))", "B1.hdf");
                      },
                      {}},
        PreflightCase{
            "UnreadableGranuleNamedEach",
            [](CleanSetup& s) {
                s.fs.addFile(R"(D:\modis\week01)", "B=2.hdf");
                s.fs.addFile(R"(D:\modis\week01)", "C$(x).hdf");
                s.fs.addFile(R"(D:\modis\week01)", "D$x.hdf");
                s.fs.addFile(R"(D:\modis\week01)", "E,1.hdf");
                s.fs.addFile(R"(D:\modis\week01)", "F#1.hdf");
            },
            {R"(MRT cannot read a granule whose name holds , = # or $(: "D:\modis\week01\B=2.hdf")",
             R"(MRT cannot read a granule whose name holds , = # or $(: "D:\modis\week01\C$(x).hdf")",
             R"(MRT cannot read a granule whose name holds , = # or $(: "D:\modis\week01\E,1.hdf")",
             R"(MRT cannot read a granule whose name holds , = # or $(: "D:\modis\week01\F#1.hdf")"}},
        PreflightCase{
            "ColonInAGranuleNameOffWindows",
            [](CleanSetup& s) {
                s.in.scriptType = ScriptType::PosixShell;
                s.fs.addFile(R"(D:\modis\week01)", "B:1.hdf");
            },
            {R"(MRT cannot read a granule whose name holds , = # $( or :: "D:\modis\week01/B:1.hdf")"}},
        PreflightCase{
            "GranulesBesideSubfoldersAreNotProcessed",
            [](CleanSetup& s) {
                s.fs.addFile(R"(D:\modis)", "loose1.hdf");
                s.fs.addFile(R"(D:\modis)", "loose2.HDF");
                s.fs.addFile(R"(D:\modis)", "notes.txt");
            },
            {R"(The source folder holds 2 granules of its own, which are not processed while it has subfolders: "D:\modis\")"}},
        PreflightCase{
            "MosaicNamedFileWillBeReplaced",
            [](CleanSetup& s) {
                s.in.mosaic = true;
                s.fs.addFile(R"(D:\modis\week01)", "WEEK01_mos_b1.hdf");
            },
            {R"(A file named like the folder's mosaic will be replaced by it: "D:\modis\week01\WEEK01_mos_b1.hdf")"}},
        PreflightCase{
            "MosaicNamedFileIsNoGranule",
            [](CleanSetup& s) { s.fs.addFile(R"(D:\modis\week01)", "week01_mos_b3.hdf"); },
            {R"(A file named like a mosaic of this tool is not taken for a granule: "D:\modis\week01\week01_mos_b3.hdf")"}},
        PreflightCase{"NtfsFoldsEveryLetterOfAMosaicName",
                      [](CleanSetup& s) {
                          s.in.mosaic = true;
                          s.fs.addFile("D:\\modis\\\xC3\xA9"
                                       "1",
                                       "\xC3\x89"
                                       "1_mos_b1.hdf");
                      },
                      {"A file named like the folder's mosaic will be replaced by it: "
                       "\"D:\\modis\\\xC3\xA9"
                       "1\\\xC3\x89"
                       "1_mos_b1.hdf\"",
                       "The folder holds no granules: \"D:\\modis\\\xC3\xA9"
                       "1\""}},
        PreflightCase{"NotANumber",
                      [](CleanSetup& s) {
                          s.in.pixelSize = "250m";
                          s.in.albers.falseEasting = "8 500 000";
                      },
                      {R"(The pixel size "250m" is not a number)",
                       R"(The false easting "8 500 000" is not a number)"}},
        PreflightCase{"OutsideTheGlobe",
                      [](CleanSetup& s) {
                          s.in.areaOfInterest.north = "95";
                          s.in.areaOfInterest.west = "-181";
                          s.in.areaOfInterest.south = "-1.5e1";
                          s.in.areaOfInterest.east = " 40 ";
                          s.in.albers.standardParallel1 = "-91";
                      },
                      {R"(The north edge "95" lies outside -90 to 90 degrees)",
                       R"(The west edge "-181" lies outside -180 to 180 degrees)",
                       R"(The first standard parallel "-91" lies outside -90 to 90 degrees)"}},
        PreflightCase{"UnusedTextsAreNotChecked",
                      [](CleanSetup& s) {
                          s.in.projection = Projection::Sinusoidal;
                          s.in.albers.centralMeridian = "east";
                          s.in.areaOfInterest.north = "north";
                      },
                      {}}),
    test::CaseName());

struct RefusalCase {
    const char* name;
    std::function<void(CleanSetup&)> change;
    const char* message;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

class TypedTextRefusalTest : public ::testing::TestWithParam<RefusalCase> {};

TEST_P(TypedTextRefusalTest, RefusesControlCharactersBeforeWriting) {
    CleanSetup setup;
    GetParam().change(setup);
    try {
        CreateBatch(setup.in, setup.fs);
        FAIL() << "accepted";
    } catch (const BatchError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_TRUE(setup.fs.written().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Cases, TypedTextRefusalTest,
    ::testing::Values(
        RefusalCase{
            "LineBreakInTheBandPattern",
            [](CleanSetup& s) { s.in.bandPattern = "1 1\nOUTPUT_FILENAME = /elsewhere/x.tif"; },
            "The band pattern holds a line break or another control character, which "
            "would add lines of its own to every parameter file: \"1 "
            "1\\nOUTPUT_FILENAME = /elsewhere/x.tif\""},
        RefusalCase{"CarriageReturnInThePixelSize", [](CleanSetup& s) { s.in.pixelSize = "250\r"; },
                    "The pixel size holds a line break or another control character, which would "
                    "add lines of its own to every parameter file: \"250\\r\""},
        RefusalCase{"EscapeInACorner",
                    [](CleanSetup& s) {
                        s.in.areaOfInterest.east = "4\x1b"
                                                   "0";
                    },
                    "The east edge of the area of interest holds a line break or another control "
                    "character, which would add lines of its own to every parameter file: "
                    "\"4\\x1B0\""},
        RefusalCase{"LineBreakInAnAlbersParameter",
                    [](CleanSetup& s) { s.in.albers.falseEasting = "0\n"; },
                    "The false easting holds a line break or another control character, which "
                    "would add lines of its own to every parameter file: \"0\\n\""}),
    test::CaseName());

TEST(TypedTextRefusal, TabIsAllowed) {
    CleanSetup setup;
    setup.in.bandPattern = "1\t0 1";
    EXPECT_NO_THROW(CreateBatch(setup.in, setup.fs));
}

} // namespace
} // namespace quarvel
