// quarvel-quality on fixture tiles: each layer of a tile is copied to a GeoTIFF pixel for pixel
// (the grid a warp of every layer onto one grid gives), the step runs, and each output pixel is
// checked against what the tile's values say: the QA layers hold the global column or row of
// their pixel, so the bits a rule reads are known at every pixel.

#include "ModisTileWriter.h"
#include "quality/ApplyQuality.h"

#include <gdal.h>
#include <gdal_utils.h>

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

namespace quarvel::quality {
namespace {

namespace fs = std::filesystem;
using fixtures::TileKind;

// One fixture tile. `size` is both width and height in pixels, and the pixel at local column x has
// the global column h * size + x, so h, v and size together decide which values the fixture fields
// hold. `grid` must be the grid name inside the HDF file, since it becomes part of the subdataset
// name.
struct Tile {
    TileKind kind;
    const char* product;
    const char* grid;
    int h;
    int v;
    std::size_t size;
};

// Gives an empty directory below one named after the process id, so test processes running side by
// side do not share files. A second call with the same name in one process wipes what the first
// left there, so names have to differ between cases that still need their files.
std::string Work(const std::string& name) {
    const fs::path dir =
        fs::temp_directory_path() / ("quarvel-quality-test-" + std::to_string(::getpid())) / name;
    fs::remove_all(dir);
    fs::create_directories(dir);
    return dir.string();
}

// The name an output is written under before it is renamed.
std::string TemporaryOf(const std::string& file) {
    // Swaps the last four characters, so it suits names with a three-letter extension:
    // "QC_Day.tif" gives "QC_Day.tmp".
    return file.substr(0, file.size() - 4) + ".tmp";
}

// Turns a layer name into a file name without spaces: "250m 16 days NDVI" becomes
// "250m_16_days_NDVI.tif". Names without spaces, such as "QC_Day", just gain the extension.
std::string FileNameOf(const std::string& layer) {
    std::string name = layer;
    for (char& c : name) {
        if (c == ' ') {
            c = '_';
        }
    }
    return name + ".tif";
}

// The tile written into `dir` and each of `layers` copied to "<dir>/<layer>.tif".
std::map<std::string, std::string> TileLayers(const std::string& dir, const Tile& tile,
                                              const std::vector<std::string>& layers) {
    // Drivers have to be registered before the first GDALOpen. The tests that read rasters come
    // through here first, so ReadBand and StructureItem do not register them again. Repeated calls
    // do no harm.
    GDALAllRegister();
    const std::string hdf = dir + "/tile.hdf";
    fixtures::WriteModisTile(hdf, {tile.kind, tile.h, tile.v, tile.size, true});
    std::map<std::string, std::string> files;
    for (const std::string& layer : layers) {
        // GDAL's name for one field of an HDF-EOS grid. The path is quoted so that a colon or
        // space in it cannot be taken for part of the grid or layer name.
        const std::string name = "HDF4_EOS:EOS_GRID:\"" + hdf + "\":" + tile.grid + ":" + layer;
        GDALDatasetH source = GDALOpen(name.c_str(), GA_ReadOnly);
        if (source == nullptr) {
            // A layer that does not open is recorded as a failure and left out of the map, so a
            // later files.at() for it throws and ends the test there instead of running the step
            // on a wrong path.
            ADD_FAILURE() << "cannot open " << name;
            continue;
        }
        const std::string file = dir + "/" + FileNameOf(layer);
        GDALDatasetH copy = GDALTranslate(file.c_str(), source, nullptr, nullptr);
        // Closing the copy is what flushes its pixels and metadata to disk, so it has to happen
        // before the step opens the file by name.
        GDALClose(copy);
        GDALClose(source);
        files[layer] = file;
    }
    return files;
}

// The first band of a raster as the checks need it. `values` runs row by row from the top left,
// the order ForEachPixel counts in; `type` is the type stored in the file, not that of the buffer;
// `nodata` is empty where the file declares none.
struct Band {
    std::vector<double> values;
    std::optional<double> nodata;
    GDALDataType type = GDT_Unknown;
    std::string units;
};

// Reads band 1 whole. A file that does not open gives a Band without values next to the recorded
// failure, so a test that asserts the pixel count first stops there instead of indexing an empty
// vector.
Band ReadBand(const std::string& file) {
    Band band;
    GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
    if (dataset == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return band;
    }
    GDALRasterBandH raster = GDALGetRasterBand(dataset, 1);
    const int width = GDALGetRasterXSize(dataset);
    const int height = GDALGetRasterYSize(dataset);
    band.values.resize(static_cast<std::size_t>(width) * static_cast<std::size_t>(height));
    // Reading as Float64 holds the 16-bit integers of the layers exactly, so the mask tests can
    // compare with plain equality. NaN from a Float32 output survives the conversion as well.
    if (GDALRasterIO(raster, GF_Read, 0, 0, width, height, band.values.data(), width, height,
                     GDT_Float64, 0, 0) != CE_None) {
        ADD_FAILURE() << "cannot read the pixels of " << file;
    }
    int has = 0;
    // The flag is needed because GDAL returns a number even where no nodata value is set. MOD11's
    // LST layers have 0 as their fill, so the value by itself could not tell the two apart.
    const double nodata = GDALGetRasterNoDataValue(raster, &has);
    if (has) {
        band.nodata = nodata;
    }
    band.type = GDALGetRasterDataType(raster);
    band.units = GDALGetRasterUnitType(raster);
    GDALClose(dataset);
    return band;
}

// What a fixture field holds at global column c and row r (see ModisTileWriter.h).
using Encoding = std::function<double(long c, long r)>;
const Encoding ColumnValue = [](long c, long) { return static_cast<double>(c); };
const Encoding RowValue = [](long, long r) { return static_cast<double>(r); };
const Encoding SumValue = [](long c, long r) { return static_cast<double>(c + r); };
// Puts the fill in each column whose remainder by 16 is 15. A tile starting at column 960 has it
// at 975, 991 and 1007. The low four bits of such a column are all set, so a rule that wants bits
// 0-1 to be 0 masks these columns anyway.
Encoding ColumnWithFill(double fill) {
    return [fill](long c, long) { return c % 16 == 15 ? fill : static_cast<double>(c); };
}

// Calls `check` with the global column and row of every pixel of the tile.
void ForEachPixel(const Tile& tile, const std::function<void(std::size_t, long, long)>& check) {
    // `at` is the row-major index into Band::values. With h 20, v 8 and size 48 the global columns
    // run from 960 to 1007 and the rows from 384 to 431. An ASSERT inside `check` returns from
    // that one call, so the loop goes on and later pixels are still compared.
    const long size = static_cast<long>(tile.size);
    for (long row = 0; row < size; ++row) {
        for (long column = 0; column < size; ++column) {
            check(static_cast<std::size_t>(row * size + column), tile.h * size + column,
                  tile.v * size + row);
        }
    }
}

// Returns the text of the warnings, empty if there were none. Exceptions from ApplyQuality pass
// through, which the EXPECT_THROW tests depend on.
std::string RunStep(const QualityRequest& request) {
    std::ostringstream warnings;
    ApplyQuality(request, warnings);
    return warnings.str();
}

// Both 960 and 384 are multiples of 64, so across these 48 columns and rows the low six bits count
// from 0 to 47. Bits 0-1 thus take each of their four values, and bits 2-5 run from 0 to 11.
// Another h, v or size changes which bit patterns the mask cases meet.
const Tile Mod13{
    TileKind::Mod13q1Collection6, "MOD13Q1", "MODIS_Grid_16DAY_250m_500m_VI", 20, 8, 48};
const Tile Mod09{TileKind::Mod09a1, "MOD09A1", "MOD_Grid_500m_Surface_Reflectance", 20, 8, 48};
const Tile Mod11{TileKind::Mod11a2, "MOD11A2", "MODIS_Grid_8Day_1km_LST", 20, 8, 48};

// --- masks -------------------------------------------------------------------------------

struct MaskCase {
    const char* name;
    Tile tile;
    std::string quality;
    std::string layer;
    // What the fixture holds in `layer` before the step, and so what a kept pixel must still hold
    // afterwards. It may itself be the fill.
    Encoding raw;
    std::vector<std::string> qaLayers;
    // Whether the pixel at global column c and row r is kept.
    std::function<bool(long c, long r)> keeps;
    // Expected twice: as the value of masked pixels and as the nodata value the output still
    // declares.
    double fill;
    // Without a PrintTo, GoogleTest shows a struct parameter as a dump of its bytes. The case name
    // makes the failure message readable.
    friend void PrintTo(const MaskCase& c, std::ostream* os) { *os << c.name; }
};

// GoogleTest accepts letters, digits and underscores in these names and wants them unique within a
// suite. The same name serves as the work directory.
std::string CaseName(const ::testing::TestParamInfo<MaskCase>& info) {
    return info.param.name;
}

class MaskTest : public ::testing::TestWithParam<MaskCase> {};

TEST_P(MaskTest, KeepsExactlyThePixelsWhoseBitsPass) {
    const MaskCase& c = GetParam();
    std::vector<std::string> layers = c.qaLayers;
    layers.push_back(c.layer);
    const auto files = TileLayers(Work(c.name), c.tile, layers);
    QualityRequest request;
    request.product = c.tile.product;
    request.quality = c.quality;
    // The flag true marks a layer that the step rewrites in place, so the same path is read back
    // below. The QA layers go in with false: they are there to be read.
    request.layers.push_back({c.layer, files.at(c.layer), true});
    for (const std::string& qa : c.qaLayers) {
        request.layers.push_back({qa, files.at(qa), false});
    }
    RunStep(request);

    const Band out = ReadBand(files.at(c.layer));
    // Has to stop the test before the loop, which indexes `values` by the tile's size.
    ASSERT_EQ(out.values.size(), c.tile.size * c.tile.size);
    ASSERT_TRUE(out.nodata.has_value());
    EXPECT_EQ(*out.nodata, c.fill);
    std::size_t kept = 0;
    std::size_t masked = 0;
    ForEachPixel(c.tile, [&](std::size_t at, long column, long row) {
        const bool keep = c.keeps(column, row);
        const double expected = keep ? c.raw(column, row) : c.fill;
        (keep ? kept : masked) += 1;
        ASSERT_EQ(out.values[at], expected) << "column " << column << ", row " << row;
    });
    // Both kinds of pixel must occur. Otherwise a case whose rule keeps everything, or nothing, on
    // this tile would pass without showing that the bits are read.
    EXPECT_GT(kept, 0u);
    EXPECT_GT(masked, 0u);
    for (const std::string& qa : c.qaLayers) {
        EXPECT_FALSE(fs::exists(TemporaryOf(files.at(qa))));
    }
    EXPECT_FALSE(fs::exists(TemporaryOf(files.at(c.layer))));
}

// Bits `first` to `last`, both included and counted from 0 at the lowest. Bits(975, 2, 5) shifts
// 975 to 243 and masks it with 15, giving 3. With first equal to last the mask is 1 and a single
// bit comes out.
long Bits(long value, int first, int last) {
    return (value >> first) & ((1L << (last - first + 1)) - 1);
}

// --- the outputs' layout ---------------------------------------------------------------

// The warp's creation options (as `gdalwarp -of ... -co ...` gives them) and what GDAL then
// reports of the file: the output that replaces the warp's must report the same.
struct LayoutCase {
    const char* name;
    // Arguments for GDALTranslate, with the format and its creation options as separate words.
    std::vector<std::string> creation;
    std::map<std::string, std::string> reported; // IMAGE_STRUCTURE items; "" for none
    friend void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }
};

class LayoutTest : public ::testing::TestWithParam<LayoutCase> {};

// An item GDAL does not report comes back as "", so the case table can expect absence the same way
// as a value: "" for COMPRESSION means uncompressed.
std::string StructureItem(const std::string& file, const std::string& item) {
    GDALDatasetH dataset = GDALOpen(file.c_str(), GA_ReadOnly);
    if (dataset == nullptr) {
        ADD_FAILURE() << "cannot read " << file;
        return {};
    }
    const char* value = GDALGetMetadataItem(dataset, item.c_str(), "IMAGE_STRUCTURE");
    const std::string text = value != nullptr ? value : "";
    GDALClose(dataset);
    return text;
}

TEST_P(LayoutTest, TheRewrittenOutputKeepsTheWarpsFormatAndCompression) {
    const LayoutCase& c = GetParam();
    const std::string layer = "250m 16 days NDVI";
    const std::string qa = "250m 16 days VI Quality";
    const auto files = TileLayers(Work(c.name), Mod13, {layer, qa});
    // Each layer as the warp would have written it.
    for (const auto& [name, file] : files) {
        // The options parser takes a null-terminated array of mutable char pointers, so the words
        // are copied from the const case. argv points into these strings, which must stay alive
        // and unmoved until the options are built.
        std::vector<std::string> words = c.creation;
        std::vector<char*> argv;
        for (std::string& word : words) {
            argv.push_back(word.data());
        }
        argv.push_back(nullptr);
        GDALTranslateOptions* options = GDALTranslateOptionsNew(argv.data(), nullptr);
        GDALDatasetH plain = GDALOpen(file.c_str(), GA_ReadOnly);
        // The source is still open while the new file is written, so the result goes to another
        // name and replaces the source once both datasets are closed.
        const std::string written = file + ".warped";
        GDALClose(GDALTranslate(written.c_str(), plain, options, nullptr));
        GDALClose(plain);
        GDALTranslateOptionsFree(options);
        fs::rename(written, file);
        for (const auto& [item, value] : c.reported) {
            // Checks the premise: if GDAL had not written the file in this layout, the comparison
            // after the step would say nothing about keeping it.
            ASSERT_EQ(StructureItem(file, item), value) << "the warp's " << name << ": " << item;
        }
    }
    QualityRequest request;
    request.product = Mod13.product;
    request.quality = "good";
    request.layers.push_back({layer, files.at(layer), true});
    request.layers.push_back({qa, files.at(qa), false});
    RunStep(request);

    const std::string& output = files.at(layer);
    for (const auto& [item, value] : c.reported) {
        EXPECT_EQ(StructureItem(output, item), value) << item;
    }
    const Band out = ReadBand(output);
    ASSERT_EQ(out.values.size(), Mod13.size * Mod13.size);
    const Encoding raw = ColumnWithFill(-3000);
    ForEachPixel(Mod13, [&](std::size_t at, long column, long row) {
        // Column 960 has bits 0-1 at 0 and keeps its 960, while 961 to 963 become -3000. The
        // pixels are checked as well as the metadata, because a file with the right layout could
        // still hold the wrong values.
        const double expected = Bits(column, 0, 1) == 0 ? raw(column, row) : -3000;
        ASSERT_EQ(out.values[at], expected) << "column " << column << ", row " << row;
    });
    // Rewriting may pass through either of these names beside the output, and neither may remain
    // after a successful run.
    for (const char* ending : {".tmp", ".cog"}) {
        EXPECT_FALSE(fs::exists(output.substr(0, output.size() - 4) + ending)) << ending;
    }
}

// Covers plain GeoTIFF and COG, each with and without compression. The empty LAYOUT expected of
// the two GTiff cases also catches an output that was turned into a COG.
INSTANTIATE_TEST_SUITE_P(
    WarpOutputs, LayoutTest,
    ::testing::Values(LayoutCase{"TiledDeflateWithPredictor",
                                 {"-of", "GTiff", "-co", "TILED=YES", "-co", "COMPRESS=DEFLATE",
                                  "-co", "PREDICTOR=2"},
                                 {{"COMPRESSION", "DEFLATE"}, {"PREDICTOR", "2"}, {"LAYOUT", ""}}},
                      LayoutCase{
                          "Uncompressed", {"-of", "GTiff"}, {{"COMPRESSION", ""}, {"LAYOUT", ""}}},
                      LayoutCase{"CloudOptimizedZstd",
                                 {"-of", "COG", "-co", "COMPRESS=ZSTD", "-co", "PREDICTOR=2"},
                                 {{"COMPRESSION", "ZSTD"}, {"PREDICTOR", "2"}, {"LAYOUT", "COG"}}},
                      LayoutCase{"CloudOptimizedUncompressed",
                                 {"-of", "COG", "-co", "COMPRESS=NONE"},
                                 {{"COMPRESSION", ""}, {"LAYOUT", "COG"}}}),
    [](const ::testing::TestParamInfo<LayoutCase>& info) { return info.param.name; });

// The VI quality and QC_Day fields hold the column and QC_Night the row, so a `keeps` function
// also shows which layer must be read. Mod11NightRule passes both QC layers and expects masking by
// row: reading QC_Day for the night layer would fail it. In Mod13Rule both conditions must hold:
// column 969 has bits 0-1 at 1 and bits 2-5 at 2 and is kept, 972 has bits 2-5 at 3 and is masked.
INSTANTIATE_TEST_SUITE_P(
    Products, MaskTest,
    ::testing::Values(
        MaskCase{"Mod13Good",
                 Mod13,
                 "good",
                 "250m 16 days NDVI",
                 ColumnWithFill(-3000),
                 {"250m 16 days VI Quality"},
                 [](long c, long) { return Bits(c, 0, 1) == 0; },
                 -3000},
        MaskCase{"Mod13GoodMarginal",
                 Mod13,
                 "good-marginal",
                 "250m 16 days EVI",
                 RowValue,
                 {"250m 16 days VI Quality", "250m 16 days pixel reliability"},
                 [](long c, long) { return Bits(c, 0, 1) <= 1; },
                 -3000},
        MaskCase{"Mod13Rule",
                 Mod13,
                 "0-1<=1,2-5<=2",
                 "250m 16 days EVI",
                 RowValue,
                 {"250m 16 days VI Quality"},
                 [](long c, long) { return Bits(c, 0, 1) <= 1 && Bits(c, 2, 5) <= 2; },
                 -3000},
        // The MODLAND bits of sur_refl_qc_500m (the column) and the cloud state of
        // sur_refl_state_500m (the row).
        MaskCase{"Mod09Good",
                 Mod09,
                 "good",
                 "sur_refl_b02",
                 RowValue,
                 {"sur_refl_qc_500m", "sur_refl_state_500m"},
                 [](long c, long r) {
                     // Together the two row conditions ask for a row divisible by 8, such as 384
                     // or 392. Row 388 has bit 2 set, so "good" masks it, while the good-marginal
                     // case below keeps it.
                     return Bits(c, 0, 1) == 0 && Bits(r, 0, 1) == 0 && Bits(r, 2, 2) == 0;
                 },
                 -28672},
        MaskCase{"Mod09GoodMarginal",
                 Mod09,
                 "good-marginal",
                 "sur_refl_b03",
                 SumValue,
                 {"sur_refl_qc_500m", "sur_refl_state_500m"},
                 [](long c, long r) { return Bits(c, 0, 1) <= 1 && Bits(r, 0, 1) == 0; },
                 -28672},
        // A rule reads the main QA layer only: the cloud state does not mask.
        MaskCase{"Mod09RuleOnTheQcLayer",
                 Mod09,
                 "2-5=0",
                 "sur_refl_b07",
                 ColumnValue,
                 {"sur_refl_qc_500m", "sur_refl_state_500m"},
                 [](long c, long) { return Bits(c, 2, 5) == 0; },
                 -28672},
        MaskCase{"Mod11DayGood",
                 Mod11,
                 "good",
                 "LST_Day_1km",
                 ColumnWithFill(0),
                 {"QC_Day"},
                 [](long c, long) { return Bits(c, 0, 1) == 0; },
                 0},
        MaskCase{"Mod11NightRule",
                 Mod11,
                 "0-1=0,2-3<=1",
                 "LST_Night_1km",
                 RowValue,
                 {"QC_Day", "QC_Night"},
                 [](long, long r) { return Bits(r, 0, 1) == 0 && Bits(r, 2, 3) <= 1; },
                 0},
        MaskCase{"Mod11SingleBitRule",
                 Mod11,
                 "1=1",
                 "LST_Night_1km",
                 RowValue,
                 {"QC_Night"},
                 [](long, long r) { return Bits(r, 1, 1) == 1; },
                 0}),
    CaseName);

// --- physical values ---------------------------------------------------------------------

struct PhysicalCase {
    const char* name;
    Tile tile;
    std::string layer;
    // The physical value of the pixel at global column c and row r; nothing: NaN.
    std::function<std::optional<double>(long c, long r)> value;
    std::string units;
    friend void PrintTo(const PhysicalCase& c, std::ostream* os) { *os << c.name; }
};

std::string PhysicalName(const ::testing::TestParamInfo<PhysicalCase>& info) {
    return info.param.name;
}

class PhysicalTest : public ::testing::TestWithParam<PhysicalCase> {};

TEST_P(PhysicalTest, ScalesInTheProductsDirectionAndDropsFillAndOutOfRange) {
    const PhysicalCase& c = GetParam();
    const auto files = TileLayers(Work(c.name), c.tile, {c.layer});
    QualityRequest request;
    request.product = c.tile.product;
    // With no quality set, nothing is masked, so a NaN in the output can come from the fill or the
    // range alone.
    request.physical = true;
    request.layers.push_back({c.layer, files.at(c.layer), true});
    // The copied files carry the scale the product's table expects, so no warning may appear.
    EXPECT_EQ(RunStep(request), "");

    const Band out = ReadBand(files.at(c.layer));
    EXPECT_EQ(out.type, GDT_Float32);
    ASSERT_TRUE(out.nodata.has_value());
    // NaN compares unequal to itself, so isnan is needed here and for the pixels below.
    EXPECT_TRUE(std::isnan(*out.nodata));
    EXPECT_EQ(out.units, c.units);
    std::size_t valid = 0;
    std::size_t dropped = 0;
    ForEachPixel(c.tile, [&](std::size_t at, long column, long row) {
        const std::optional<double> expected = c.value(column, row);
        if (!expected) {
            ++dropped;
            ASSERT_TRUE(std::isnan(out.values[at]))
                << "column " << column << ": " << out.values[at];
            return;
        }
        ++valid;
        // The output stores Float32, so the expected double is rounded to float too, and the
        // comparison leaves a few units in the last place for the order of the arithmetic.
        ASSERT_FLOAT_EQ(static_cast<float>(out.values[at]), static_cast<float>(*expected))
            << "column " << column << ", row " << row;
    });
    EXPECT_GT(valid, 0u);
    EXPECT_GT(dropped, 0u);
}

// Tiles placed so that their columns cross the end of the valid range.
INSTANTIATE_TEST_SUITE_P(
    Products, PhysicalTest,
    ::testing::Values(
        // Columns 9900 to 10199: above 10000 out of range; MOD13's scale_factor 10000 divides.
        PhysicalCase{
            "Mod13NdviDivides",
            {TileKind::Mod13q1Collection6, "MOD13Q1", "MODIS_Grid_16DAY_250m_500m_VI", 33, 8, 300},
            "250m 16 days NDVI",
            [](long c, long) -> std::optional<double> {
                // Column 10000 is still valid and gives 1.0, while 10001 is dropped. Column 9903
                // is the first with the fill. Multiplying by the factor instead of dividing would
                // turn 9900 into 99 million rather than 0.99.
                if (c % 16 == 15 || c > 10000) {
                    return std::nullopt;
                }
                return c / 10000.0;
            },
            "NDVI"},
        // Columns 15840 to 16319: above 16000 out of range; MOD09's reflectance multiplies.
        PhysicalCase{
            "Mod09ReflectanceMultiplies",
            {TileKind::Mod09a1, "MOD09A1", "MOD_Grid_500m_Surface_Reflectance", 33, 8, 480},
            "sur_refl_b01",
            [](long c, long) -> std::optional<double> {
                // The upper bound is inclusive: 16000 gives 1.6, and 16001 is dropped.
                if (c % 16 == 15 || c > 16000) {
                    return std::nullopt;
                }
                return c * 0.0001;
            },
            "reflectance"},
        // Columns 7440 to 7679: below 7500 out of range; 0 is the fill; kelvin by 0.02.
        PhysicalCase{"Mod11LstInKelvin",
                     {TileKind::Mod11a2, "MOD11A2", "MODIS_Grid_8Day_1km_LST", 31, 8, 240},
                     "LST_Day_1km",
                     [](long c, long) -> std::optional<double> {
                         // Here the range is crossed from below: 7499 is dropped and 7500 gives
                         // 150 K.
                         if (c % 16 == 15 || c < 7500) {
                             return std::nullopt;
                         }
                         return c * 0.02;
                     },
                     "K"}),
    PhysicalName);

// Masking and scaling in one run. This layer holds the row and has no fill columns, so the NaN at
// column 961 can come from the mask alone. A masked pixel must not come out as the scaled fill,
// -0.3.
TEST(PhysicalValueTest, MaskedPixelsBecomeNaNToo) {
    const auto files =
        TileLayers(Work("physical-masked"), Mod13, {"250m 16 days EVI", "250m 16 days VI Quality"});
    QualityRequest request;
    request.product = "MOD13Q1";
    request.quality = "good";
    request.physical = true;
    request.layers.push_back({"250m 16 days EVI", files.at("250m 16 days EVI"), true});
    request.layers.push_back(
        {"250m 16 days VI Quality", files.at("250m 16 days VI Quality"), false});
    RunStep(request);
    const Band out = ReadBand(files.at("250m 16 days EVI"));
    ForEachPixel(Mod13, [&](std::size_t at, long column, long row) {
        if (Bits(column, 0, 1) == 0) {
            ASSERT_FLOAT_EQ(static_cast<float>(out.values[at]), static_cast<float>(row / 10000.0));
        } else {
            ASSERT_TRUE(std::isnan(out.values[at])) << "column " << column;
        }
    });
}

TEST(PhysicalValueTest, WarnsWhereAFileDisagreesWithTheTableAndScalesByTheTable) {
    // Rows 8160 to 8639, all in the valid range.
    const Tile tile{TileKind::Mod11a2, "MOD11A2", "MODIS_Grid_8Day_1km_LST", 20, 17, 480};
    const auto files = TileLayers(Work("disagree"), tile, {"LST_Night_1km"});
    GDALDatasetH dataset = GDALOpen(files.at("LST_Night_1km").c_str(), GA_Update);
    // Makes the copy's own metadata contradict the product's scale. The close that follows writes
    // the change to disk before the step reads it.
    GDALSetRasterScale(GDALGetRasterBand(dataset, 1), 0.01);
    GDALClose(dataset);
    QualityRequest request;
    request.product = "MOD11A2";
    request.physical = true;
    request.layers.push_back({"LST_Night_1km", files.at("LST_Night_1km"), true});
    const std::string warnings = RunStep(request);
    EXPECT_NE(warnings.find("scale_factor 0.01 where MOD11A2's files carry 0.02"),
              std::string::npos)
        << warnings;
    const Band out = ReadBand(files.at("LST_Night_1km"));
    ForEachPixel(tile, [&](std::size_t at, long, long row) {
        // Row 8160 must come out as 163.2 K, by the table's 0.02. The file's 0.01 would give 81.6.
        ASSERT_FLOAT_EQ(static_cast<float>(out.values[at]), static_cast<float>(row * 0.02));
    });
}

TEST(PhysicalValueTest, RefusesToScaleAFileTwice) {
    const auto files = TileLayers(Work("twice"), Mod13, {"250m 16 days EVI"});
    QualityRequest request;
    request.product = "MOD13Q1";
    request.physical = true;
    request.layers.push_back({"250m 16 days EVI", files.at("250m 16 days EVI"), true});
    RunStep(request);
    const Band first = ReadBand(files.at("250m 16 days EVI"));
    // The same request again, now on a file that already holds physical values.
    EXPECT_THROW(RunStep(request), QualityError);
    const Band second = ReadBand(files.at("250m 16 days EVI"));
    EXPECT_EQ(first.values.size(), second.values.size());
    // The first pixel lies in row 384 and holds 0.0384. A second division by 10000 would leave
    // 0.00000384.
    EXPECT_FLOAT_EQ(static_cast<float>(second.values[0]), static_cast<float>(first.values[0]));
}

// --- indices -----------------------------------------------------------------------------

struct IndexCase {
    const char* name;
    std::string index;
    // Empty means no masking. Otherwise the pixels must pass the rule before the index is computed
    // from them.
    std::string quality;
    // From the physical reflectances red (b01: column, with fill), NIR (b02: row), blue (b03:
    // column + row) and 1240 nm (b05: column + row).
    std::function<double(double red, double nir, double blue, double swir)> formula;
    friend void PrintTo(const IndexCase& c, std::ostream* os) { *os << c.name; }
};

std::string IndexName(const ::testing::TestParamInfo<IndexCase>& info) {
    return info.param.name;
}

class IndexTest : public ::testing::TestWithParam<IndexCase> {};

TEST_P(IndexTest, FollowsItsFormulaOnMaskedPhysicalValues) {
    const IndexCase& c = GetParam();
    const std::vector<std::string> bands = {"sur_refl_b01",     "sur_refl_b02",
                                            "sur_refl_b03",     "sur_refl_b05",
                                            "sur_refl_qc_500m", "sur_refl_state_500m"};
    const std::string dir = Work(c.name);
    const auto files = TileLayers(dir, Mod09, bands);
    QualityRequest request;
    request.product = "MOD09A1";
    request.quality = c.quality;
    const std::string output = dir + "/index.tif";
    request.indices.push_back({c.index, output});
    for (const std::string& band : bands) {
        // The bands and QA layers are inputs alone, so index.tif is the one output of this run.
        request.layers.push_back({band, files.at(band), false});
    }
    RunStep(request);
    const Band out = ReadBand(output);
    EXPECT_EQ(out.type, GDT_Float32);
    ASSERT_EQ(out.values.size(), Mod09.size * Mod09.size);
    ForEachPixel(Mod09, [&](std::size_t at, long column, long row) {
        const bool redFill = column % 16 == 15;
        // NDWI is computed from NIR and 1240 nm, so the fill in the red band at column 975 must
        // not make its pixel NaN.
        const bool usesRed = c.index != "ndwi";
        const bool masked = !c.quality.empty() && !(Bits(column, 0, 1) == 0 &&
                                                    Bits(row, 0, 1) == 0 && Bits(row, 2, 2) == 0);
        if ((usesRed && redFill) || masked) {
            ASSERT_TRUE(std::isnan(out.values[at])) << "column " << column << ", row " << row;
            return;
        }
        // At column 960, row 384 red is 0.096 and NIR 0.0384, so NDVI is -0.0576 / 0.1344, about
        // -0.4286. That ratio would be the same on raw integers, but EVI has a constant 1 in its
        // denominator and comes out right from scaled values alone: -0.144 / 0.6064, about
        // -0.2375.
        const double expected =
            c.formula(column * 1e-4, row * 1e-4, (column + row) * 1e-4, (column + row) * 1e-4);
        ASSERT_NEAR(out.values[at], expected, 1e-6) << "column " << column << ", row " << row;
    });
    // The bands read are left as they were.
    const Band red = ReadBand(files.at("sur_refl_b01"));
    EXPECT_EQ(red.type, GDT_Int16);
    // The first pixel is still the raw column 960, not the reflectance 0.096 used for the index.
    EXPECT_EQ(red.values[0], Mod09.h * 48.0);
}

INSTANTIATE_TEST_SUITE_P(
    Indices, IndexTest,
    ::testing::Values(
        IndexCase{"Ndvi", "ndvi", "",
                  [](double red, double nir, double, double) { return (nir - red) / (nir + red); }},
        IndexCase{"NdviAfterTheMask", "ndvi", "good",
                  [](double red, double nir, double, double) { return (nir - red) / (nir + red); }},
        IndexCase{"Evi", "evi", "",
                  [](double red, double nir, double blue, double) {
                      return 2.5 * (nir - red) / (nir + 6 * red - 7.5 * blue + 1);
                  }},
        IndexCase{
            "Ndwi", "ndwi", "",
            [](double, double nir, double, double swir) { return (nir - swir) / (nir + swir); }}),
    IndexName);

// --- failures leave the outputs as they were ---------------------------------------------

TEST(QualityFailureTest, LayersOffTheGridLeaveEveryOutputUntouched) {
    const std::string dir = Work("off-grid");
    const auto files = TileLayers(dir, Mod13, {"250m 16 days NDVI", "250m 16 days EVI"});
    // The QA layer comes from a tile of 40 by 40 pixels, against 48 by 48 for the others. It is
    // written one directory up so that its tile.hdf does not replace the one in `dir`.
    const auto other = TileLayers(
        dir + "/..",
        {TileKind::Mod13q1Collection6, "MOD13Q1", "MODIS_Grid_16DAY_250m_500m_VI", 20, 8, 40},
        {"250m 16 days VI Quality"});
    // Compares the whole file rather than its pixels, so a rewrite that kept the values but
    // changed the metadata or layout would show too.
    const auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string ndvi = bytes(files.at("250m 16 days NDVI"));
    QualityRequest request;
    request.product = "MOD13Q1";
    request.quality = "good";
    request.physical = true;
    request.layers.push_back({"250m 16 days NDVI", files.at("250m 16 days NDVI"), true});
    request.layers.push_back({"250m 16 days EVI", files.at("250m 16 days EVI"), true});
    request.layers.push_back(
        {"250m 16 days VI Quality", other.at("250m 16 days VI Quality"), false});
    EXPECT_THROW(RunStep(request), QualityError);
    EXPECT_EQ(bytes(files.at("250m 16 days NDVI")), ndvi);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

TEST(QualityFailureTest, AnOutputThatCannotBeWrittenLeavesTheOthersUntouched) {
    const std::string dir = Work("unwritable");
    const auto files = TileLayers(dir, Mod09, {"sur_refl_b01", "sur_refl_b02"});
    const auto bytes = [](const std::string& file) {
        std::ifstream in(file, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string red = bytes(files.at("sur_refl_b01"));
    QualityRequest request;
    request.product = "MOD09A1";
    request.physical = true;
    request.layers.push_back({"sur_refl_b01", files.at("sur_refl_b01"), true});
    request.layers.push_back({"sur_refl_b02", files.at("sur_refl_b02"), true});
    // The index comes after the layers: their temporaries are written when it fails.
    request.indices.push_back({"ndvi", dir + "/no such folder/NDVI.tif"});
    EXPECT_THROW(RunStep(request), QualityError);
    EXPECT_EQ(bytes(files.at("sur_refl_b01")), red);
    // A finished physical output would be Float32, so Int16 shows that this second layer was not
    // replaced either.
    EXPECT_EQ(ReadBand(files.at("sur_refl_b02")).type, GDT_Int16);
    for (const auto& entry : fs::directory_iterator(dir)) {
        EXPECT_NE(entry.path().extension(), ".tmp") << entry.path();
    }
}

// --- the command line --------------------------------------------------------------------

struct UsageCase {
    const char* name;
    std::vector<std::string> arguments;
    // The complete text of the error, compared for equality, so rewording a message in the parser
    // means changing it here.
    const char* message;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

class UsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(UsageTest, RefusesWithAMessageSayingWhy) {
    bool help = false;
    try {
        ParseArguments(GetParam().arguments, help);
        // FAIL records the failure and returns without throwing, so the handler below does not
        // swallow it. An exception of another type leaves the test body and is reported as a
        // failure.
        FAIL() << "accepted";
    } catch (const UsageError& error) {
        EXPECT_EQ(std::string(error.what()), GetParam().message);
    }
}

// BadRule counts characters from 1, which puts the 4 of "0-1=4" at character 5; two bits hold at
// most 3. UnknownArgument has no --layer either, yet expects the complaint about --mask, so
// unknown words must be reported before missing ones.
INSTANTIATE_TEST_SUITE_P(
    Arguments, UsageTest,
    ::testing::Values(
        UsageCase{"NoProduct", {"--layer", "a", "a.tif"}, "--product is needed"},
        UsageCase{"NoLayer", {"--product", "MOD13Q1"}, "at least one --layer is needed"},
        UsageCase{
            "LayerWithoutFile", {"--product", "MOD13Q1", "--layer", "a"}, "--layer needs a value"},
        UsageCase{"BadRule",
                  {"--product", "MOD13Q1", "--quality", "0-1=4", "--layer", "a", "a.tif"},
                  "bad quality rule \"0-1=4\" at character 5: 4 does not fit in 2 bits"},
        UsageCase{"UnknownIndex",
                  {"--product", "MOD09A1", "--index", "savi", "x.tif", "--layer", "a", "a.tif"},
                  "--index takes ndvi, evi or ndwi, not \"savi\""},
        UsageCase{
            "UnknownArgument", {"--product", "MOD09A1", "--mask"}, "unknown argument \"--mask\""}),
    [](const ::testing::TestParamInfo<UsageCase>& info) { return info.param.name; });

// Runs the built program through the shell. QUARVEL_QUALITY_PROGRAM has to be a string literal,
// because it is joined to the arguments by literal concatenation. The second command fails for
// want of a --layer.
TEST(QualityProgramTest, ExitsWithTwoOnABadCommandLineAndZeroOnHelp) {
    EXPECT_EQ(std::system(QUARVEL_QUALITY_PROGRAM " --help >/dev/null"), 0);
    const int status = std::system(QUARVEL_QUALITY_PROGRAM " --product MOD13Q1 2>/dev/null");
    // std::system returns a wait status here, not the exit code, and WEXITSTATUS has a meaning
    // only for a process that ended by itself.
    EXPECT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
}

} // namespace
} // namespace quarvel::quality
