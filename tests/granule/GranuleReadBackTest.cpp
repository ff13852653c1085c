// GDAL's own reading of the tiles that make-modis-tile writes: the real MODIS tile bounds on
// the MODIS sphere, and in every layer the values that tell each pixel's global column or row.

#include "TextDiff.h"

#include <gdal.h>

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <ostream>
#include <string>

namespace quarvel {
namespace {

// Pixels along a tile's side. The expected values and the expected pixel size are both worked out
// from it, so it must match the size of the tiles in the test folder.
constexpr int Size = 240;

// Builds the name by which GDAL opens one field of an HDF-EOS grid. The path is quoted, while grid
// and field follow as they are, spaces included, as in "250m 16 days NDVI".
std::string Subdataset(const std::string& file, const std::string& grid, const std::string& field) {
    return "HDF4_EOS:EOS_GRID:\"" + std::string(QUARVEL_TEST_TILES) + "/" + file + "\":" + grid +
           ":" + field;
}

// Owns one GDAL dataset handle for the length of a test, so that a failed ASSERT, which returns
// early, still closes it. Copying is deleted because two owners would close the same handle twice.
class Opened {
public:
    explicit Opened(const std::string& name) {
        // GDAL finds no driver for a file until the drivers are registered, so this comes before
        // the open. Repeating it for every object does no harm.
        GDALAllRegister();
        dataset_ = GDALOpen(name.c_str(), GA_ReadOnly);
    }
    ~Opened() {
        // A failed open leaves the handle null, and the tests check get() before they use it.
        if (dataset_) {
            GDALClose(dataset_);
        }
    }
    Opened(const Opened&) = delete;
    Opened& operator=(const Opened&) = delete;
    GDALDatasetH get() const { return dataset_; }

private:
    GDALDatasetH dataset_ = nullptr;
};

enum class Axis { Column, Row };

struct ValueCase {
    const char* name;
    const char* file;
    const char* grid;
    const char* field;
    int band;
    int h;
    int v;
    Axis axis;
    // What slice n of a three-dimensional field adds, and where a type's range wraps.
    std::int64_t offset;
    // Stored values run from 0 to modulus - 1. For a signed type this is half the type's span, so
    // the expected values are never negative.
    std::int64_t modulus;
    // GoogleTest finds this by argument lookup and shows the case's name in place of the struct's
    // raw bytes.
    friend void PrintTo(const ValueCase& c, std::ostream* os) { *os << c.name; }
};

class EncodedValuesTest : public ::testing::TestWithParam<ValueCase> {};

TEST_P(EncodedValuesTest, EachPixelHoldsItsGlobalColumnOrRow) {
    const ValueCase& c = GetParam();
    const Opened field(Subdataset(c.file, c.grid, c.field));
    // Stops the test here, since the calls below need an open dataset.
    ASSERT_NE(field.get(), nullptr) << CPLGetLastErrorMsg();
    // GDAL counts bands from 1, and the slices of a three-dimensional field come as bands of one
    // dataset. Hence slice n of the field is band n + 1.
    ASSERT_GE(GDALGetRasterCount(field.get()), c.band);
    GDALRasterBandH band = GDALGetRasterBand(field.get(), c.band);

    // The four corners catch a shifted or flipped tile. The inner pixel has a column unlike its
    // row, so that swapped axes show there too.
    const std::array<std::array<int, 2>, 5> pixels = {
        {{0, 0}, {Size - 1, 0}, {0, Size - 1}, {Size - 1, Size - 1}, {117, 61}}};
    for (const auto& [column, row] : pixels) {
        double value = 0;
        // Reads a single pixel as a double, which holds every value of the 8 and 16 bit types
        // exactly.
        ASSERT_EQ(GDALRasterIO(band, GF_Read, column, row, 1, 1, &value, 1, 1, GDT_Float64, 0, 0),
                  CE_None);
        // Global indices count pixels from the grid's west or north edge. In tile h20, column 117
        // gives 20 * 240 + 117 = 4917. In the int8 case, v3 and row 61 give 781, which is stored
        // as 781 % 128 = 13. In the third BRDF slice, h12 and column 239 give 3119 + 20000 =
        // 23119, which is still below 32768.
        const std::int64_t index = c.axis == Axis::Column ? c.h * Size + column : c.v * Size + row;
        EXPECT_EQ(static_cast<std::int64_t>(value), (index + c.offset) % c.modulus)
            << "column " << column << ", row " << row;
    }
}

constexpr const char* Mod09q1 = "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf";
constexpr const char* Mod09q1Collection6 = "MOD09Q1.A2009001.h21v03.006.2015140000000.hdf";
constexpr const char* Mod13q1 = "MOD13Q1.A2009001.h20v03.005.2009018000000.hdf";
constexpr const char* Mcd43a1 = "MCD43A1.A2009001.h12v04.006.2016000000000.hdf";
constexpr const char* Reflectance = "MOD_Grid_250m_Surface_Reflectance";
constexpr const char* Vi = "MODIS_Grid_16DAY_250m_500m_VI";
constexpr const char* Brdf = "MOD_Grid_BRDF";
constexpr const char* BrdfParameters = "BRDF_Albedo_Parameters_Band1";
// The signed types wrap at 2^7 and 2^15, one past their largest value, and the unsigned ones at
// 2^8 and 2^16.
constexpr std::int64_t Int8 = 1 << 7, UInt8 = 1 << 8, Int16 = 1 << 15, UInt16 = 1 << 16;

INSTANTIATE_TEST_SUITE_P(
    Layers, EncodedValuesTest,
    ::testing::Values(
        ValueCase{"Mod09q1Band1Column", Mod09q1, Reflectance, "sur_refl_b01", 1, 20, 2,
                  Axis::Column, 0, Int16},
        ValueCase{"Mod09q1Band2Row", Mod09q1, Reflectance, "sur_refl_b02", 1, 20, 2, Axis::Row, 0,
                  Int16},
        ValueCase{"Mod09q1QualityColumn", Mod09q1, Reflectance, "sur_refl_qc_250m", 1, 20, 2,
                  Axis::Column, 0, UInt16},
        ValueCase{"Collection6StateRow", Mod09q1Collection6, Reflectance, "sur_refl_state_250m", 1,
                  21, 3, Axis::Row, 0, UInt16},
        ValueCase{"Mod13q1NdviColumn", Mod13q1, Vi, "250m 16 days NDVI", 1, 20, 3, Axis::Column, 0,
                  Int16},
        ValueCase{"Mod13q1EviRow", Mod13q1, Vi, "250m 16 days EVI", 1, 20, 3, Axis::Row, 0, Int16},
        ValueCase{"Mod13q1DayOfYearColumn", Mod13q1, Vi, "250m 16 days composite day of the year",
                  1, 20, 3, Axis::Column, 0, Int16},
        ValueCase{"Mod13q1ReliabilityRowWrapsAsInt8", Mod13q1, Vi, "250m 16 days pixel reliability",
                  1, 20, 3, Axis::Row, 0, Int8},
        ValueCase{"BrdfFirstSlice", Mcd43a1, Brdf, BrdfParameters, 1, 12, 4, Axis::Column, 0,
                  Int16},
        ValueCase{"BrdfSecondSlice", Mcd43a1, Brdf, BrdfParameters, 2, 12, 4, Axis::Column, 10000,
                  Int16},
        ValueCase{"BrdfThirdSlice", Mcd43a1, Brdf, BrdfParameters, 3, 12, 4, Axis::Column, 20000,
                  Int16},
        ValueCase{"BrdfQualityRowWrapsAsUint8", Mcd43a1, Brdf,
                  "BRDF_Albedo_Band_Mandatory_Quality_Band1", 1, 12, 4, Axis::Row, 0, UInt8}),
    test::CaseName());

struct BoundsCase {
    const char* name;
    const char* file;
    const char* grid;
    const char* field;
    // The tile's upper left corner in MODIS sinusoidal metres.
    double west;
    // For h20v02 this is 10007554.677 - 2 * 1111950.5197665 = 7783653.637467.
    double north;
    friend void PrintTo(const BoundsCase& c, std::ostream* os) { *os << c.name; }
};

class TileBoundsTest : public ::testing::TestWithParam<BoundsCase> {};

TEST_P(TileBoundsTest, GridSitsOnTheModisTileOnTheModisSphere) {
    const BoundsCase& c = GetParam();
    const Opened field(Subdataset(c.file, c.grid, c.field));
    ASSERT_NE(field.get(), nullptr) << CPLGetLastErrorMsg();
    std::array<double, 6> transform{};
    ASSERT_EQ(GDALGetGeoTransform(field.get(), transform.data()), CE_None);
    // The tile's side in metres over its pixels, about 4633.127 m.
    const double pixel = 1111950.5197665 / Size;
    EXPECT_NEAR(transform[0], c.west, 1e-3);
    EXPECT_NEAR(transform[3], c.north, 1e-3);
    // Tighter than the corner's tolerance because an error in the pixel size adds up across the
    // tile: 240 pixels at 1e-6 m are still only 0.00024 m.
    EXPECT_NEAR(transform[1], pixel, 1e-6);
    // Negative because rows run from north to south.
    EXPECT_NEAR(transform[5], -pixel, 1e-6);
    // Both rotation terms must be exactly zero, which makes the grid north up.
    EXPECT_EQ(transform[2], 0.0);
    EXPECT_EQ(transform[4], 0.0);
    const std::string wkt = GDALGetProjectionRef(field.get());
    EXPECT_NE(wkt.find("Sinusoidal"), std::string::npos) << wkt;
    // The sphere's radius in metres. A grid given on an ellipsoid would lack this number even if
    // its projection were sinusoidal.
    EXPECT_NE(wkt.find("6371007.181"), std::string::npos) << wkt;
}

// West edge -20015109.354 + h * 1111950.5197665, north edge 10007554.677 - v * the same.
INSTANTIATE_TEST_SUITE_P(
    Tiles, TileBoundsTest,
    ::testing::Values(BoundsCase{"H20V02", Mod09q1, Reflectance, "sur_refl_b01", 2223901.041330,
                                 7783653.637467},
                      BoundsCase{"H21V03", Mod09q1Collection6, Reflectance, "sur_refl_b01",
                                 3335851.561097, 6671703.117700},
                      BoundsCase{"H12V04ThreeDimensional", Mcd43a1, Brdf, BrdfParameters,
                                 -6671703.116802, 5559752.597934}),
    test::CaseName());

} // namespace
} // namespace quarvel
