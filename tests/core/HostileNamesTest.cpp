#include "MemoryFileSystem.h"
#include "TextDiff.h"
#include "core/BatchError.h"
#include "core/CreateBatch.h"
#include "core/Defaults.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

// One folder of granules under a Windows or a POSIX source folder.
struct Tree {
    explicit Tree(ScriptType type) {
        in.scriptType = type;
        in.sourceFolder = type == ScriptType::WindowsBatch ? R"(D:\modis\)" : "/data/modis/";
        in.mrtFolder = type == ScriptType::WindowsBatch ? R"(C:\MRT\bin\)" : "/opt/mrt/bin/";
        in.bandPattern = "1 0 1";
        in.pixelSize = "250";
        in.productBandCount = 3;
        fs.addFolder(in.sourceFolder);
    }

    std::string sep() const { return in.scriptType == ScriptType::WindowsBatch ? "\\" : "/"; }
    std::string folder(const std::string& name) const { return in.sourceFolder + name; }
    std::string file(const std::string& folderName, const std::string& name) const {
        return fs.file(folder(folderName) + sep() + name);
    }
    std::string script() const {
        const std::string name = in.mosaic ? "!process-modis-mosaics" : "!process-modis";
        return fs.file(in.sourceFolder + name +
                       (in.scriptType == ScriptType::WindowsBatch ? ".bat" : ".sh"));
    }
    RunSummary run() { return CreateBatch(in, fs); }

    RunSettings in = InitialRunSettings();
    MemoryFileSystem fs;
};

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

struct ClashCase {
    const char* name;
    ScriptType type;
    std::vector<std::string> granules;
    const char* clashes; // empty: no clash
    friend void PrintTo(const ClashCase& c, std::ostream* os) { *os << c.name; }
};

class DerivedNameClashTest : public ::testing::TestWithParam<ClashCase> {};

TEST_P(DerivedNameClashTest, RefusesGranulesThatWouldOverwriteEachOther) {
    const ClashCase& c = GetParam();
    Tree tree(c.type);
    for (const std::string& granule : c.granules) {
        tree.fs.addFile(tree.folder("w1"), granule);
    }
    if (std::string(c.clashes).empty()) {
        EXPECT_NO_THROW(tree.run());
        return;
    }
    try {
        tree.run();
        FAIL() << "accepted clashing granules";
    } catch (const BatchError& e) {
        EXPECT_EQ(e.subject(), tree.folder("w1"));
        EXPECT_EQ(e.problem(),
                  "Granules of the folder would share their parameter files and outputs (" +
                      std::string(c.clashes) + "); rename all but one of each");
    }
    EXPECT_FALSE(tree.fs.hasFile(tree.folder("w1") + tree.sep() + "files.prm"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, DerivedNameClashTest,
    ::testing::Values(
        ClashCase{"LetterCasesAndInnerHdf",
                  ScriptType::PosixShell,
                  {"a.hdf", "A.hdf", "a.HDF", "a.hdf.hdf", "b.hdf"},
                  R"("a.hdf", "A.hdf", "a.HDF", "a.hdf.hdf" all become "A.prm")"},
        ClashCase{
            "TwoGroups",
            ScriptType::WindowsBatch,
            {"x.hdf", "y.hdf", "X.HDF", "Y.hdf.HDF"},
            R"("x.hdf", "X.HDF" all become "X.prm"; "y.hdf", "Y.hdf.HDF" all become "Y.prm")"},
        ClashCase{"NtfsFoldsLettersBeyondAscii",
                  ScriptType::WindowsBatch,
                  {"\xC3\xA9t\xC3\xA9.hdf", "\xC3\x89T\xC3\x89.hdf"},
                  "\"\xC3\xA9t\xC3\xA9.hdf\", \"\xC3\x89T\xC3\x89.hdf\" all become "
                  "\"\xC3\xA9T\xC3\xA9.prm\""},
        ClashCase{"PosixTellsThemApart",
                  ScriptType::PosixShell,
                  {"\xC3\xA9t\xC3\xA9.hdf", "\xC3\x89T\xC3\x89.hdf"},
                  ""},
        ClashCase{"GreekAndCyrillicOnNtfs",
                  ScriptType::WindowsBatch,
                  {"\xCE\xB1.hdf", "\xCE\x91.hdf", "\xD0\xB6.hdf", "\xD0\x96.hdf"},
                  "\"\xCE\xB1.hdf\", \"\xCE\x91.hdf\" all become \"\xCE\xB1.prm\"; "
                  "\"\xD0\xB6.hdf\", \"\xD0\x96.hdf\" all become \"\xD0\xB6.prm\""}),
    test::CaseName());

TEST(InnerHdf, InputNamesTheGranuleAsListed) {
    Tree tree(ScriptType::WindowsBatch);
    tree.fs.addFile(tree.folder("w1"), "b.HDF (2).hdf");
    tree.fs.addFile(tree.folder("w1"), "c.hdf.hdf");
    tree.fs.addFile(tree.folder("w1"), "d.hdf");
    tree.run();
    EXPECT_TRUE(Holds(tree.file("w1", "B (2).prm"),
                      "INPUT_FILENAME = \"D:\\modis\\w1\\b.HDF (2).hdf\"\r\n"));
    EXPECT_TRUE(Holds(tree.file("w1", "B (2).prm"), "OUTPUT_FILENAME = \"B _2__res.tif\"\r\n"));
    EXPECT_TRUE(Holds(tree.file("w1", "C.prm"), "INPUT_FILENAME = D:\\modis\\w1\\c.hdf.hdf\r\n"));
    // Other names keep the upper-cased base name.
    EXPECT_TRUE(Holds(tree.file("w1", "D.prm"), "INPUT_FILENAME = D:\\modis\\w1\\D.hdf\r\n"));
}

struct FolderNameCase {
    const char* name;
    ScriptType type;
    const char* folder;
    bool mosaic;
    std::vector<std::string> scriptLines; // lines the script must hold
    std::vector<std::string> prmLines;    // lines the (first) parameter file must hold
    friend void PrintTo(const FolderNameCase& c, std::ostream* os) { *os << c.name; }
};

class FolderNameTest : public ::testing::TestWithParam<FolderNameCase> {};

TEST_P(FolderNameTest, EveryFolderNameReachesMrtReadably) {
    const FolderNameCase& c = GetParam();
    Tree tree(c.type);
    tree.in.mosaic = c.mosaic;
    tree.fs.addFile(tree.folder(c.folder), "a1.hdf");
    tree.run();
    const std::string script = tree.script();
    for (const std::string& line : c.scriptLines) {
        EXPECT_TRUE(Holds(script, line + (c.type == ScriptType::WindowsBatch ? "\r\n" : "\n")))
            << "no line " << line << " in\n"
            << script;
    }
    const std::string prm = tree.file(c.folder, c.mosaic ? "mosaic_b1.prm" : "A1.prm");
    for (const std::string& line : c.prmLines) {
        EXPECT_TRUE(Holds(prm, line + (c.type == ScriptType::WindowsBatch ? "\r\n" : "\n")))
            << "no line " << line << " in\n"
            << prm;
    }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FolderNameTest,
    ::testing::Values(
        FolderNameCase{"CommaPerGranule",
                       ScriptType::PosixShell,
                       "c,d",
                       false,
                       {"cd './c,d' || exit 1"},
                       {"INPUT_FILENAME = a1.hdf", "OUTPUT_FILENAME = A1_res.tif"}},
        FolderNameCase{"CommaMosaic",
                       ScriptType::PosixShell,
                       "c,d",
                       true,
                       {"'/opt/mrt/bin/mrtmosaic' -i 'files.prm' -s '1 0 0' -o 'c_d_mos_b1.hdf'",
                        "rm -f 'c_d_mos_b1.hdf'"},
                       {"INPUT_FILENAME = c_d_mos_b1.hdf", "OUTPUT_FILENAME = c_d_mos_b1_res.tif"}},
        FolderNameCase{"BracketsMosaic",
                       ScriptType::PosixShell,
                       "a(b)",
                       true,
                       {"'/opt/mrt/bin/mrtmosaic' -i 'files.prm' -s '1 0 0' -o 'a(b)_mos_b1.hdf'"},
                       {"INPUT_FILENAME = \"/data/modis/a(b)/a(b)_mos_b1.hdf\"",
                        "OUTPUT_FILENAME = a_b__mos_b1_res.tif"}},
        FolderNameCase{
            "ColonOffWindows",
            ScriptType::PosixShell,
            "12:00",
            true,
            {"'/opt/mrt/bin/mrtmosaic' -i 'files.prm' -s '1 0 0' -o '12_00_mos_b1.hdf'"},
            {"INPUT_FILENAME = 12_00_mos_b1.hdf", "OUTPUT_FILENAME = 12_00_mos_b1_res.tif"}},
        FolderNameCase{
            "ExpansionMosaic",
            ScriptType::PosixShell,
            "$(HOME)",
            true,
            {"'/opt/mrt/bin/mrtmosaic' -i 'files.prm' -s '1 0 0' -o '_(HOME)_mos_b1.hdf'"},
            {"INPUT_FILENAME = \"_(HOME)_mos_b1.hdf\"",
             "OUTPUT_FILENAME = __HOME__mos_b1_res.tif"}},
        FolderNameCase{"EqualsSignOnWindows",
                       ScriptType::WindowsBatch,
                       "x=y",
                       true,
                       {R"(C:\MRT\bin\mrtmosaic -i files.prm -s "1 0 0" -o x_y_mos_b1.hdf)",
                        "del x_y_mos_b1.hdf"},
                       {"INPUT_FILENAME = x_y_mos_b1.hdf", "OUTPUT_FILENAME = x_y_mos_b1_res.tif"}},
        FolderNameCase{"HashAndBlankOnWindows",
                       ScriptType::WindowsBatch,
                       "#1 New folder (2)",
                       false,
                       {R"x(cd "#1 New folder (2)")x"},
                       {"INPUT_FILENAME = A1.hdf", "OUTPUT_FILENAME = A1_res.tif"}},
        FolderNameCase{
            "BlankStaysQuotedFullPath",
            ScriptType::WindowsBatch,
            "week 02",
            false,
            {},
            {R"(INPUT_FILENAME = "D:\modis\week 02\A1.hdf")", "OUTPUT_FILENAME = A1_res.tif"}}),
    test::CaseName());

TEST(OwnMosaics, BothFormsOfAFolderNameAreSkipped) {
    Tree tree(ScriptType::PosixShell);
    tree.in.mosaic = true;
    tree.fs.addFile(tree.folder("c,d"), "c,d_mos_b1.hdf");
    tree.fs.addFile(tree.folder("c,d"), "c_d_mos_b3.hdf");
    tree.fs.addFile(tree.folder("c,d"), "g.hdf");
    tree.run();
    EXPECT_EQ(tree.file("c,d", "files.prm"), "/data/modis/c,d/g.hdf\n");
}

TEST(Bangs, DisableDelayedExpansionOnlyWhenANameHoldsOne) {
    Tree plain(ScriptType::WindowsBatch);
    plain.fs.addFile(plain.folder("w1"), "a.hdf");
    plain.run();
    EXPECT_FALSE(Holds(plain.script(), "setlocal"));

    Tree bang(ScriptType::WindowsBatch);
    bang.fs.addFile(bang.folder("w!PATH!1"), "a.hdf");
    bang.run();
    EXPECT_EQ(bang.script().substr(0, bang.script().find("set MRTDATADIR")),
              "REM Brand new BAT file generated by Quarvel (quarvel@example.org)\r\n"
              "setlocal DisableDelayedExpansion\r\n");
}

#ifndef _WIN32
// Off Windows a folder whose name begins with a dot holds a program's files, not granules.
TEST(HiddenFolders, AreNoFoldersOfGranules) {
    Tree tree(ScriptType::PosixShell);
    tree.fs.addFile(tree.folder(".git"), "x.hdf");
    tree.fs.addFile(tree.folder("w1"), "a.hdf");
    const RunSummary summary = tree.run();
    EXPECT_EQ(summary.folders, 1u);
    EXPECT_FALSE(tree.fs.hasFile("/data/modis/.git/files.prm"));
}
#endif

TEST(NameLengths, ANameTooLongForTheFileSystemStopsTheRun) {
    Tree tree(ScriptType::PosixShell);
    const std::string granule = std::string(248, 'g') + ".hdf"; // 252 bytes
    tree.fs.addFile(tree.folder("w1"), granule);
    try {
        tree.run();
        FAIL() << "accepted";
    } catch (const BatchError& e) {
        EXPECT_EQ(e.problem(), "The name \"" + std::string(248, 'G') +
                                   "_res.tif\" is longer than the file system allows (256, at most "
                                   "255)");
        EXPECT_EQ(e.subject(), "/data/modis/w1");
    }
}

TEST(NameLengths, APathTooLongForTheFileSystemStopsTheRun) {
    Tree tree(ScriptType::PosixShell);
    std::string deep = "/data/modis/";
    while (deep.size() < 4090) {
        deep += std::string(200, 'd') + "/";
    }
    tree.in.sourceFolder = deep;
    tree.fs.addFile(deep + "w1", "a.hdf");
    try {
        tree.run();
        FAIL() << "accepted";
    } catch (const BatchError& e) {
        EXPECT_NE(e.problem().find("The path is longer than the file system allows"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace quarvel
