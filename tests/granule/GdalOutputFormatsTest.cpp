// The GDAL engine's output formats and compressions for real: a source whose pixels encode
// their position, warped through GDAL's library with exactly the options the engine passes to
// gdalwarp, read back pixel by pixel; each output is a whole TIFF to the runner's check, and
// one cut short is not.
#include "core/Defaults.h"
#include "core/OutputChoiceNames.h"
#include "core/engine/gdal/GdalSteps.h"
#include "run/TiffCheck.h"

#include <cpl_conv.h>
#include <cpl_string.h>
#include <gdal.h>
#include <gdal_priv.h>
#include <gdal_utils.h>

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace quarvel {
namespace {

namespace fs = std::filesystem;

constexpr int Width = 1200;  // 20 to 32 degrees east at 0.01
constexpr int Height = 1000; // 40 to 50 degrees north

// The value at a row and column: Int16 by its position modulo 2^16, Float32 with a fraction
// (exact in a float: 10 bits of row, 11 of column).
double Int16Value(int row, int column) {
    return static_cast<double>(static_cast<std::int16_t>((row * Width + column) % 65536 - 32768));
}
double Float32Value(int row, int column) {
    return row + column / 2048.0;
}

struct FormatCase {
    std::string name;
    friend void PrintTo(const FormatCase& c, std::ostream* os) { *os << c.name; }
    OutputFormat format;
    OutputCompression compression;
    GDALDataType type;
    const char* compressionShown; // IMAGE_STRUCTURE's COMPRESSION; nullptr: none
    bool tiled;
    bool overviews;
};

class OutputFormats : public ::testing::TestWithParam<FormatCase> {
protected:
    static void SetUpTestSuite() { GDALAllRegister(); }

    void SetUp() override {
        folder = fs::temp_directory_path() /
                 ("quarvel-formats-" +
                  std::to_string(::testing::UnitTest::GetInstance()->random_seed()) + "-" +
                  GetParam().name);
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }

    // The source on the output's own grid, so that every output pixel is its input pixel.
    std::string writeSource(GDALDataType type) const {
        const std::string path = (folder / "source.tif").string();
        GDALDatasetH source =
            GDALCreate(GDALGetDriverByName("GTiff"), path.c_str(), Width, Height, 1, type, nullptr);
        double transform[6] = {20, 0.01, 0, 50, 0, -0.01};
        GDALSetGeoTransform(source, transform);
        OGRSpatialReference wgs84;
        wgs84.importFromEPSG(4326);
        char* wkt = nullptr;
        wgs84.exportToWkt(&wkt);
        GDALSetProjection(source, wkt);
        CPLFree(wkt);
        std::vector<double> row(Width);
        for (int y = 0; y < Height; ++y) {
            for (int x = 0; x < Width; ++x) {
                row[x] = type == GDT_Float32 ? Float32Value(y, x) : Int16Value(y, x);
            }
            EXPECT_EQ(GDALRasterIO(GDALGetRasterBand(source, 1), GF_Write, 0, y, Width, 1,
                                   row.data(), Width, 1, GDT_Float64, 0, 0),
                      CE_None);
        }
        GDALClose(source);
        return path;
    }

    fs::path folder;
};

// What the engine passes to gdalwarp for a geographic run over the source's extent.
std::vector<std::string> EngineOptions(const FormatCase& c) {
    RunSettings settings = InitialRunSettings();
    settings.projection = Projection::Geographic;
    settings.pixelSize = "0.01";
    settings.areaOfInterest = {"50", "32", "40", "20"};
    settings.outputs.format = c.format;
    settings.outputs.compression = c.compression;
    return WarpOptions(settings);
}

std::string Slurp(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

TEST_P(OutputFormats, KeepsEveryPixelAndIsAWholeTiff) {
    const FormatCase& c = GetParam();
    const std::string source = writeSource(c.type);
    const std::string output = (folder / "out.tif").string();

    CPLStringList arguments;
    for (const std::string& option : EngineOptions(c)) {
        arguments.AddString(option.c_str());
    }
    GDALWarpAppOptions* options = GDALWarpAppOptionsNew(arguments.List(), nullptr);
    ASSERT_NE(options, nullptr);
    GDALDatasetH input = GDALOpen(source.c_str(), GA_ReadOnly);
    int failed = 0;
    GDALDatasetH warped = GDALWarp(output.c_str(), nullptr, 1, &input, options, &failed);
    GDALWarpAppOptionsFree(options);
    ASSERT_NE(warped, nullptr);
    ASSERT_EQ(failed, 0);
    GDALClose(warped);
    GDALClose(input);

    GDALDatasetH read = GDALOpen(output.c_str(), GA_ReadOnly);
    ASSERT_NE(read, nullptr);
    ASSERT_EQ(GDALGetRasterXSize(read), Width);
    ASSERT_EQ(GDALGetRasterYSize(read), Height);
    GDALRasterBandH band = GDALGetRasterBand(read, 1);
    EXPECT_EQ(GDALGetRasterDataType(band), c.type);
    std::vector<double> row(Width);
    std::size_t wrong = 0;
    for (int y = 0; y < Height; ++y) {
        ASSERT_EQ(
            GDALRasterIO(band, GF_Read, 0, y, Width, 1, row.data(), Width, 1, GDT_Float64, 0, 0),
            CE_None);
        for (int x = 0; x < Width; ++x) {
            const double expected = c.type == GDT_Float32 ? Float32Value(y, x) : Int16Value(y, x);
            wrong += row[x] != expected ? 1 : 0;
        }
    }
    EXPECT_EQ(wrong, 0u) << "pixels that differ from their input";

    const char* compression = GDALGetMetadataItem(read, "COMPRESSION", "IMAGE_STRUCTURE");
    if (c.compressionShown == nullptr) {
        EXPECT_EQ(compression, nullptr);
    } else {
        ASSERT_NE(compression, nullptr);
        EXPECT_STREQ(compression, c.compressionShown);
        const char* predictor = GDALGetMetadataItem(read, "PREDICTOR", "IMAGE_STRUCTURE");
        ASSERT_NE(predictor, nullptr);
        EXPECT_STREQ(predictor, "2");
    }
    int blockWidth = 0, blockHeight = 0;
    GDALGetBlockSize(band, &blockWidth, &blockHeight);
    EXPECT_EQ(blockWidth < Width && blockHeight > 1, c.tiled)
        << "blocks of " << blockWidth << " x " << blockHeight;
    EXPECT_EQ(GDALGetOverviewCount(band) > 0, c.overviews);
    if (c.format == OutputFormat::CloudOptimized) {
        const char* layout = GDALGetMetadataItem(read, "LAYOUT", "IMAGE_STRUCTURE");
        ASSERT_NE(layout, nullptr);
        EXPECT_STREQ(layout, "COG");
    }
    GDALClose(read);

    // The runner takes the output for done only when it is whole. A COG's last bytes are the
    // copy of its last tile's last four bytes that its layout adds after each tile, which no
    // reader needs: eight bytes short cuts into the tile itself.
    const std::string bytes = Slurp(output);
    EXPECT_EQ(TiffProblemOf(bytes), "");
    EXPECT_NE(TiffProblemOf(bytes.substr(0, bytes.size() - 8)), "");
    EXPECT_NE(TiffProblemOf(bytes.substr(0, bytes.size() / 2)), "");
}

INSTANTIATE_TEST_SUITE_P(
    PerFormatAndCompression, OutputFormats,
    ::testing::Values(
        FormatCase{"DefaultIsTiledDeflate", OutputFormat::GeoTiff, OutputCompression::EngineDefault,
                   GDT_Int16, "DEFLATE", true, false},
        FormatCase{"DefaultOnFloat32KeepsEveryBit", OutputFormat::GeoTiff,
                   OutputCompression::EngineDefault, GDT_Float32, "DEFLATE", true, false},
        FormatCase{"Lzw", OutputFormat::GeoTiff, OutputCompression::Lzw, GDT_Int16, "LZW", true,
                   false},
        FormatCase{"Zstd", OutputFormat::GeoTiff, OutputCompression::Zstd, GDT_Int16, "ZSTD", true,
                   false},
        FormatCase{"ZstdOnFloat32", OutputFormat::GeoTiff, OutputCompression::Zstd, GDT_Float32,
                   "ZSTD", true, false},
        FormatCase{"NoneIsGdalwarpsOwnLayout", OutputFormat::GeoTiff, OutputCompression::None,
                   GDT_Int16, nullptr, false, false},
        FormatCase{"CogIsDeflateWithOverviews", OutputFormat::CloudOptimized,
                   OutputCompression::EngineDefault, GDT_Int16, "DEFLATE", true, true},
        FormatCase{"CogOnFloat32", OutputFormat::CloudOptimized, OutputCompression::Deflate,
                   GDT_Float32, "DEFLATE", true, true},
        FormatCase{"CogUncompressed", OutputFormat::CloudOptimized, OutputCompression::None,
                   GDT_Int16, nullptr, true, true}),
    [](const ::testing::TestParamInfo<FormatCase>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
