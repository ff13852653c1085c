/*
 * Checks how the text printed by gdalinfo is turned into a granule's product and layers, without
 * running the program. Entry builds the two report lines of one subdataset, the table of cases
 * joins them into reports, and one parameterized test compares the parsed result with the expected
 * one. Two further tests cover the failures: a report without grid fields, and a program that
 * cannot be started.
 */
#include "core/GranuleError.h"
#include "workflow/GdalinfoGranuleReader.h"

#include <gtest/gtest.h>

namespace quarvel {
namespace {

struct ReportCase {
    std::string name;
    // GoogleTest finds this by argument lookup and prints the case's name in a failure, not the
    // raw bytes of the struct.
    friend void PrintTo(const ReportCase& c, std::ostream* os) { *os << c.name; }
    std::string report;
    std::string path;
    std::string product;
    std::vector<Layer> layers;
};

// The colon after the drive letter is also the separator within a subdataset name, and the folder
// holds a blank, so the quotes around the path have to be respected.
const std::string Path = "C:\\data\\week 1\\MOD09Q1.A2009001.h20v03.hdf";

// Only a field name with a blank is quoted, and only in the NAME line. For n = 1 the lines start
// with "  SUBDATASET_1_NAME=" and "  SUBDATASET_1_DESC=".
std::string Entry(int n, const std::string& path, const std::string& grid, const std::string& field,
                  const std::string& size, const std::string& type) {
    const std::string k = "  SUBDATASET_" + std::to_string(n);
    const std::string quoted = field.find(' ') == std::string::npos ? field : "\"" + field + "\"";
    return k + "_NAME=HDF4_EOS:EOS_GRID:\"" + path + "\":" + grid + ":" + quoted + "\n" + k +
           "_DESC=[" + size + "] " + field + " " + grid + " (" + type + ")\n";
}

class GdalinfoReports : public ::testing::TestWithParam<ReportCase> {};

TEST_P(GdalinfoReports, GiveTheLayersInMrtsOrder) {
    const ReportCase& c = GetParam();
    const GranuleInfo info = GranuleFromGdalinfo(c.report, c.path);
    EXPECT_EQ(info.product, c.product);
    EXPECT_EQ(info.layers, c.layers);
}

const std::string G = "MOD_Grid_250m_Surface_Reflectance";

// The BRDF case has no SHORTNAME line, so its product can only come from the file name in the path
// argument: "MCD43A1.A1.hdf" gives "MCD43A1". Its 240x240x3 field becomes three layers with the
// suffixes _1 to _3, while the flat field keeps its plain name. The case with blanks ends its
// SHORTNAME line in \r\n, and the \r must not end up in the product.
INSTANTIATE_TEST_SUITE_P(
    Reports, GdalinfoReports,
    ::testing::Values(
        ReportCase{
            "TwoDimensionalFieldsOnAWindowsPathWithAColon",
            "Driver: HDF4/Hierarchical Data Format Release 4\nMetadata:\n"
            "  SHORTNAME=MOD09Q1\nSubdatasets:\n" +
                Entry(1, Path, G, "sur_refl_b01", "4800x4800", "16-bit integer") +
                Entry(2, Path, G, "sur_refl_qc_250m", "4800x4800", "16-bit unsigned integer"),
            Path,
            "MOD09Q1",
            {{"sur_refl_b01", G, "int16", 4800, 4800},
             {"sur_refl_qc_250m", G, "uint16", 4800, 4800}}},
        ReportCase{
            "ThreeDimensionalFieldGivesASliceEach",
            Entry(1, "/t/x.hdf", "MOD_Grid_BRDF", "BRDF_Par", "240x240x3", "16-bit integer") +
                Entry(2, "/t/x.hdf", "MOD_Grid_BRDF", "Quality", "240x240",
                      "8-bit unsigned integer"),
            "/t/MCD43A1.A1.hdf",
            "MCD43A1",
            {{"BRDF_Par_1", "MOD_Grid_BRDF", "int16", 240, 240},
             {"BRDF_Par_2", "MOD_Grid_BRDF", "int16", 240, 240},
             {"BRDF_Par_3", "MOD_Grid_BRDF", "int16", 240, 240},
             {"Quality", "MOD_Grid_BRDF", "uint8", 240, 240}}},
        ReportCase{"TenOrMoreSubdatasetsKeepTheirNumberOrder",
                   [] {
                       std::string text;
                       // Written from 12 down to 1, so keeping the report's order fails, and so
                       // does sorting the numbers as text, which puts 10 before 2.
                       for (int n = 12; n >= 1; --n) {
                           text += Entry(n, "/t/y.hdf", "G", "f" + std::to_string(n), "2x3",
                                         "32-bit floating-point");
                       }
                       return text;
                   }(),
                   "/t/MOD13Q1.y.hdf", "MOD13Q1",
                   [] {
                       std::vector<Layer> layers;
                       for (int n = 1; n <= 12; ++n) {
                           // The report's "2x3" is expected as 3, 2. The other cases have square
                           // fields and would not show the two sizes swapped.
                           layers.push_back({"f" + std::to_string(n), "G", "float32", 3, 2});
                       }
                       return layers;
                   }()},
        ReportCase{"FieldNamesWithBlanks",
                   "  SHORTNAME=MOD13Q1\r\n" + Entry(1, "/t/z.hdf", "MODIS_Grid_16DAY_250m_500m_VI",
                                                     "250m 16 days NDVI", "4800x4800",
                                                     "16-bit integer"),
                   "/t/z.hdf",
                   "MOD13Q1",
                   {{"250m 16 days NDVI", "MODIS_Grid_16DAY_250m_500m_VI", "int16", 4800, 4800}}}),
    [](const auto& info) { return info.param.name; });

// The only subdataset is an HDF4_SDS one, not an EOS grid, so the reader has to throw instead of
// returning a granule without layers.
TEST(GdalinfoReports, WithoutGridFieldsIsNoGranule) {
    try {
        GranuleFromGdalinfo("Driver: HDF4/Hierarchical Data Format Release 4\n"
                            "  SUBDATASET_1_NAME=HDF4_SDS:UNKNOWN:\"/t/a.hdf\":0\n"
                            "  SUBDATASET_1_DESC=[10x10] Data (8-bit integer)\n",
                            "/t/a.hdf");
        FAIL() << "no error";
    } catch (const GranuleError& error) {
        EXPECT_EQ(std::string(error.what()), "the granule holds no HDF-EOS grid: \"/t/a.hdf\"");
    }
}

TEST(GdalinfoReader, ProgramThatCannotStartIsToldWithTheGranule) {
    try {
        // The program's name is appended directly to this prefix, as the expected message shows,
        // hence the trailing slash.
        GdalinfoGranuleReader("/nonexistent/gdal/").read("/t/a.hdf");
        FAIL() << "no error";
    } catch (const GranuleError& error) {
        EXPECT_EQ(
            std::string(error.what()),
            "cannot open the granule as an HDF file: \"/t/a.hdf\" (/nonexistent/gdal/gdalinfo "
            "did not run or could not read it)");
    }
}

} // namespace
} // namespace quarvel
