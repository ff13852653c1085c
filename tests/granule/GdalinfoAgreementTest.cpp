// The layers read through GDAL's gdalinfo program, as builds without GDAL's library read them,
// against those the library itself gives, on every kind of tile.

#include "granule/GdalGranuleReader.h"
#include "workflow/GdalinfoGranuleReader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <string>

namespace quarvel {
namespace {

// Each parameter is the file name of one tile in the test tiles folder, so a disagreement is
// reported against the tile that shows it.
class GdalinfoAgreement : public ::testing::TestWithParam<const char*> {};

TEST_P(GdalinfoAgreement, GivesTheLibrarysLayers) {
    // A nonzero status covers both a program that fails and one the shell cannot find. The test is
    // then skipped, because the library's answer would have nothing to be compared with.
    if (std::system("gdalinfo --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP() << "GDALINFO TESTS SKIPPED: no gdalinfo (apt-get install gdal-bin)";
    }
    const std::string path = std::string(QUARVEL_TEST_TILES) + "/" + GetParam();
    const GranuleInfo library = GdalGranuleReader().read(path);
    const GranuleInfo program = GdalinfoGranuleReader("").read(path);
    EXPECT_EQ(program.product, library.product);
    EXPECT_EQ(program.grids, library.grids);
    EXPECT_EQ(program.layers, library.layers);
}

INSTANTIATE_TEST_SUITE_P(Tiles, GdalinfoAgreement,
                         ::testing::Values("MOD09Q1.A2009001.h20v02.005.2009010000000.hdf",
                                           "MOD09Q1.A2009001.h21v03.006.2015140000000.hdf",
                                           "MOD13Q1.A2009001.h20v03.005.2009018000000.hdf",
                                           "MCD43A1.A2009001.h12v04.006.2016000000000.hdf",
                                           "MYD09Q1.A2009001.h08v05.005.2009010000000.hdf"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                             // GoogleTest accepts only letters, digits and underscores in these
                             // names, so the dots must go: "MOD09Q1.A2009001.h20v02..." becomes
                             // "MOD09Q1_A2009001_h20v02...". Names must also stay distinct, which
                             // they do because the files differ in more than their dots.
                             std::string name = info.param;
                             std::replace(name.begin(), name.end(), '.', '_');
                             return name;
                         });

} // namespace
} // namespace quarvel
