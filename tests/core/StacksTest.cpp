// Which outputs make which stack of dates: grouped by layer (and tile without mosaics), in
// date order whatever order the folders are listed in.
#include "core/plan/Stacks.h"
#include "MemoryFileSystem.h"
#include "RunSetups.h"
#include "TableGranuleReader.h"
#include "cluster/SlurmWriter.h"
#include "core/engine/Engines.h"
#include "core/plan/CreateBatch.h"
#include "core/script/BatchScriptWriter.h"
#include "core/script/ShellScriptWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

// An empty date or tile means that none can be read from the granule's name.
struct DateCase {
    std::string name;
    friend void PrintTo(const DateCase& c, std::ostream* os) { *os << c.name; }
    std::string granule;
    std::string date;
    std::string tile;
};

class AcquisitionDates : public ::testing::TestWithParam<DateCase> {};

// The date comes back in ISO form and the tile in lower case, even where the name has H21V02.
TEST_P(AcquisitionDates, ReadFromTheGranulesName) {
    EXPECT_EQ(IsoAcquisitionDate(GetParam().granule), GetParam().date);
    EXPECT_EQ(TileOf(GetParam().granule), GetParam().tile);
}

// Day 060 is 29 February in 2008 (31 + 29) but 1 March in 2009 (31 + 28 + 1). Day 366 of 2009
// doesn't exist and gives an empty date, while the tile beside it is still read.
INSTANTIATE_TEST_SUITE_P(
    Names, AcquisitionDates,
    ::testing::Values(
        DateCase{"FirstDay", "MOD13Q1.A2009001.h20v03.005.2009018000000.hdf", "2009-01-01",
                 "h20v03"},
        DateCase{"LeapDay", "MOD13Q1.A2008060.h20v03.005.hdf", "2008-02-29", "h20v03"},
        DateCase{"DaySixtyOfACommonYear", "MOD13Q1.A2009060.H21V02.005.hdf", "2009-03-01",
                 "h21v02"},
        DateCase{"LastDayOfALeapYear", "MOD09Q1.A2000366.h08v05.hdf", "2000-12-31", "h08v05"},
        DateCase{"NoDay366InACommonYear", "MOD09Q1.A2009366.h08v05.hdf", "", "h08v05"},
        DateCase{"NoDateNoTile", "granule.hdf", "", ""}),
    [](const ::testing::TestParamInfo<DateCase>& info) { return info.param.name; });

const std::string Grid = "MOD_Grid_250m_16_days";

// The day is the three-digit day of the year 2009: "033" is 2 February, as January takes 31.
std::string GranuleOf(const std::string& day, const std::string& tile) {
    return "MOD13Q1.A2009" + day + "." + tile + ".005.2009018000000.hdf";
}

// Three weekly folders with two tiles each, and two layers in each granule. The tests plan them
// with different settings and look at the stacks that result.
class StacksTest : public ::testing::Test {
protected:
    StacksTest() {
        // Listed out of date order: 017 before 001.
        for (const std::string day : {"017", "001", "033"}) {
            for (const std::string tile : {"h20v03", "h21v03"}) {
                fs.addFile("/data/modis/w" + day, GranuleOf(day, tile));
                // NDVI is the first layer and EVI the second, so NDVI mosaics are numbered b1,
                // although EVI stacks come first in the sorted result.
                reader.granules[GranuleOf(day, tile)] =
                    test::Granule("MOD13Q1", Grid, {"250m 16 days NDVI", "250m 16 days EVI"});
            }
        }
    }

    // Plans both layers through GDAL. The stack flag decides whether the scripts write the stacks;
    // StacksOf works them out from the plan without it. Calls within one test share the file
    // system.
    Plan plan(bool mosaic, bool stack = false) {
        RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 1", 2);
        in.outputs.stack = stack;
        in.engine = FindEngine("gdal");
        in.projection = Projection::Geographic;
        in.pixelSize = "0.01";
        in.mosaic = mosaic;
        Plan plan;
        CreateBatch(in, fs, plan, &reader);
        return plan;
    }

    MemoryFileSystem fs;
    test::TableGranuleReader reader;
};

std::vector<std::string> DatesOf(const Stack& stack) {
    std::vector<std::string> dates;
    for (const StackBand& band : stack.bands) {
        dates.push_back(band.date);
    }
    return dates;
}

// Days 001, 017 and 033 of 2009 in ascending order, unlike the order in which the folders were
// added.
const std::vector<std::string> Season = {"2009-01-01", "2009-01-17", "2009-02-02"};

// Two layers times two tiles make four stacks of three dates, ordered by layer and then by tile.
TEST_F(StacksTest, OnePerLayerAndTileInDateOrder) {
    const std::vector<Stack> stacks = StacksOf(plan(false));
    ASSERT_EQ(stacks.size(), 4u);
    const std::vector<std::string> paths = {
        "/data/modis/stack_250m_16_days_EVI_h20v03.vrt",
        "/data/modis/stack_250m_16_days_EVI_h21v03.vrt",
        "/data/modis/stack_250m_16_days_NDVI_h20v03.vrt",
        "/data/modis/stack_250m_16_days_NDVI_h21v03.vrt",
    };
    for (std::size_t i = 0; i < stacks.size(); ++i) {
        EXPECT_EQ(stacks[i].path, paths[i]);
        EXPECT_EQ(DatesOf(stacks[i]), Season) << paths[i];
    }
    // Stack 3 is NDVI of h21v03 and band 1 its second date. The file takes the granule's name in
    // upper case and the layer's name with underscores for spaces.
    EXPECT_EQ(stacks[3].bands[1].file,
              "/data/modis/w017/MOD13Q1.A2009017.H21V03.005.2009018000000_res.250m_16_days_"
              "NDVI.tif");
}

// A mosaic joins the tiles of its folder, so the tile disappears from the stack's name and one
// stack a layer remains.
TEST_F(StacksTest, MosaicsMakeOnePerLayer) {
    const std::vector<Stack> stacks = StacksOf(plan(true));
    ASSERT_EQ(stacks.size(), 2u);
    EXPECT_EQ(stacks[1].path, "/data/modis/stack_250m_16_days_NDVI.vrt");
    EXPECT_EQ(DatesOf(stacks[1]), Season);
    EXPECT_EQ(stacks[1].bands[0].file, "/data/modis/w001/w001_mos_b1_res.250m_16_days_NDVI.tif");
}

// The granules stay under /data/modis, while the mosaics keep their weekly subfolders under /out
// and the stack lies at its top. Only NDVI is selected, hence one stack.
TEST_F(StacksTest, UnderTheOutputFolderWhereThereIsOne) {
    fs.addFolder("/out");
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 0", 2);
    in.engine = FindEngine("gdal");
    in.projection = Projection::Geographic;
    in.pixelSize = "0.01";
    in.mosaic = true;
    in.outputs.folder = "/out/";
    Plan planned;
    CreateBatch(in, fs, planned, &reader);
    const std::vector<Stack> stacks = StacksOf(planned);
    ASSERT_EQ(stacks.size(), 1u);
    EXPECT_EQ(stacks[0].path, "/out/stack_250m_16_days_NDVI.vrt");
    EXPECT_EQ(stacks[0].bands[2].file, "/out/w033/w033_mos_b1_res.250m_16_days_NDVI.tif");
}

TEST_F(StacksTest, TheScriptsWriteThemLastWithWholePaths) {
    // Without the stack setting the plan names no stack program and has no stack steps, though
    // StacksOf could still derive them.
    EXPECT_EQ(plan(true).stackProgram, "");
    EXPECT_TRUE(StackSteps(plan(true)).empty());
    const Plan planned = plan(true, true);
    const std::string ndvi = "quarvel-stack /data/modis/stack_250m_16_days_NDVI.vrt "
                             "2009-01-01=/data/modis/w001/w001_mos_b1_res.250m_16_days_NDVI.tif "
                             "2009-01-17=/data/modis/w017/w017_mos_b1_res.250m_16_days_NDVI.tif "
                             "2009-02-02=/data/modis/w033/w033_mos_b1_res.250m_16_days_NDVI.tif";
    // After the last folder's cleanup, each counted as a program run.
    const std::string shell = ShellScriptWriter().render(planned);
    // The status test must follow the command directly, because $? holds only the last command's
    // result. A failed stack adds to the count and the script goes on.
    const std::size_t at = shell.find(ndvi + "\n[ $? -eq 0 ] || failed=$((failed + 1))\n");
    ASSERT_NE(at, std::string::npos) << shell;
    // w033 is the last folder and b2 its last band. If the removal were missing, rfind would give
    // npos, the largest value, and the check would fail.
    EXPECT_GT(at, shell.rfind("rm -f 'w033_mos_b2.vrt'"));
    // Three folders times two layers are six mosaics of two program runs each, twelve in all; the
    // two stacks bring them to 14.
    EXPECT_NE(shell.find("of 14 program runs failed"), std::string::npos) << shell;
    // On a cluster, in the job that runs once every task succeeded.
    const std::string cleanup = CleanupScriptText(planned, {});
    // Here a failed stack ends the job with an error at once, where the shell script only counts
    // it.
    EXPECT_NE(cleanup.find(ndvi + " || exit 1\n"), std::string::npos) << cleanup;
}

} // namespace
} // namespace quarvel
