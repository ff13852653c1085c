#include "MemoryFileSystem.h"
#include "RunSetups.h"
#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"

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
        PreflightCase{"MosaicOfSeveralDates",
                      [](CleanSetup& s) {
                          s.in.mosaic = true;
                          for (const char* name : {"MOD09Q1.A2009009.h20v02.005.2009018.hdf",
                                                   "MOD09Q1.A2009001.h20v02.005.2009010.hdf",
                                                   "MOD09Q1.A2009001.h21v02.005.2009010.hdf",
                                                   "MOD09Q1.A2009009.h21v02.005.2009018.hdf"}) {
                              s.fs.addFile(R"(D:\modis\week01)", name);
                          }
                      },
                      {"The folder's granules carry 2 acquisition dates (A2009001, A2009009), "
                       "which mosaic mode puts into one mosaic; give each date a folder of its "
                       "own, or group the granules by date (--group-by date, \"Group by date\" "
                       "in the window): \"D:\\modis\\week01\""}},
        PreflightCase{"MosaicOfManyDatesNamesAFew",
                      [](CleanSetup& s) {
                          s.in.mosaic = true;
                          for (int day = 1; day <= 57; day += 8) {
                              const std::string date = std::to_string(2009000 + day);
                              s.fs.addFile(R"(D:\modis\week01)",
                                           "MOD13Q1.A" + date + ".h20v02.005.hdf");
                          }
                      },
                      {"The folder's granules carry 8 acquisition dates (A2009001, A2009009, "
                       "A2009017, A2009025, A2009033 and 3 more), which mosaic mode puts into "
                       "one mosaic; give each date a folder of its own, or group the granules "
                       "by date (--group-by date, \"Group by date\" in the window): "
                       "\"D:\\modis\\week01\""}},
        // 50 to 55 degrees east, 62 to 65 north lies inside tile h20v02.
        PreflightCase{"GranulesOutsideTheArea",
                      [](CleanSetup& s) {
                          s.in.areaOfInterest = {"65", "55", "62", "50"};
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h20v02.005.hdf");
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h23v02.005.hdf");
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h20v03.005.hdf");
                      },
                      {"2 granules lie on tiles the area of interest does not touch, so their "
                       "outputs hold no data (--tiles-from-aoi, \"Tiles from the area\" in the "
                       "window, leaves such granules out); the first: "
                       "\"D:\\modis\\week01\\MOD09Q1.A2009001.h23v02.005.hdf\""}},
        PreflightCase{"GranulesInsideTheArea",
                      [](CleanSetup& s) {
                          s.in.areaOfInterest = {"65", "55", "62", "50"};
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h20v02.005.hdf");
                      },
                      {}},
        PreflightCase{"GranulesOutsideTheAreaLeftOutByTheirTiles",
                      [](CleanSetup& s) {
                          s.in.areaOfInterest = {"65", "55", "62", "50"};
                          s.in.granules.tilesFromArea = true;
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h20v02.005.hdf");
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h23v02.005.hdf");
                      },
                      // Only the tile of h20v02 is kept; A1.hdf names no tile.
                      {"1 granule carries no tile (hHHvVV) in the name and is left out: "
                       "\"D:\\modis\\week01\\A1.hdf\""}},
        PreflightCase{"SeveralDatesPerGranuleAreFine",
                      [](CleanSetup& s) {
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h20v02.005.hdf");
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009009.h20v02.005.hdf");
                      },
                      {}},
        PreflightCase{"MosaicOfOneDateWithOtherNames",
                      [](CleanSetup& s) {
                          s.in.mosaic = true;
                          // A1.hdf carries no date; A2009001X is no date either.
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h20v02.005.hdf");
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001.h21v02.005.hdf");
                          s.fs.addFile(R"(D:\modis\week01)", "MOD09Q1.A2009001X.h21v03.hdf");
                      },
                      {}},
        PreflightCase{"DegreesTakenForMetres",
                      [](CleanSetup& s) { s.in.pixelSize = "0.002"; },
                      {"The pixel size \"0.002\" is implausible for this projection's output, "
                       "whose pixels are in metres (1 to 100000 metres expected): check its "
                       "unit"}},
        PreflightCase{"MetresTakenForDegrees",
                      [](CleanSetup& s) {
                          s.in.projection = Projection::Geographic;
                          s.in.pixelSize = "250";
                      },
                      {"The pixel size \"250\" is implausible for geographic output, whose "
                       "pixels are in degrees (0.00001 to 10 degrees expected): check its unit"}},
        PreflightCase{"PlausiblePixelSizes",
                      [](CleanSetup& s) {
                          s.in.projection = Projection::Sinusoidal;
                          s.in.pixelSize = "463.3127165";
                      },
                      {}},
        PreflightCase{"PreviousProjectionGivesTheUnit",
                      [](CleanSetup& s) {
                          s.in.projection = Projection::None;
                          s.in.previousProjection = {"GEO", "( 0.0 )", "WGS84", ""};
                          s.in.pixelSize = "1000";
                      },
                      {"The pixel size \"1000\" is implausible for geographic output, whose "
                       "pixels are in degrees (0.00001 to 10 degrees expected): check its "
                       "unit"}},
        PreflightCase{"WestEastOfEast",
                      [](CleanSetup& s) {
                          s.in.areaOfInterest = {"45", "22", "41", "25"};
                      },
                      {"The west edge \"25\" lies east of the east edge \"22\": the window is "
                       "taken as crossing the date line, nearly the whole globe wide; swap them "
                       "unless that is meant"}},
        PreflightCase{"PatternOfOtherCharacters",
                      [](CleanSetup& s) { s.in.bandPattern = "1 o 1"; },
                      {"The band pattern \"1 o 1\" holds other characters than 0, 1 and blanks; "
                       "each takes the place of a band, and only a 1 selects one"}},
        PreflightCase{"PatternWithTabs",
                      [](CleanSetup& s) { s.in.bandPattern = "1\t1"; },
                      {"The band pattern \"1\\t1\" holds other characters than 0, 1 and blanks; "
                       "each takes the place of a band, and only a 1 selects one"}},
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
                    "would add lines of its own to every parameter file: \"0\\n\""},
        RefusalCase{"C1NextLineInTheBandPattern",
                    [](CleanSetup& s) {
                        s.in.bandPattern = "1 0\xC2\x85"
                                           "1";
                    },
                    "The band pattern holds a line break or another control character, which "
                    "would add lines of its own to every parameter file: \"1 0\\xC2\\x851\""},
        RefusalCase{"PixelSizeNotANumber", [](CleanSetup& s) { s.in.pixelSize = "250m"; },
                    "The pixel size is not a number; MRT fails every job on it and GDAL's output "
                    "grid needs one: \"250m\""},
        RefusalCase{"EmptyPixelSize", [](CleanSetup& s) { s.in.pixelSize = ""; },
                    "The pixel size is not a number; MRT fails every job on it and GDAL's output "
                    "grid needs one: \"\""},
        RefusalCase{"AlbersParameterNotANumber",
                    [](CleanSetup& s) { s.in.albers.falseEasting = "8 500 000"; },
                    "The false easting is not a number; MRT fails every job on it and GDAL's "
                    "output grid needs one: \"8 500 000\""},
        RefusalCase{"EdgeNotANumber",
                    [](CleanSetup& s) {
                        s.in.areaOfInterest = {"45", "27", "4l", "22"};
                    },
                    "The south edge is not a number; MRT fails every job on it and GDAL's output "
                    "grid needs one: \"4l\""},
        RefusalCase{"PixelSizeZero", [](CleanSetup& s) { s.in.pixelSize = "-250"; },
                    "The pixel size is not above 0; no output grid has such pixels: \"-250\""},
        RefusalCase{"NoBandSelected", [](CleanSetup& s) { s.in.bandPattern = "0 0 0"; },
                    "The band pattern selects no band, so no job would make an output: "
                    "\"0 0 0\""},
        RefusalCase{"OnlyBandsBeyondTheProduct",
                    [](CleanSetup& s) { s.in.bandPattern = "0 0 0 1"; },
                    "The band pattern selects no band, so no job would make an output: "
                    "\"0 0 0 1\""},
        RefusalCase{"EmptyPatternWithoutProduct",
                    [](CleanSetup& s) {
                        s.in.bandPattern = "";
                        s.in.productBandCount = 0;
                    },
                    "The band pattern selects no band, so no job would make an output: \"\""},
        RefusalCase{"MosaicWithoutProduct",
                    [](CleanSetup& s) {
                        s.in.mosaic = true;
                        s.in.productBandCount = 0;
                    },
                    "The band pattern selects no band, so no job would make an output; no "
                    "product was chosen, so the band count is 0: \"1 0 1\""}),
    test::CaseName());

struct ControlNameCase {
    const char* name;
    const char* folder;
    const char* granule;
    const char* message;
    friend void PrintTo(const ControlNameCase& c, std::ostream* os) { *os << c.name; }
};

class ControlCharacterNameTest : public ::testing::TestWithParam<ControlNameCase> {};

// C1 control characters (U+0080 to U+009F, two bytes in UTF-8) are refused and shown escaped
// as the C0 ones are; other characters of those bytes are names like any.
TEST_P(ControlCharacterNameTest, IsRefusedAndShownEscaped) {
    test::MemoryFileSystem fs;
    InstallMrt(fs);
    fs.addFile(GetParam().folder, GetParam().granule);
    try {
        CreateBatch(WindowsRun(), fs);
        FAIL() << "accepted";
    } catch (const BatchError& e) {
        EXPECT_EQ(std::string(e.what()), GetParam().message);
    }
    EXPECT_TRUE(fs.written().empty());
}

INSTANTIATE_TEST_SUITE_P(
    Names, ControlCharacterNameTest,
    ::testing::Values(
        ControlNameCase{"NextLineInAGranule", "D:\\modis\\week01",
                        "A\xC2\x85"
                        "1.hdf",
                        "The granule file name holds a character that a script cannot carry "
                        "(U+0085): \"D:\\modis\\week01\\A\\xC2\\x851.hdf\""},
        ControlNameCase{"CsiInAFolder",
                        "D:\\modis\\w\xC2\x9B"
                        "2J",
                        "A1.hdf",
                        "The subfolder name holds a character that a script cannot carry "
                        "(U+009B): \"D:\\modis\\w\\xC2\\x9B2J\""},
        ControlNameCase{"EscapeInAGranule", "D:\\modis\\week01",
                        "A\x1b"
                        "1.hdf",
                        "The granule file name holds a character that a script cannot carry "
                        "(0x1B): \"D:\\modis\\week01\\A\\x1B1.hdf\""}),
    test::CaseName());

TEST(ControlCharacterNames, LettersOfTheSameLeadByteAreNames) {
    // U+00A0 to U+00FF share the lead byte 0xC2 or 0xC3 with the C1 characters.
    test::MemoryFileSystem fs;
    InstallMrt(fs);
    fs.addFile(R"(D:\modis\week01)", "A\xC2\xA0\xC3\xA9.hdf");
    EXPECT_NO_THROW(CreateBatch(WindowsRun(), fs));
}

TEST(TypedTextRefusal, NoBandWithoutGranulesIsOnlyWarned) {
    // Nothing would run at all: the folder without granules says so.
    test::MemoryFileSystem fs;
    InstallMrt(fs);
    fs.addFolder(R"(D:\modis\week01)");
    RunSettings in = WindowsRun();
    in.bandPattern = "0 0 0";
    EXPECT_EQ(CreateBatch(in, fs).warnings,
              std::vector<std::string>{R"(The folder holds no granules: "D:\modis\week01")"});
}

TEST(TypedTextRefusal, PatternWithoutProductSelectsAsMrtReadsIt) {
    CleanSetup setup;
    setup.in.productBandCount = 0;
    setup.in.bandPattern = "0 1";
    EXPECT_NO_THROW(CreateBatch(setup.in, setup.fs));
}

TEST(TypedTextRefusal, TabIsAllowed) {
    CleanSetup setup;
    setup.in.bandPattern = "1\t0 1";
    EXPECT_NO_THROW(CreateBatch(setup.in, setup.fs));
}

} // namespace
} // namespace quarvel
