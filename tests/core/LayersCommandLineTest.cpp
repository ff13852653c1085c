/*
 * Runs the command line inside the test process against a temporary source folder, then checks the
 * exit code, both output texts and the files left on disk. The fixture creates placeholder
 * granules and registers their layers in a table reader, which is handed to the command line in
 * place of one that opens HDF files. Granules have to be added before the run, since the run looks
 * at the folder and asks the reader. The tests cover listing layers, choosing them by name,
 * refusals, and where the band count comes from with and without a product.
 */
#include "TableGranuleReader.h"
#include "app/CommandLine.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using test::Mod09q1C5;
using test::Mod09q1C6;

struct CliResult {
    int code;
    std::string out;
    std::string err;
};

// A file that cannot be opened gives an empty string, so a script that was never written shows up
// as a failed search in the caller. Binary mode keeps line ends as they were written, which the
// searches for "\n" rely on.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// A source folder on disk whose granules are empty files; the reader answers for them.
class LayersCommandLine : public ::testing::Test {
protected:
    LayersCommandLine() {
        std::random_device seed;
        // The random number keeps test processes that run at the same time from sharing a folder,
        // and so from deleting each other's files.
        top = fs::temp_directory_path() / ("quarvel-layers-" + std::to_string(seed()));
        // The source folder sits beside the "mrt" folder, not above it, so the tool's files are
        // never among the source's subfolders, and removing `top` clears both.
        root = top / "source";
        fs::create_directories(root);
        // MRT as the checks look for it, so that only the granules can draw warnings.
        for (const fs::path& file :
             {top / "mrt" / "bin" / "resample", top / "mrt" / "bin" / "mrtmosaic",
              top / "mrt" / "data" / "datum.txt", top / "mrt" / "data" / "spheroid.txt"}) {
            // Two files share each parent folder; create_directories accepts one that already
            // exists, so the second pass does no harm.
            fs::create_directories(file.parent_path());
            // The temporary stream is closed at the end of the statement, so the file is complete
            // before any run looks for it.
            std::ofstream(file, std::ios::binary).put('x');
        }
    }
    ~LayersCommandLine() override {
        std::error_code ignored;
        // The overload with an error code reports a failed removal there. The other one would
        // throw, and an exception leaving a destructor ends the whole test program.
        fs::remove_all(top, ignored);
    }
    // Puts a granule on disk and, if `info` is given, its answer in the reader. With a null `info`
    // the file exists but the reader has no entry for it, which is how a granule that cannot be
    // opened is played. Entries go by file name without the folder, so granules in different
    // folders need different names to have different layers.
    void add(const std::string& folder, const std::string& name, const GranuleInfo* info) {
        fs::create_directories(root / folder);
        std::ofstream(root / folder / name, std::ios::binary).put('x');
        if (info != nullptr) {
            reader.granules[name] = *info;
        }
    }
    // Takes the arguments by value because the common options are inserted into them. The tests
    // give only what differs from case to case.
    CliResult run(std::vector<std::string> args, bool withReader = true) {
        args.insert(args.begin(), {"--source", root.string(), "--mrt",
                                   (top / "mrt" / "bin").string(), "--script", "sh"});
        std::ostringstream out;
        std::ostringstream err;
        // A null reader plays a build that cannot read granules; the refusal cases expect the
        // message about GDAL then.
        const int code = RunCommandLine(args, out, err, {}, withReader ? &reader : nullptr);
        return {code, out.str(), err.str()};
    }
    // Without a line break find gives npos, and substr then returns the whole text; an empty text
    // stays empty.
    std::string firstLine(const std::string& text) { return text.substr(0, text.find('\n')); }

    fs::path top;
    fs::path root;
    // googletest makes a new fixture object for each test, so the granules and the list of paths
    // asked for start out empty every time.
    test::TableGranuleReader reader;
};

TEST_F(LayersCommandLine, ListsTheFirstGranulesLayers) {
    const GranuleInfo c6 = Mod09q1C6();
    const GranuleInfo c5 = Mod09q1C5();
    // The two granules differ in their layer count, four here and three in the later folder, so
    // the fourth line of the listing shows which one was read.
    add("2009-001", "A.hdf", &c6);
    add("2009-009", "B.hdf", &c5);
    const CliResult r = run({"--list-layers"});
    EXPECT_EQ(r.code, ExitDone) << r.err;
    // Tab-separated columns: the layer's number counted from 1, its name, its grid, its data type
    // and its size.
    EXPECT_EQ(r.out, "1\tsur_refl_b01\tMOD_Grid_250m_Surface_Reflectance\tint16\t240x240\n"
                     "2\tsur_refl_b02\tMOD_Grid_250m_Surface_Reflectance\tint16\t240x240\n"
                     "3\tsur_refl_qc_250m\tMOD_Grid_250m_Surface_Reflectance\tint16\t240x240\n"
                     "4\tsur_refl_state_250m\tMOD_Grid_250m_Surface_Reflectance\tint16\t240x240\n");
    EXPECT_EQ(r.err, "");
    EXPECT_FALSE(fs::exists(root / "!process-modis.sh")) << "listing writes nothing";
    // One question to the reader means the later folder's granule was not opened. This is an
    // ASSERT because the next line would index an empty list otherwise.
    ASSERT_EQ(reader.asked.size(), 1u);
    EXPECT_EQ(fs::path(reader.asked[0]).filename(), "A.hdf");
}

// An empty first folder does not hide the granules of the next.
TEST_F(LayersCommandLine, ListsFromTheFirstFolderHoldingAGranule) {
    const GranuleInfo c5 = Mod09q1C5();
    // Made directly, since `add` would also put a granule in it.
    fs::create_directories(root / "2009-001");
    add("2009-009", "B.hdf", &c5);
    const CliResult r = run({"--list-layers"});
    EXPECT_EQ(r.code, ExitDone) << r.err;
    EXPECT_EQ(firstLine(r.out),
              "1\tsur_refl_b01\tMOD_Grid_250m_Surface_Reflectance\tint16\t240x240");
}

TEST_F(LayersCommandLine, LayerNamesMakeThePattern) {
    const GranuleInfo c6 = Mod09q1C6();
    add("2009-001", "A.hdf", &c6);
    // The second and the fourth of the four layers are named, so the pattern has to come out as 0
    // 1 0 1.
    const CliResult r = run({"--layers", "sur_refl_b02,sur_refl_state_250m"});
    // Stops here on failure, as the parameter file read below would not be there to tell anything
    // more.
    ASSERT_EQ(r.code, ExitDone) << r.err;
    EXPECT_EQ(r.err, "") << "the file's four layers match the four-digit pattern";
    const std::string prm = Slurp(root / "2009-001" / "A.prm");
    EXPECT_NE(prm.find("SPECTRAL_SUBSET = (0 1 0 1)\n"), std::string::npos) << prm;
}

struct RefusalCase {
    const char* name;
    std::vector<std::string> args;
    bool withReader;
    bool granule; // a readable granule in the folder
    // A granule on disk that the reader does not know. It shares the name A.hdf with the readable
    // one, so a case sets at most one of the two flags; with both, the entry of the readable one
    // would stay and nothing would be broken.
    bool brokenGranule;
    // Compared with the first line only, so more text may follow it. "<ROOT>" stands where the
    // source folder's path belongs, which is not known until the fixture has made it.
    std::string firstErrorLine;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// The fixture already derives from ::testing::Test, so the parameter comes from
// WithParamInterface; TestWithParam would bring in a second Test base.
class LayersRefusal : public LayersCommandLine,
                      public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(LayersRefusal, ExitsWithTheReason) {
    const RefusalCase& c = GetParam();
    const GranuleInfo c5 = Mod09q1C5();
    if (c.granule) {
        add("2009-001", "A.hdf", &c5);
    }
    if (c.brokenGranule) {
        add("2009-001", "A.hdf", nullptr);
    }
    // For cases without any granule this leaves an empty dated folder, so the run fails for want
    // of a granule and not of a folder. After `add` it changes nothing.
    fs::create_directories(root / "2009-001");
    const CliResult r = run(c.args, c.withReader);
    EXPECT_EQ(r.code, ExitUsage);
    std::string expected = c.firstErrorLine;
    const std::string marker = "<ROOT>";
    // Replaces the first marker only, which is enough as long as a message holds the path once;
    // messages without it are compared as they stand.
    if (const std::size_t at = expected.find(marker); at != std::string::npos) {
        expected.replace(at, marker.size(), root.string());
    }
    EXPECT_EQ(firstLine(r.err), expected);
    EXPECT_EQ(r.out, "");
    // A refusal must come before anything is written: no script may be left behind, just as
    // nothing may go to the normal output.
    EXPECT_FALSE(fs::exists(root / "!process-modis.sh"));
}

// Each row is valid but for the one thing it tests. The rows without a reader still have a
// readable granule, and "1 0 0" fits the three layers, so only its use together with --layers can
// be refused.
INSTANTIATE_TEST_SUITE_P(
    Cases, LayersRefusal,
    ::testing::Values(
        RefusalCase{"UnknownLayer",
                    {"--layers", "sur_refl_b01,ndvi"},
                    true,
                    true,
                    false,
                    "quarvel-batch: --layers: the granule has no layer \"ndvi\"; its layers are "
                    "\"sur_refl_b01\", \"sur_refl_b02\", \"sur_refl_qc_250m\""},
        RefusalCase{"LayersWithBands",
                    {"--layers", "sur_refl_b01", "--bands", "1 0 0"},
                    true,
                    true,
                    false,
                    "quarvel-batch: --layers and --bands both give the band pattern; give one "
                    "of them"},
        RefusalCase{"ListWithoutReader",
                    {"--list-layers"},
                    false,
                    true,
                    false,
                    "quarvel-batch: --list-layers needs to read granules, which this build "
                    "cannot (it has no GDAL)"},
        RefusalCase{"LayersWithoutReader",
                    {"--layers", "sur_refl_b01"},
                    false,
                    true,
                    false,
                    "quarvel-batch: --layers needs to read granules, which this build cannot "
                    "(it has no GDAL)"},
        RefusalCase{"ListWithoutGranule",
                    {"--list-layers"},
                    true,
                    false,
                    false,
                    "quarvel-batch: the source folder holds no granule: \"<ROOT>\""},
        RefusalCase{"LayersWithoutGranule",
                    {"--layers", "sur_refl_b01"},
                    true,
                    false,
                    false,
                    "quarvel-batch: the source folder holds no granule: \"<ROOT>\""},
        RefusalCase{"UnreadableGranule",
                    {"--list-layers"},
                    true,
                    false,
                    true,
                    "quarvel-batch: cannot open the granule as an HDF file: "
                    "\"<ROOT>/2009-001/A.hdf\" (truncated)"}),
    [](const ::testing::TestParamInfo<RefusalCase>& info) { return info.param.name; });

// Without --product the file's layer count is the one checked and used: a mosaic of band 4
// needs subsets of four digits.
TEST_F(LayersCommandLine, BandCountFromTheFileWithoutProduct) {
    const GranuleInfo c6 = Mod09q1C6();
    add("2009-001", "A.hdf", &c6);
    // Four digits match the four layers of the file, so no warning is expected, and the subset in
    // the mosaic script keeps its 1 in fourth place.
    const CliResult r = run({"--bands", "0 0 0 1", "--mosaic"});
    ASSERT_EQ(r.code, ExitDone) << r.err;
    EXPECT_EQ(r.err, "");
    const std::string script = Slurp(root / "!process-modis-mosaics.sh");
    EXPECT_NE(script.find("-s '0 0 0 1'"), std::string::npos) << script;
}

// With --product the table's pattern and count are taken, and the file still has the last
// word in the warnings.
TEST_F(LayersCommandLine, ProductGivenStillWarnsFromTheFile) {
    const GranuleInfo c6 = Mod09q1C6();
    add("2009-001", "A.hdf", &c6);
    // The table's pattern has three digits and the granule four layers, so the warning names band
    // 4. It does not stop the run: the exit code is still that of success.
    const CliResult r = run({"--product", "MOD09Q1"});
    ASSERT_EQ(r.code, ExitDone) << r.err;
    // The source folder, given without a separator at its end, gets the one its text holds.
    EXPECT_EQ(r.err, "warning: The band pattern \"1 1 1\" gives 3 bands but the granules of \"" +
                         (root / "2009-001").string() +
                         "\" have 4 layers: band 4 will be taken as 0 (not selected)\n");
}

// A product the table lacks: the first granule's name must name it; its layers give the band
// count and, without a pattern given, every layer is taken.
struct GranuleProductCase {
    std::string name;
    friend void PrintTo(const GranuleProductCase& c, std::ostream* os) { *os << c.name; }
    // The file name carries the product in the part before its first dot: "MOD09Q1.A2009001..."
    // names MOD09Q1, as the error for VNP13A1 quotes it.
    std::string granule;
    std::vector<std::string> options;
    bool withReader;
    int code;
    std::string errStart; // the first line of the error output begins so; empty: no error
    std::string subset;   // what the script's first mosaic line selects
};

class GranuleProducts : public LayersCommandLine,
                        public ::testing::WithParamInterface<GranuleProductCase> {};

TEST_P(GranuleProducts, AreTakenWhenTheGranulesNameThem) {
    const GranuleProductCase& c = GetParam();
    const GranuleInfo c6 = Mod09q1C6();
    // The reader gives the same four layers whatever the granule is called, so the cases differ
    // only by name, options and reader.
    add("2009-001", c.granule, &c6);
    // Every case asks for mosaics, because the subset is looked for in the mosaic script.
    std::vector<std::string> args = {"--mosaic"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CliResult r = run(args, c.withReader);
    EXPECT_EQ(r.code, c.code) << r.err;
    if (c.errStart.empty()) {
        EXPECT_EQ(r.err, "");
        const std::string script = Slurp(root / "!process-modis-mosaics.sh");
        EXPECT_NE(script.find("-s '" + c.subset + "'"), std::string::npos) << script;
    } else {
        // Cuts the first line to the expected length, so a message may go on, as the list of known
        // products does. An output that is too short compares unequal.
        EXPECT_EQ(firstLine(r.err).substr(0, c.errStart.size()), c.errStart) << r.err;
    }
}

// Mosaic lines take one band at a time, so the subset holds only the first band selected. No
// pattern means all four layers and gives "1 0 0 0"; "0 0 1 1" gives "0 0 1 0". Without a reader
// the count is that of the pattern given, so "0 1 1" makes three digits, "0 1 0", although the
// granule is registered with four layers.
INSTANTIATE_TEST_SUITE_P(
    Products, GranuleProducts,
    ::testing::Values(
        GranuleProductCase{"NamedByTheGranuleTakesEveryLayer",
                           "MYD09Q1.A2009001.h20v02.006.2015140000000.hdf",
                           {"--product", "MYD09Q1"},
                           true,
                           ExitDone,
                           "",
                           "1 0 0 0"},
        GranuleProductCase{"NamedByTheGranuleWithItsOwnPattern",
                           "MYD09Q1.A2009001.h20v02.006.2015140000000.hdf",
                           {"--product", "MYD09Q1", "--bands", "0 0 1 1"},
                           true,
                           ExitDone,
                           "",
                           "0 0 1 0"},
        GranuleProductCase{"NamedByOtherGranules",
                           "MOD09Q1.A2009001.h20v02.006.2015140000000.hdf",
                           {"--product", "VNP13A1"},
                           true,
                           ExitUsage,
                           "quarvel-batch: unknown product \"VNP13A1\": the product table lacks "
                           "it and the granules name \"MOD09Q1\" (known: MOD09Q1,",
                           ""},
        GranuleProductCase{"WithoutAReaderNeedsAPattern",
                           "MYD09Q1.A2009001.h20v02.006.2015140000000.hdf",
                           {"--product", "MYD09Q1"},
                           false,
                           ExitUsage,
                           "quarvel-batch: --product MYD09Q1 is not in the product table, so its "
                           "band count is read from the first granule",
                           ""},
        GranuleProductCase{"WithoutAReaderTheGivenPatternsCount",
                           "MYD09Q1.A2009001.h20v02.006.2015140000000.hdf",
                           {"--product", "MYD09Q1", "--bands", "0 1 1"},
                           false,
                           ExitDone,
                           "",
                           "0 1 0"}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quarvel
