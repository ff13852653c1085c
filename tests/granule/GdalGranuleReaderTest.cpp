/*
 * Checks what GdalGranuleReader reports about a granule: its grids, its layers in order, its
 * product name, and the GranuleError it throws for a file it cannot use. The good granules are
 * tiles in a folder fixed at build time, each read in place except in the test that the granule
 * stays untouched, which works on a copy. The bad ones are made on the spot in a scratch folder
 * that the fixture creates before each case and removes after it. The tables of cases drive shared
 * test bodies, so a new product or failure is mostly a new row.
 */
#include "granule/GdalGranuleReader.h"
#include "ModisTileWriter.h"
#include "core/GranuleError.h"

#include "TextDiff.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <ostream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quarvel {

// This stays outside the unnamed namespace below: GoogleTest finds PrintTo by argument-dependent
// lookup in the namespace of Layer, and that lookup does not follow into an unnamed one. Inside
// it, a failed comparison would print raw bytes.
void PrintTo(const Layer& layer, std::ostream* os) {
    *os << "{" << layer.name << ", " << layer.grid << ", " << layer.dataType << ", "
        << layer.columns << "x" << layer.rows << "}";
}

namespace {

namespace fs = std::filesystem;

// QUARVEL_TEST_TILES has to be a string literal defined by the build. The tiles are shared by the
// tests, so treat the path as read-only and copy the file first if a test could change it.
std::string Tile(const std::string& name) {
    return std::string(QUARVEL_TEST_TILES) + "/" + name;
}

// A folder of this process's own under the temporary folder, which other runs share.
fs::path ScratchFolder(const std::string& name) {
    // The process id separates parallel runs and the name separates tests within one process, so
    // two tests that could overlap must not pass the same name.
    const fs::path folder =
        fs::path(::testing::TempDir()) / ("quarvel-" + name + "-" + std::to_string(::getpid()));
    // Process ids are reused, so a run that died earlier may have left a folder of this very name.
    // Clearing it first guarantees an empty folder, which the count of directory entries further
    // down relies on.
    fs::remove_all(folder);
    fs::create_directories(folder);
    return folder;
}

constexpr const char* Mod09q1 = "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf";
constexpr const char* Mod09q1Collection6 = "MOD09Q1.A2009001.h21v03.006.2015140000000.hdf";
constexpr const char* Mod13q1 = "MOD13Q1.A2009001.h20v03.005.2009018000000.hdf";
constexpr const char* Mcd43a1 = "MCD43A1.A2009001.h12v04.006.2016000000000.hdf";
constexpr const char* WithoutShortName = "MYD09Q1.A2009001.h08v05.005.2009010000000.hdf";

struct NameAndType {
    const char* name;
    const char* dataType;
};

// One row is one tile with its single grid and the full list of its layers. The order of the list
// is part of the expectation.
struct LayerTableCase {
    const char* name;
    const char* file;
    const char* grid;
    std::vector<NameAndType> layers;
    friend void PrintTo(const LayerTableCase& c, std::ostream* os) { *os << c.name; }
};

class LayerTableTest : public ::testing::TestWithParam<LayerTableCase> {};

TEST_P(LayerTableTest, ListsEveryLayerInMrtOrder) {
    const LayerTableCase& c = GetParam();
    const GranuleInfo info = GdalGranuleReader().read(Tile(c.file));

    // Comparing with a one-element vector also fails when the reader reports a second grid or the
    // same grid twice.
    EXPECT_EQ(info.grids, std::vector<std::string>{c.grid});
    std::vector<Layer> expected;
    for (const NameAndType& layer : c.layers) {
        // Every tile in the table is expected to have layers of 240 by 240 pixels, so the size is
        // fixed here and not in the rows. A tile of another size would need its own columns and
        // rows in LayerTableCase.
        expected.push_back({layer.name, c.grid, layer.dataType, 240, 240});
    }
    // Vector equality covers count, order and each field at once: a missing, extra or swapped
    // layer fails as much as a wrong data type does.
    EXPECT_EQ(info.layers, expected);
}

const char* const SurfaceReflectance = "MOD_Grid_250m_Surface_Reflectance";

// In the last case a field with three slices becomes three layers, numbered from 1 by a suffix:
// Band1_1, Band1_2 and Band1_3. The quality field beside it has no slices and keeps its plain
// name, which makes four layers in all.
INSTANTIATE_TEST_SUITE_P(
    Kinds, LayerTableTest,
    ::testing::Values(LayerTableCase{"Mod09q1Collection5",
                                     Mod09q1,
                                     SurfaceReflectance,
                                     {{"sur_refl_b01", "int16"},
                                      {"sur_refl_b02", "int16"},
                                      {"sur_refl_qc_250m", "uint16"}}},
                      LayerTableCase{"Mod09q1Collection6AddsTheStateLayer",
                                     Mod09q1Collection6,
                                     SurfaceReflectance,
                                     {{"sur_refl_b01", "int16"},
                                      {"sur_refl_b02", "int16"},
                                      {"sur_refl_qc_250m", "uint16"},
                                      {"sur_refl_state_250m", "uint16"}}},
                      LayerTableCase{"Mod13q1TwelveLayersWithBlanksInNames",
                                     Mod13q1,
                                     "MODIS_Grid_16DAY_250m_500m_VI",
                                     {{"250m 16 days NDVI", "int16"},
                                      {"250m 16 days EVI", "int16"},
                                      {"250m 16 days VI Quality", "uint16"},
                                      {"250m 16 days red reflectance", "int16"},
                                      {"250m 16 days NIR reflectance", "int16"},
                                      {"250m 16 days blue reflectance", "int16"},
                                      {"250m 16 days MIR reflectance", "int16"},
                                      {"250m 16 days view zenith angle", "int16"},
                                      {"250m 16 days sun zenith angle", "int16"},
                                      {"250m 16 days relative azimuth angle", "int16"},
                                      {"250m 16 days composite day of the year", "int16"},
                                      {"250m 16 days pixel reliability", "int8"}}},
                      LayerTableCase{"ThreeDimensionalFieldCountsOncePerSlice",
                                     Mcd43a1,
                                     "MOD_Grid_BRDF",
                                     {{"BRDF_Albedo_Parameters_Band1_1", "int16"},
                                      {"BRDF_Albedo_Parameters_Band1_2", "int16"},
                                      {"BRDF_Albedo_Parameters_Band1_3", "int16"},
                                      {"BRDF_Albedo_Band_Mandatory_Quality_Band1", "uint8"}}}),
    test::CaseName());

// The product is looked for in the metadata first and in the file name second, and there is one
// row for each source.
struct ProductCase {
    const char* name;
    const char* file;
    const char* product;
    friend void PrintTo(const ProductCase& c, std::ostream* os) { *os << c.name; }
};

class ProductTest : public ::testing::TestWithParam<ProductCase> {};

TEST_P(ProductTest, NamesTheProduct) {
    EXPECT_EQ(GdalGranuleReader().read(Tile(GetParam().file)).product, GetParam().product);
}

// The tile without a short name is a MOD09Q1 tile named MYD09Q1: only the name can say MYD.
INSTANTIATE_TEST_SUITE_P(Sources, ProductTest,
                         ::testing::Values(ProductCase{"ShortNameOfTheMetadata", Mcd43a1,
                                                       "MCD43A1"},
                                           ProductCase{"FileNameBeforeTheFirstDotWithoutShortName",
                                                       WithoutShortName, "MYD09Q1"}),
                         test::CaseName());

TEST(GdalGranuleReader, LeavesTheGranuleAndItsFolderAsTheyWere) {
    const fs::path folder = ScratchFolder("granule-untouched");
    const fs::path copy = folder / Mod13q1;
    // Work on a copy: if the reader did write to the granule, the tile the other tests read would
    // stay intact.
    fs::copy_file(Tile(Mod13q1), copy);
    // Reopens the file on each call, so the second call sees what is on disk after the read and
    // not a buffered earlier state.
    const auto bytes = [&] {
        std::ifstream in(copy, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const std::string before = bytes();
    // The time is taken as well as the bytes, since rewriting the same content would leave the
    // bytes equal.
    const auto modified = fs::last_write_time(copy);

    GdalGranuleReader().read(copy.string());

    EXPECT_EQ(bytes(), before);
    EXPECT_EQ(fs::last_write_time(copy), modified);
    // The copy must still be the only entry. GDAL can put an .aux.xml file beside a dataset, and
    // one such file would make the count 2.
    EXPECT_EQ(std::distance(fs::directory_iterator(folder), fs::directory_iterator()), 1);
    fs::remove_all(folder);
}

// What a bad granule is made of, written into the case's own file.
enum class BadGranule { Missing, Empty, Text, Truncated, PlainHdf4 };

struct ErrorCase {
    const char* name;
    BadGranule content;
    GranuleError::Reason reason;
    friend void PrintTo(const ErrorCase& c, std::ostream* os) { *os << c.name; }
};

class GranuleErrorTest : public ::testing::TestWithParam<ErrorCase> {
protected:
    // GetParam is already valid in SetUp, so each case gets a folder named after itself and a
    // leftover of one case cannot be read by another.
    void SetUp() override { folder_ = ScratchFolder(std::string("bad-") + GetParam().name); }
    void TearDown() override { fs::remove_all(folder_); }

    // Returns the path in every case, including Missing, where nothing is written and the path
    // names no file. The stream is local, so it is flushed and closed by the time the caller has
    // the path.
    std::string Make(BadGranule content) const {
        // The name is that of a proper MOD09Q1 granule, so a refusal comes from the content and
        // not from the name.
        const std::string path = (folder_ / "MOD09Q1.A2009001.h20v02.005.hdf").string();
        std::ofstream out;
        switch (content) {
        case BadGranule::Missing:
            break;
        case BadGranule::Empty:
            // Opening for output is what creates the file; with nothing written it has zero bytes,
            // unlike Missing, where there is no file.
            out.open(path, std::ios::binary);
            break;
        case BadGranule::Text:
            out.open(path, std::ios::binary);
            out << "GROUP = INVENTORYMETADATA\nEND\n";
            break;
        case BadGranule::Truncated: {
            std::ifstream in(Tile(Mod09q1), std::ios::binary);
            std::string whole(std::istreambuf_iterator<char>(in), {});
            out.open(path, std::ios::binary);
            // The division rounds down, so a tile of 1001 bytes would keep its first 500. The
            // beginning is genuine and the loss is at the end.
            out << whole.substr(0, whole.size() / 2);
            break;
        }
        case BadGranule::PlainHdf4:
            // The helper writes the file itself, so the stream must stay unopened here.
            fixtures::WritePlainHdf4(path);
            break;
        }
        return path;
    }

private:
    fs::path folder_;
};

TEST_P(GranuleErrorTest, SaysWhatFailedAndNamesTheFile) {
    const ErrorCase& c = GetParam();
    const std::string path = Make(c.content);
    try {
        GdalGranuleReader().read(path);
        // FAIL records the failure and returns from the test; it throws nothing that the handler
        // below could catch. An exception of another type also passes the handler by, and
        // GoogleTest reports it as a failure.
        FAIL() << "read " << path;
    } catch (const GranuleError& error) {
        EXPECT_EQ(error.reason(), c.reason);
        EXPECT_EQ(error.path(), path);
        // Only the start of the message is compared. GDAL's own words may follow the quoted path,
        // and they can differ between its releases.
        const std::string start = GranuleError::Describe(c.reason) + ": \"" + path + "\"";
        EXPECT_EQ(std::string(error.what()).substr(0, start.size()), start) << error.what();
    }
}

// Four of the rows fail at opening. The last is a readable HDF4 file without a grid, so it must
// get past opening and fail with its own reason.
INSTANTIATE_TEST_SUITE_P(
    Granules, GranuleErrorTest,
    ::testing::Values(
        ErrorCase{"MissingFile", BadGranule::Missing, GranuleError::Reason::CannotOpen},
        ErrorCase{"EmptyFile", BadGranule::Empty, GranuleError::Reason::CannotOpen},
        ErrorCase{"TextFileNamedHdf", BadGranule::Text, GranuleError::Reason::CannotOpen},
        ErrorCase{"TruncatedCopy", BadGranule::Truncated, GranuleError::Reason::CannotOpen},
        ErrorCase{"HdfWithoutGrid", BadGranule::PlainHdf4, GranuleError::Reason::NotHdfEosGrid}),
    test::CaseName());

TEST(GranuleError, MessageNamesTheProblemTheFileAndTheLibrarysWords) {
    // The error is built directly, so no file of that name is needed. The blank in the path shows
    // why the message quotes it, and the detail goes in parentheses at the end.
    const GranuleError error(GranuleError::Reason::UnreadableLayer, "/data/a b.hdf",
                             "sur_refl_b01: bad chunk");
    EXPECT_STREQ(error.what(),
                 "cannot read a layer of the granule: \"/data/a b.hdf\" (sur_refl_b01: bad chunk)");
}

} // namespace
} // namespace quarvel
