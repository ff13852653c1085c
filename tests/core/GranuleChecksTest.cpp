/*
 * Checks which warnings CreateBatch returns when it is given a reader that can tell the layers and
 * grids of the granules. A GranuleSetup holds both sides of a case: the memory file system says
 * which files exist, the table reader says what they hold, and both are filled before the batch is
 * made. The parameterised cases compare the whole list of warnings and then look for the batch
 * file, since a warning does not stop the run. Two tests at the end stand apart: one for the limit
 * on broken granules named per folder, one for the paths the reader is asked for.
 */
#include "core/checks/GranuleChecks.h"
#include "MemoryFileSystem.h"
#include "RunSetups.h"
#include "TableGranuleReader.h"
#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarvel {
namespace {

using test::Granule;
using test::InstallMrt;
using test::MemoryFileSystem;
using test::Mod09q1C5;
using test::Mod09q1C6;
using test::TableGranuleReader;
using test::WindowsRun;

// MRT installed, a three-band pattern, and the table's MOD09Q1 count of 3; the granules of
// each case are added by the case.
struct GranuleSetup {
    GranuleSetup() { InstallMrt(fs); }
    // The table is keyed by the bare file name, not by the path, so a case must not use one name
    // in two folders for different granules: the later add would replace the earlier entry.
    void add(const std::string& folder, const std::string& name, const GranuleInfo& info) {
        fs.addFile(R"(D:\modis\)" + folder, name);
        reader.granules[name] = info;
    }
    // The file exists but has no entry in the table, and that is what makes the reader report it
    // as truncated in the warnings expected below.
    void addBroken(const std::string& folder, const std::string& name) {
        fs.addFile(R"(D:\modis\)" + folder, name);
    }

    RunSettings in = WindowsRun();
    MemoryFileSystem fs;
    TableGranuleReader reader;
};

// The setup function changes a fresh GranuleSetup, so no case sees the files or settings of
// another. An empty list of warnings means that the run must be silent.
struct GranuleCase {
    const char* name;
    std::function<void(GranuleSetup&)> setUp;
    std::vector<std::string> warnings;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in a failure
    // instead of the bytes of the struct.
    friend void PrintTo(const GranuleCase& c, std::ostream* os) { *os << c.name; }
};

class GranuleChecksTest : public ::testing::TestWithParam<GranuleCase> {};

TEST_P(GranuleChecksTest, WarnsFromWhatTheGranulesHold) {
    GranuleSetup setup;
    GetParam().setUp(setup);
    Plan plan;
    const RunSummary summary = CreateBatch(setup.in, setup.fs, plan, &setup.reader);
    // Compares whole vectors, so an extra warning, a missing one or another order fails the case.
    EXPECT_EQ(summary.warnings, GetParam().warnings);
    EXPECT_TRUE(setup.fs.hasFile(summary.batchPath)) << "the files are written all the same";
}

// Stops just before the folder, so that a case can go on with one folder or with "and 2 more
// folders". The quoted pattern has to stay the one WindowsRun sets.
const std::string C6Short = "The band pattern \"1 0 1\" gives 3 bands but the granules of ";

INSTANTIATE_TEST_SUITE_P(
    Cases, GranuleChecksTest,
    ::testing::Values(
        GranuleCase{"MatchingGranules",
                    [](GranuleSetup& s) {
                        s.add("w1", "A.hdf", Mod09q1C5());
                        s.add("w1", "B.hdf", Mod09q1C5());
                    },
                    {}},
        // The table says 3 for MOD09Q1; a collection 6 file has 4, and the file wins.
        GranuleCase{"FileCountBeatsTheTable",
                    [](GranuleSetup& s) { s.add("w1", "A.hdf", Mod09q1C6()); },
                    {C6Short + "\"D:\\modis\\w1\" have 4 layers: band 4 will be taken as 0 "
                               "(not selected)"}},
        GranuleCase{"TableCountNotToldWhenTheFileAgrees",
                    [](GranuleSetup& s) {
                        // The table's 12 would contradict the three flags of the pattern, but the
                        // file's 3 layers agree with them, and the file is what counts.
                        s.in.productBandCount = 12;
                        s.add("w1", "A.hdf", Mod09q1C5());
                    },
                    {}},
        GranuleCase{"PatternLongerThanTheLayers",
                    [](GranuleSetup& s) {
                        // Five flags against 3 layers leave flags 4 and 5 without a layer, hence
                        // "bands 4 to 5".
                        s.in.bandPattern = "1 1 1 1 1";
                        s.add("w1", "A.hdf", Mod09q1C5());
                    },
                    {"The band pattern \"1 1 1 1 1\" gives 5 bands but the granules of "
                     "\"D:\\modis\\w1\" have 3 layers: bands 4 to 5 will be ignored"}},
        GranuleCase{"FoldersOfOneCountToldOnce",
                    [](GranuleSetup& s) {
                        s.add("w1", "A.hdf", Mod09q1C6());
                        // The odd one out: w2 has 3 layers and fits the pattern, so the count of
                        // "2 more folders" covers only w3 and w4.
                        s.add("w2", "B.hdf", Mod09q1C5());
                        s.add("w3", "C.hdf", Mod09q1C6());
                        s.add("w4", "D.hdf", Mod09q1C6());
                    },
                    {C6Short + "\"D:\\modis\\w1\" and 2 more folders have 4 layers: band 4 will "
                               "be taken as 0 (not selected)"}},
        GranuleCase{"UnreadableGranule",
                    [](GranuleSetup& s) {
                        s.add("w1", "A.hdf", Mod09q1C5());
                        // The readable A.hdf still settles the layer count of the folder, and its
                        // 3 layers fit, so the broken file brings the only warning.
                        s.addBroken("w1", "B.hdf");
                    },
                    {"A granule cannot be read, and MRT will fail on it (a truncated or broken "
                     "download?): \"D:\\modis\\w1\\B.hdf\": cannot open the granule as an HDF "
                     "file (truncated)"}},
        // Nothing readable: the table's count is all there is, and it is still checked.
        GranuleCase{"OnlyUnreadableGranulesKeepTheTableCheck",
                    [](GranuleSetup& s) {
                        // Differs from the pattern's 3 flags on purpose, so that the check against
                        // the table has something to tell. Its warning comes before the one on the
                        // broken granule.
                        s.in.productBandCount = 4;
                        s.addBroken("w1", "A.hdf");
                    },
                    {"The band pattern \"1 0 1\" gives 3 bands but the product has 4: band 4 "
                     "will be taken as 0 (not selected)",
                     "A granule cannot be read, and MRT will fail on it (a truncated or broken "
                     "download?): \"D:\\modis\\w1\\A.hdf\": cannot open the granule as an HDF "
                     "file (truncated)"}},
        GranuleCase{"MixedProducts",
                    [](GranuleSetup& s) {
                        s.add("w1", "A.hdf", Mod09q1C5());
                        // The first granule that differs from A.hdf is the one named; C.hdf agrees
                        // with A.hdf, so D.hdf and E.hdf make the "2 more". No warning on the band
                        // count is expected beside this one.
                        s.add("w1", "B.hdf", Mod09q1C6());
                        s.add("w1", "C.hdf", Mod09q1C5());
                        s.add("w1", "D.hdf", Mod09q1C6());
                        s.add("w1", "E.hdf", Mod09q1C6());
                    },
                    {"The granules of the folder \"D:\\modis\\w1\" hold different layers (mixed "
                     "products?), so one band pattern cannot fit them all: \"A.hdf\" has 3 "
                     "layers (MOD09Q1) but \"B.hdf\" has 4 layers (MOD09Q1), and 2 more "
                     "granules differ from \"A.hdf\""}},
        GranuleCase{"SameCountOtherLayers",
                    [](GranuleSetup& s) {
                        s.add("w1", "A.hdf", Mod09q1C5());
                        // Three layers, as in A.hdf, but under other names: comparing counts alone
                        // would miss it.
                        s.add("w1", "B.hdf", Granule("", "G", {"x", "y", "z"}));
                    },
                    {"The granules of the folder \"D:\\modis\\w1\" hold different layers (mixed "
                     "products?), so one band pattern cannot fit them all: \"A.hdf\" has 3 "
                     "layers (MOD09Q1) but \"B.hdf\" has 3 layers"}},
        GranuleCase{"OtherGridInMosaicMode",
                    [](GranuleSetup& s) {
                        s.in.mosaic = true;
                        s.add("w1", "A.hdf", Mod09q1C5());
                        // Same product, grid name and layers as A.hdf; only the size differs, 120
                        // against 240, so the warning can come from nothing but the grid.
                        s.add("w1", "B.hdf",
                              Granule("MOD09Q1", "MOD_Grid_250m_Surface_Reflectance",
                                      {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m"}, 120));
                    },
                    {"The granules of the folder \"D:\\modis\\w1\" lie on different grids, so "
                     "they cannot be mosaicked: \"A.hdf\" has MOD_Grid_250m_Surface_Reflectance "
                     "240x240 but \"B.hdf\" has MOD_Grid_250m_Surface_Reflectance 120x120"}},
        // Each granule is reprojected on its own: its grid is its own business.
        GranuleCase{"OtherGridPerGranule",
                    [](GranuleSetup& s) {
                        s.add("w1", "A.hdf", Mod09q1C5());
                        s.add("w1", "B.hdf",
                              Granule("MOD09Q1", "MOD_Grid_250m_Surface_Reflectance",
                                      {"sur_refl_b01", "sur_refl_b02", "sur_refl_qc_250m"}, 120));
                    },
                    {}},
        // Folders are checked apart: another product in another folder is fine.
        GranuleCase{"OtherProductInAnotherFolder",
                    [](GranuleSetup& s) {
                        // Four flags fit the 4 layers of either folder, which keeps the band count
                        // out of the result.
                        s.in.bandPattern = "1 0 1 1";
                        s.add("w1", "A.hdf", Mod09q1C6());
                        s.add("w2", "B.hdf", Granule("MOD13Q1", "VI", {"a", "b", "c", "d"}));
                    },
                    {}}),
    [](const ::testing::TestParamInfo<GranuleCase>& info) { return info.param.name; });

TEST(GranuleChecks, AFolderOfBrokenDownloadsNamesItsFirstFewAndCountsTheRest) {
    // A season of failed downloads would otherwise fill the screen (and the memory) with one
    // warning a granule; the next folder is named again from its first.
    GranuleSetup setup;
    // Adds two granules more than are named one by one. With the limit at 10, as "J.hdf" below
    // implies, the files run from A.hdf to L.hdf.
    for (char c = 'A'; c < static_cast<char>('A' + UnreadableNamedPerFolder + 2); ++c) {
        setup.addBroken("w1", std::string(1, c) + ".hdf");
    }
    setup.addBroken("w2", "Z.hdf");
    Plan plan;
    const std::vector<std::string> warnings =
        CreateBatch(setup.in, setup.fs, plan, &setup.reader).warnings;
    // Ten named granules, one line for the other two and one for Z.hdf make 12, the limit plus 2.
    // It is an ASSERT because the lines below index into the list.
    ASSERT_EQ(warnings.size(), UnreadableNamedPerFolder + 2);
    // J is the tenth letter, so this name has to change together with the limit.
    EXPECT_NE(warnings[UnreadableNamedPerFolder - 1].find("\"D:\\modis\\w1\\J.hdf\""),
              std::string::npos)
        << warnings[UnreadableNamedPerFolder - 1];
    EXPECT_EQ(warnings[UnreadableNamedPerFolder],
              "2 more granules of the folder \"D:\\modis\\w1\" cannot be read either, and MRT "
              "will fail on them");
    EXPECT_NE(warnings.back().find("\"D:\\modis\\w2\\Z.hdf\""), std::string::npos)
        << warnings.back();
}

TEST(GranuleChecks, ReadsEveryGranuleOfThePlanAndNothingElse) {
    GranuleSetup setup;
    setup.add("w1", "A.hdf", Mod09q1C5());
    setup.add("w1", "B.HDF", Mod09q1C5());
    setup.fs.addFile(R"(D:\modis\w1)", "notes.txt");
    // Named as the mosaic of band 1 of folder w1: an output of the tool, which must not be read as
    // a granule although it ends in ".hdf".
    setup.fs.addFile(R"(D:\modis\w1)", "w1_mos_b1.hdf");
    Plan plan;
    CreateBatch(setup.in, setup.fs, plan, &setup.reader);
    std::vector<std::string> names;
    for (const std::string& path : setup.reader.asked) {
        // Without a separator find_last_of gives npos, and npos + 1 wraps to 0, so the whole
        // string is kept.
        names.push_back(path.substr(path.find_last_of("/\\") + 1));
    }
    // The listing reads the first granule once, the checks every granule.
    EXPECT_EQ(names, (std::vector<std::string>{"A.hdf", "A.hdf", "B.HDF"}));
}

} // namespace
} // namespace quarvel
