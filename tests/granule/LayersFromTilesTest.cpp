/*
 * Runs the command line in-process on folders of real tiles and checks what it says and writes
 * about their layers. The fixture builds a source folder and a minimal MRT folder, and run() puts
 * the options for both before a test's own. The real GDAL reader is passed in, so layer names,
 * types and sizes come from the files themselves. Tests then look at the exit code, the two
 * captured streams and the parameter file left in the source folder.
 */
#include "app/CommandLine.h"
#include "granule/GdalGranuleReader.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace quarvel {
namespace {

namespace fs = std::filesystem;

// This tile has three layers and the collection 6 one has four, the extra being
// sur_refl_state_250m. The mixed folder test rests on that difference.
constexpr const char* Collection5 = "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf";
constexpr const char* Collection6 = "MOD09Q1.A2009001.h21v03.006.2015140000000.hdf";

fs::path Tile(const std::string& name) {
    return fs::path(QUARVEL_TEST_TILES) / name;
}

// Gives the whole file byte for byte. A file that cannot be opened gives an empty string, so a
// missing parameter file shows up as a failed search for its text.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

struct CliResult {
    int code;
    std::string out;
    std::string err;
};

// A source folder of real tiles under the temporary folder: 2009-001 holds the collection 6
// tile first, so it is the one whose layers stand for the folder.
class LayersFromTiles : public ::testing::Test {
protected:
    LayersFromTiles() {
        // The process id and the test's name keep apart runs that share the temporary folder.
        top = fs::path(::testing::TempDir()) /
              ("quarvel-layers-tiles-" + std::to_string(::getpid()) + "-" +
               ::testing::UnitTest::GetInstance()->current_test_info()->name());
        // Process ids come round again, so a folder left by an earlier run may be in the way.
        fs::remove_all(top);
        source = top / "source";
        fs::create_directories(source / "2009-001");
        fs::copy_file(Tile(Collection6), source / "2009-001" / Collection6);
        for (const char* file :
             {"bin/resample", "bin/mrtmosaic", "data/datum.txt", "data/spheroid.txt"}) {
            // Lays out one-byte files the way MRT is installed, with the data folder beside bin.
            // run() passes only the bin folder.
            fs::create_directories((top / "mrt" / file).parent_path());
            std::ofstream(top / "mrt" / file).put('x');
        }
    }
    ~LayersFromTiles() override {
        std::error_code ignored;
        fs::remove_all(top, ignored);
    }
    CliResult run(std::vector<std::string> args) {
        // The common options go in front and the test's own follow. The vector is taken by value,
        // so the caller's list is untouched.
        args.insert(args.begin(), {"--source", source.string(), "--mrt",
                                   (top / "mrt" / "bin").string(), "--script", "sh"});
        std::ostringstream out;
        std::ostringstream err;
        // Both streams are captured in strings, so nothing reaches the console and tests can
        // compare the text exactly.
        const int code = RunCommandLine(args, out, err, {}, &reader);
        return {code, out.str(), err.str()};
    }

    GdalGranuleReader reader;
    fs::path top;
    fs::path source;
};

TEST_F(LayersFromTiles, ListLayersPrintsTheFilesLayers) {
    const CliResult r = run({"--list-layers"});
    ASSERT_EQ(r.code, ExitDone) << r.err;
    EXPECT_EQ(r.out,
              "1\tsur_refl_b01\tMOD_Grid_250m_Surface_Reflectance\tint16\t240x240\n"
              "2\tsur_refl_b02\tMOD_Grid_250m_Surface_Reflectance\tint16\t240x240\n"
              "3\tsur_refl_qc_250m\tMOD_Grid_250m_Surface_Reflectance\tuint16\t240x240\n"
              "4\tsur_refl_state_250m\tMOD_Grid_250m_Surface_Reflectance\tuint16\t240x240\n");
}

TEST_F(LayersFromTiles, LayersBuildThePatternFromTheFile) {
    const CliResult r = run({"--layers", "sur_refl_b02,sur_refl_state_250m"});
    ASSERT_EQ(r.code, ExitDone) << r.err;
    EXPECT_EQ(r.err, "");
    // The file name carries the tile as H21V03 in capitals, unlike the granule's own name.
    const std::string prm =
        Slurp(source / "2009-001" / "MOD09Q1.A2009001.H21V03.006.2015140000000.prm");
    // One flag for each of the file's four layers, in file order: the two named layers are the
    // second and the fourth, hence 0 1 0 1.
    EXPECT_NE(prm.find("SPECTRAL_SUBSET = (0 1 0 1)\n"), std::string::npos) << prm;
}

TEST_F(LayersFromTiles, UnknownLayerNamesTheFilesLayers) {
    const CliResult r = run({"--layers", "NDVI"});
    EXPECT_EQ(r.code, ExitUsage);
    // Compares the first line only, whatever follows it. Without a line break, find gives npos and
    // substr takes the whole text.
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')),
              "quarvel-batch: --layers: the granule has no layer \"NDVI\"; its layers are "
              "\"sur_refl_b01\", \"sur_refl_b02\", \"sur_refl_qc_250m\", \"sur_refl_state_250m\"");
}

// A folder mixing both collections and a download cut short: both are told before anything
// of MRT runs.
TEST_F(LayersFromTiles, MixedAndTruncatedGranulesAreTold) {
    fs::copy_file(Tile(Collection5), source / "2009-001" / Collection5);
    const std::string whole = Slurp(Tile(Collection5));
    const std::string cut = "MOD09Q1.A2009001.h22v02.005.2009010000000.hdf";
    // The temporary stream is closed at the end of this statement, so the shortened file is
    // complete on disk before the command runs.
    std::ofstream(source / "2009-001" / cut, std::ios::binary) << whole.substr(0, whole.size() / 3);

    const CliResult r = run({"--bands", "1 1 1 1"});
    // Broken and mixed granules bring warnings only, and the run still ends as done.
    ASSERT_EQ(r.code, ExitDone) << r.err;
    const std::string folder = (source / "2009-001").string();
    // Named in the order the folder lists them: h20v02 (C5), h21v03 (C6), h22v02 (cut).
    const std::string mixed =
        "warning: The granules of the folder \"" + folder +
        "\" hold different layers (mixed products?), so one band pattern cannot fit them all: "
        "\"" +
        std::string(Collection5) + "\" has 3 layers (MOD09Q1) but \"" + Collection6 +
        "\" has 4 layers (MOD09Q1)\n";
    const std::string unreadable =
        "warning: A granule cannot be read, and MRT will fail on it (a truncated or broken "
        "download?): \"" +
        folder + "/" + cut + "\": cannot open the granule as an HDF file";
    EXPECT_NE(r.err.find(unreadable), std::string::npos) << r.err;
    EXPECT_NE(r.err.find(mixed), std::string::npos) << r.err;
    // The collection 5 tile now comes first in the folder, so its three layers are the ones the
    // pattern is measured against. Four bands would have fitted the collection 6 tile.
    EXPECT_NE(r.err.find("The band pattern \"1 1 1 1\" gives 4 bands but the granules of \"" +
                         folder + "\" have 3 layers: band 4 will be ignored"),
              std::string::npos)
        << r.err;
}

} // namespace
} // namespace quarvel
