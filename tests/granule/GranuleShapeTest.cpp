/*
 * Checks that a caching granule reader answers a second file from the first file's read only when
 * a full read would give the same result. Each case writes a first tile, makes a second file
 * beside it, and reads both through the cache and through the plain GDAL reader. The results are
 * turned into text, failures included, so that the two readers can be compared whatever happens.
 * The cache's counters then tell whether the second answer was shared or read anew. The first file
 * must be read before the second, as sharing draws on it.
 */
#include "workflow/GranuleShape.h"
#include "core/GranuleError.h"
#include "core/disk/DiskFileSystem.h"
#include "granule/GdalGranuleReader.h"
#include "workflow/GranuleCache.h"

#include "ModisTileWriter.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using namespace fixtures;

// What a read gave: the metadata, or the reason it failed.
std::string Outcome(const std::function<GranuleInfo()>& read) {
    // Success and failure both become text, so two reads that fail for the same reason count as
    // agreeing. An exception of another type is not caught here and fails the test.
    try {
        const GranuleInfo info = read();
        std::string text = "product " + info.product + "\n";
        for (const std::string& grid : info.grids) {
            text += "grid " + grid + "\n";
        }
        // Layers are listed in the order the reader gave them, so a different order counts as a
        // difference.
        for (const Layer& layer : info.layers) {
            text += "layer " + layer.name + " " + layer.grid + " " + layer.dataType + " " +
                    std::to_string(layer.columns) + "x" + std::to_string(layer.rows) + "\n";
        }
        return text;
    } catch (const GranuleError& error) {
        // Only the reason is kept, so two errors that differ in their message alone still compare
        // equal.
        return "error " + std::to_string(static_cast<int>(error.reason()));
    }
}

TileRequest Tile(const char* kind, int h, int v, std::size_t size = 240, bool shortName = true) {
    TileRequest request;
    // The lookup's result is dereferenced without a check, so kind must be a name that it knows.
    request.kind = *TileKindNamed(kind);
    request.h = h;
    request.v = v;
    request.size = size;
    // When false for both tiles, the case with another file name expects no sharing, although
    // tile, kind and size are all the same.
    request.withShortName = shortName;
    return request;
}

// A granule read after a first one of the run: answered from the first's read only when a
// full read would find the same product, grids and layers in it.
struct SecondGranuleCase {
    const char* name;
    const char* firstName;
    // What the first tile is written from. The second file is left to make, which may copy the
    // first, cut it short or write something unrelated.
    TileRequest first;
    const char* secondName;
    // Makes the second granule at the path, given the first's path.
    std::function<void(const fs::path& first, const fs::path& second)> make;
    // Whether the second read is expected to be answered from the first. It settles both counters:
    // 1 shared and 1 inner read when true, 0 and 2 when false.
    bool shared;
};

class SecondGranule : public ::testing::TestWithParam<SecondGranuleCase> {
protected:
    SecondGranule() {
        // The random number keeps apart the folders of tests that run at the same time.
        std::random_device seed;
        root = fs::temp_directory_path() / ("quarvel-shape-test-" + std::to_string(seed()));
        fs::create_directories(root / "week01");
    }
    ~SecondGranule() override {
        // With an error code the removal does not throw, which matters because an exception
        // leaving a destructor would end the program.
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
    fs::path root;
};

TEST_P(SecondGranule, SharesTheFirstReadOnlyWhenAFullReadAgrees) {
    const SecondGranuleCase& c = GetParam();
    const fs::path first = root / "week01" / c.firstName;
    const fs::path second = root / "week01" / c.secondName;
    WriteModisTile(first.string(), c.first);
    c.make(first, second);

    const GdalGranuleReader gdal;
    DiskFileSystem disk;
    // A new cache for each case, so the counters hold this case's two reads only. It is declared
    // after the reader and the file system it is given, and so is destroyed before them.
    const CachingGranuleReader cached(gdal, disk, root.string() + "/", "gdal");
    // The first read finds nothing to share and goes to the inner reader. It also leaves behind
    // what the second read may be answered from.
    EXPECT_EQ(Outcome([&] { return cached.read(first.string()); }),
              Outcome([&] { return gdal.read(first.string()); }));
    // This must hold whether or not the read was shared: the cache may save work but may not
    // change the result, nor hide an error.
    EXPECT_EQ(Outcome([&] { return cached.read(second.string()); }),
              Outcome([&] { return gdal.read(second.string()); }));
    EXPECT_EQ(cached.sharedReads(), c.shared ? 1u : 0u);
    // A read that fails counts as well: the truncated, plain and empty files each expect 2 inner
    // reads.
    EXPECT_EQ(cached.innerReads(), c.shared ? 1u : 2u);
}

const char* const Mod13 = "MOD13Q1.A2009001.h20v03.005.2009018000000.hdf";

// Gives a maker that writes a tile of its own and ignores the first file. The request is captured
// by value because the maker runs long after this call has returned.
auto TileOf(TileRequest request) {
    return [request](const fs::path&, const fs::path& second) {
        WriteModisTile(second.string(), request);
    };
}

INSTANTIATE_TEST_SUITE_P(
    Reads, SecondGranule,
    ::testing::Values(SecondGranuleCase{"SameTileOtherDate", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009017.h20v03.005.2009034000000.hdf",
                                        [](const fs::path& first, const fs::path& second) {
                                            // The same bytes under another date's name, the
                                            // plainest case in which sharing is right.
                                            fs::copy_file(first, second);
                                        },
                                        true},
                      SecondGranuleCase{"OtherTileOfTheProduct", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009001.h21v04.005.2009018000000.hdf",
                                        TileOf(Tile("mod13q1", 21, 4)), true},
                      SecondGranuleCase{"OtherProduct", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009001.h20v04.005.2009018000000.hdf",
                                        TileOf(Tile("mod09q1", 20, 4)), false},
                      SecondGranuleCase{"OtherSize", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009001.h20v04.005.2009018000000.hdf",
                                        TileOf(Tile("mod13q1", 20, 4, 120)), false},
                      SecondGranuleCase{"ThreeDimensionalFieldsOtherTile",
                                        "MCD43A1.A2009001.h12v04.006.2016000000000.hdf",
                                        Tile("3d", 12, 4),
                                        "MCD43A1.A2009001.h12v05.006.2016000000000.hdf",
                                        TileOf(Tile("3d", 12, 5)), true},
                      SecondGranuleCase{"NoShortNameAndAnotherFileName",
                                        "MOD09Q1.A2009001.h08v05.005.2009010000000.hdf",
                                        Tile("mod09q1", 8, 5, 240, false),
                                        "MYD09Q1.A2009001.h08v05.005.2009010000000.hdf",
                                        TileOf(Tile("mod09q1", 8, 5, 240, false)), false},
                      SecondGranuleCase{"ShortNameAgainstNone", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009001.h20v04.005.2009018000000.hdf",
                                        TileOf(Tile("mod13q1", 20, 4, 240, false)), false},
                      SecondGranuleCase{"TruncatedDownload", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009017.h20v03.005.2009034000000.hdf",
                                        [](const fs::path& first, const fs::path& second) {
                                            fs::copy_file(first, second);
                                            // Keeps the first two thirds of the bytes. The start
                                            // of the file is still that of a good tile, so a cache
                                            // that trusted the start alone would answer for a file
                                            // that does not match.
                                            fs::resize_file(second, fs::file_size(first) * 2 / 3);
                                        },
                                        false},
                      SecondGranuleCase{"PlainHdf4", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009017.h20v03.005.2009034000000.hdf",
                                        [](const fs::path&, const fs::path& second) {
                                            WritePlainHdf4(second.string());
                                        },
                                        false},
                      SecondGranuleCase{"EmptyFile", Mod13, Tile("mod13q1", 20, 3),
                                        "MOD13Q1.A2009017.h20v03.005.2009034000000.hdf",
                                        [](const fs::path&, const fs::path& second) {
                                            // Opening the stream for writing is what creates the
                                            // file. Nothing is written, so it stays at zero bytes.
                                            std::ofstream(second, std::ios::binary).flush();
                                        },
                                        false}),
    [](const ::testing::TestParamInfo<SecondGranuleCase>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
