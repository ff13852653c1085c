// The GDAL engine's own CRS (--crs) as GDAL's library reads it, and the run that refuses one
// it cannot read before anything is written.

#include "granule/GdalCrs.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace quarvel {
namespace {

namespace fs = std::filesystem;

// The name becomes the last part of the test's own name, so it must be unique within the suite and
// made of letters and digits. PrintTo keeps failure output to that name instead of the whole WKT
// text.
struct CrsCase {
    std::string name;
    friend void PrintTo(const CrsCase& c, std::ostream* os) { *os << c.name; }
    std::string text;
    bool readable;
};

class CrsTexts : public ::testing::TestWithParam<CrsCase> {};

TEST_P(CrsTexts, AreReadAsGdalReadsThem) {
    // CrsProblem answers with text: empty when the CRS can be read, otherwise what is wrong. Only
    // emptiness is compared, so the wording may change; the text is printed when the verdict is
    // not the expected one.
    const std::string problem = CrsProblem(GetParam().text);
    EXPECT_EQ(problem.empty(), GetParam().readable) << problem;
}

INSTANTIATE_TEST_SUITE_P(
    Texts, CrsTexts,
    ::testing::Values(CrsCase{"EpsgCode", "EPSG:3035", true},
                      CrsCase{"ProjText", "+proj=laea +lat_0=52 +lon_0=10 +datum=WGS84", true},
                      CrsCase{"Wkt",
                              "GEOGCS[\"WGS 84\",DATUM[\"WGS_1984\",SPHEROID[\"WGS 84\","
                              "6378137,298.257223563]],PRIMEM[\"Greenwich\",0],"
                              "UNIT[\"degree\",0.0174532925199433]]",
                              true},
                      CrsCase{"UnknownEpsgCode", "EPSG:99999999", false},
                      CrsCase{"UnknownProjection", "+proj=nonesuch +datum=WGS84", false},
                      CrsCase{"Words", "the usual one", false}),
    [](const auto& info) { return info.param.name; });

TEST(CrsRun, AnUnreadableCrsStopsTheRunBeforeAnythingIsWritten) {
    // The random number keeps runs that share the temporary folder apart.
    std::random_device seed;
    const fs::path source = fs::temp_directory_path() / ("quarvel-crs-" + std::to_string(seed()));
    fs::create_directories(source / "2009-001");
    // One byte is enough content here, because the run has to end over the CRS. The day folder and
    // the file name give it a granule to find.
    std::ofstream(source / "2009-001" / "MOD09Q1.A2009001.h20v03.hdf").put('x');
    GdalAccess gdal;
    // The check reaches the run through this member, and the rest of GdalAccess stays as
    // default-constructed.
    gdal.crsProblem = CrsProblem;
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCommandLine({"--source", source.string(), "--engine", "gdal", "--script",
                                     "sh", "--bands", "1", "--crs", "EPSG:99999999"},
                                    out, err, {}, gdal);
    EXPECT_EQ(code, ExitFailed);
    EXPECT_NE(err.str().find("quarvel-batch: GDAL reads no output CRS in --crs ("),
              std::string::npos)
        << err.str();
    EXPECT_NE(err.str().find("\"EPSG:99999999\""), std::string::npos) << err.str();
    // The script would land in the source folder, so its absence shows that the refusal came
    // before any writing.
    EXPECT_FALSE(fs::exists(source / "!process-modis.sh"));
    // The overload with an error code does not throw on a file system error, so a failed clean-up
    // cannot fail the test.
    std::error_code ignored;
    fs::remove_all(source, ignored);
}

} // namespace
} // namespace quarvel
