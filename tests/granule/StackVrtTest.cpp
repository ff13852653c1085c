// Stacks of dates through GDAL's library: outputs whose pixels encode their position and their
// date, stacked into a VRT, read back band by band.
#include "stack/StackVrt.h"

#include <cpl_conv.h>
#include <gdal.h>
#include <ogr_srs_api.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

namespace quarvel {
namespace {

namespace fs = std::filesystem;

// Unlike the height, so that swapped dimensions cannot pass unnoticed.
constexpr int Width = 64;
constexpr int Height = 48;

// Packs the three numbers into separate decimal digits. Rows stay below 48 and columns below 64,
// so the part for the position is at most 4763 and never runs into the output's. Output 2, row 7,
// column 5 gives 20705.
double ValueOf(int output, int row, int column) {
    return output * 10000 + row * 100 + column;
}

class StackVrtTest : public ::testing::Test {
protected:
    // Runs once before the first test, as both creating and opening files need GDAL's drivers
    // registered.
    static void SetUpTestSuite() { GDALAllRegister(); }

    StackVrtTest() {
        folder = fs::temp_directory_path() /
                 ("quarvel-stack-" +
                  std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        // Clears what an earlier run may have left, since the folder's name depends on the test
        // alone.
        fs::remove_all(folder);
        fs::create_directories(folder / "w1");
    }
    ~StackVrtTest() override { fs::remove_all(folder); }

    // An Int32 GeoTIFF of output `k` on a 0.01 degree grid whose corner is at `west`.
    std::string writeOutput(const std::string& name, int k, double west = 20) const {
        const std::string path = (folder / name).string();
        GDALDatasetH out = GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), Width, Height, 1,
                                      GDT_Int32, nullptr);
        // In GDAL's order: west edge, pixel width, rotation, north edge, rotation, pixel height.
        // The height is negative because rows run south from 50 degrees.
        double transform[6] = {west, 0.01, 0, 50, 0, -0.01};
        GDALSetGeoTransform(out, transform);
        OGRSpatialReferenceH wgs84 = OSRNewSpatialReference(nullptr);
        OSRImportFromEPSG(wgs84, 4326);
        char* wkt = nullptr;
        OSRExportToWkt(wgs84, &wkt);
        GDALSetProjection(out, wkt);
        // The text was allocated by GDAL and has to be given back through its own function.
        CPLFree(wkt);
        OSRDestroySpatialReference(wgs84);
        std::vector<double> pixels(static_cast<std::size_t>(Width) * Height);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                pixels[static_cast<std::size_t>(y) * Width + x] = ValueOf(k, y, x);
            }
        }
        // EXPECT is used because ASSERT returns without a value, which a method returning a string
        // does not allow.
        EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(out, 1), GF_Write, 0, 0, Width, Height,
                               pixels.data(), Width, Height, GDT_Float64, 0, 0),
                  CE_None);
        // Closing writes out what GDAL still holds in memory, so the file is complete only after
        // this. The path may be handed on from here.
        GDALClose(out);
        return path;
    }

    fs::path folder;
};

TEST_F(StackVrtTest, BandKIsOutputKDescribedByItsDate) {
    Stack stack;
    stack.path = (folder / "stack_NDVI_h20v03.vrt").string();
    const std::vector<std::string> dates = {"2009-01-01", "2009-01-17", "2009-02-02"};
    for (int k = 0; k < 3; ++k) {
        // The band's place in the list sets its number in the stack: entry k becomes band k + 1.
        stack.bands.push_back({dates[k], writeOutput("w1/out" + std::to_string(k) + ".tif", k)});
    }
    WriteStackVrt(stack);
    // No partial file may remain beside the stack once the writing has succeeded.
    EXPECT_FALSE(fs::exists(stack.path + ".partial"));

    GDALDatasetH vrt = GDALOpen(stack.path.c_str(), GA_ReadOnly);
    ASSERT_NE(vrt, nullptr);
    ASSERT_EQ(GDALGetRasterCount(vrt), 3);
    EXPECT_EQ(GDALGetRasterXSize(vrt), Width);
    EXPECT_EQ(GDALGetRasterYSize(vrt), Height);
    for (int k = 0; k < 3; ++k) {
        GDALRasterBandH band = GDALGetRasterBand(vrt, k + 1);
        EXPECT_STREQ(GDALGetDescription(band), dates[k].c_str());
        EXPECT_STREQ(GDALGetMetadataItem(band, "ACQUISITION_DATE", nullptr), dates[k].c_str());
        std::vector<double> pixels(static_cast<std::size_t>(Width) * Height);
        ASSERT_EQ(GDALRasterIO(band, GF_Read, 0, 0, Width, Height, pixels.data(), Width, Height,
                               GDT_Float64, 0, 0),
                  CE_None);
        std::size_t wrong = 0;
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                // Adds 1 for each pixel that differs, so a bad band gives one failure with a count
                // and not up to 3072 of them.
                wrong += pixels[static_cast<std::size_t>(y) * Width + x] != ValueOf(k, y, x);
            }
        }
        EXPECT_EQ(wrong, 0u) << "band " << k + 1;
    }
    GDALClose(vrt);

    // The outputs are named relative to the stack, so that the folder can move whole.
    fs::rename(folder, folder.string() + "-moved");
    const std::string moved = folder.string() + "-moved/stack_NDVI_h20v03.vrt";
    GDALDatasetH again = GDALOpen(moved.c_str(), GA_ReadOnly);
    ASSERT_NE(again, nullptr);
    double value = 0;
    // GDAL takes the column before the row, ValueOf the row before the column. Column 5, row 7 of
    // band 3 is therefore ValueOf(2, 7, 5) = 20705.
    EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(again, 3), GF_Read, 5, 7, 1, 1, &value, 1, 1,
                           GDT_Float64, 0, 0),
              CE_None);
    EXPECT_EQ(value, ValueOf(2, 7, 5));
    GDALClose(again);
    // Moved back so that the destructor, which knows only the first name, removes it.
    fs::rename(folder.string() + "-moved", folder);
}

TEST_F(StackVrtTest, OutputsOnAnotherGridAreRefused) {
    Stack stack;
    stack.path = (folder / "stack_NDVI.vrt").string();
    // The second output starts at 21 degrees and not 20, a shift of 100 pixels. Size, resolution
    // and projection are the same, so the corner alone must cause the refusal.
    stack.bands = {{"2009-01-01", writeOutput("a.tif", 0)},
                   {"2009-01-17", writeOutput("b.tif", 1, 21)}};
    try {
        WriteStackVrt(stack);
        // Reached only if no exception came. FAIL records the failure and returns from the test.
        FAIL() << "not refused";
    } catch (const StackError& error) {
        EXPECT_NE(std::string(error.what()).find("lies on another grid"), std::string::npos)
            << error.what();
    }
    // A refused stack must leave no file that could be taken for a finished one.
    EXPECT_FALSE(fs::exists(stack.path));
}

TEST_F(StackVrtTest, AMissingOutputIsNamed) {
    Stack stack;
    stack.path = (folder / "stack_NDVI.vrt").string();
    // This path is never written, so the error has to name the file for the user to find it.
    stack.bands = {{"2009-01-01", (folder / "gone.tif").string()}};
    try {
        WriteStackVrt(stack);
        FAIL() << "not refused";
    } catch (const StackError& error) {
        EXPECT_NE(std::string(error.what()).find("gone.tif"), std::string::npos) << error.what();
    }
    EXPECT_FALSE(fs::exists(stack.path));
}

} // namespace
} // namespace quarvel
