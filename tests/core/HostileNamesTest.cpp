/*
 * Runs CreateBatch on folder and granule names that are hard on MRT, the shells or the file
 * system, and checks that it either refuses them with an exact message or writes them in a form
 * the tools can read. Most tests build a Tree, add files to its memory file system, run it and
 * read back the parameter files, lists or scripts. Settings such as the engine and the mosaic mode
 * must be set before the run, as the names depend on them. A refusal is a BatchError, and several
 * tests also check that no list was left behind. One test works on the real disk instead.
 */
#include "MemoryFileSystem.h"
#include "TableGranuleReader.h"
#include "TextDiff.h"
#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/disk/DiskFileSystem.h"
#include "core/plan/CreateBatch.h"
#include "core/plan/Plan.h"
#include "core/target/OutputNames.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <random>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

// One folder of granules under a Windows or a POSIX source folder.
struct Tree {
    // The script type picks the style of the paths as well, so one argument moves the whole tree
    // between Windows and POSIX. The pattern takes layers 1 and 3 of 3. Tests add their files
    // under the source folder made here, and may change the settings until the run.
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
    // Gives the text of a file that the run wrote, with the separator that fits the script type.
    // The name must be in the letter case the tool writes, such as "A1.prm" for the granule
    // "a1.hdf".
    std::string file(const std::string& folderName, const std::string& name) const {
        return fs.file(folder(folderName) + sep() + name);
    }
    // Works out the name from the current settings, so the mosaic mode must not change between the
    // run and this call.
    std::string script() const {
        const std::string name = in.mosaic ? "!process-modis-mosaics" : "!process-modis";
        return fs.file(in.sourceFolder + name +
                       (in.scriptType == ScriptType::WindowsBatch ? ".bat" : ".sh"));
    }
    // Passes no reader, so the layers stay unknown: lengths are measured with the longest known
    // layer, and expected outputs hold "*" in place of a layer.
    RunSummary run() { return CreateBatch(in, fs); }
    // With the granules' layers read (every granule named holds MOD09Q1's three).
    Plan runReading(const std::vector<std::string>& granules) {
        // Only fills the reader's table, keyed by bare name. The files themselves must already
        // have been added to the file system by the test.
        for (const std::string& granule : granules) {
            reader.granules[granule] = test::Mod09q1C5();
        }
        Plan plan;
        CreateBatch(in, fs, plan, &reader);
        return plan;
    }

    RunSettings in = InitialRunSettings();
    MemoryFileSystem fs;
    test::TableGranuleReader reader;
};

// The problem of the BatchError that `run` throws; empty when it throws none.
std::string Refusal(const std::function<void()>& run) {
    // Catches BatchError alone; an exception of another type passes through and fails the test,
    // rather than being taken for a refusal.
    try {
        run();
    } catch (const BatchError& e) {
        return e.problem();
    }
    return {};
}

bool Holds(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// The clashes are the part of the message between its brackets, groups and separators included, so
// the cases also fix the order in which names are told.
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
    // The same granules may clash on one file system and not on the other, so a case without a
    // clash has to run through without an exception.
    if (std::string(c.clashes).empty()) {
        EXPECT_NO_THROW(tree.run());
        return;
    }
    try {
        tree.run();
        // FAIL returns from the test at once; it throws nothing, so the handler below cannot
        // mistake it for a refusal.
        FAIL() << "accepted clashing granules";
    } catch (const BatchError& e) {
        EXPECT_EQ(e.subject(), tree.folder("w1"));
        EXPECT_EQ(e.problem(),
                  "Granules of the folder would share their parameter files and outputs (" +
                      std::string(c.clashes) + "); rename all but one of each");
    }
    // The refusal has to come before anything is written for the folder, or a half-made set of
    // files would stay behind.
    EXPECT_FALSE(tree.fs.hasFile(tree.folder("w1") + tree.sep() + "files.prm"));
}

// Base names get their ASCII letters upper-cased and an inner ".hdf" dropped, for either script
// type, so "a.hdf.hdf" and "A.hdf" both give "A.prm" even where the disk tells letter cases apart.
// Upper-casing leaves é alone: "été" becomes "éTé" while "ÉTÉ" stays, which is one name on NTFS
// and two on POSIX. The message shows the form of the first granule in the group, and "b.hdf",
// which clashes with nothing, is not mentioned.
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
                  "\"\xD0\xB6.hdf\", \"\xD0\x96.hdf\" all become \"\xD0\xB6.prm\""},
        // ơ and Ơ: letters beyond the scripts a hand-made table held.
        ClashCase{"NtfsFoldsEveryLetterOfThePlane",
                  ScriptType::WindowsBatch,
                  {"\xC6\xA1.hdf.hdf", "\xC6\xA0.hdf"},
                  "\"\xC6\xA1.hdf.hdf\", \"\xC6\xA0.hdf\" all become \"\xC6\xA1.prm\""}),
    test::CaseName());

// Adds the engine to what a ClashCase holds, since the engine decides which characters are
// replaced in an output's name.
struct WrittenClashCase {
    const char* name;
    ScriptType type;
    const Engine* engine;
    std::vector<std::string> granules;
    const char* clashes; // empty: no clash
    friend void PrintTo(const WrittenClashCase& c, std::ostream* os) { *os << c.name; }
};

class WrittenOutputClashTest : public ::testing::TestWithParam<WrittenClashCase> {};

// Names that differ until MRT writes them (brackets, commas and blanks become "_", blanks at
// the start go) would make one output of two granules' jobs.
TEST_P(WrittenOutputClashTest, RefusesGranulesWhoseOutputsMrtWritesUnderOneName) {
    const WrittenClashCase& c = GetParam();
    Tree tree(c.type);
    tree.in.engine = c.engine;
    for (const std::string& granule : c.granules) {
        tree.fs.addFile(tree.folder("w1"), granule);
    }
    // The layers are read here, so the run knows the outputs by their full names; the message
    // still says "<layer>" because the clash is the same for each layer.
    const std::string refusal = Refusal([&] { tree.runReading(c.granules); });
    if (std::string(c.clashes).empty()) {
        EXPECT_EQ(refusal, "");
        return;
    }
    EXPECT_EQ(refusal, "Granules of the folder would share their outputs (" +
                           std::string(c.clashes) +
                           "), as MRT writes their names; rename all but one of each");
    // As for clashing parameter files, the list must not exist after a refusal.
    EXPECT_FALSE(tree.fs.hasFile(tree.folder("w1") + tree.sep() + "files.prm"));
}

// Parameter files keep brackets and blanks, so "A(1).prm" and "A_1_.prm" differ and the two
// granules meet only in their outputs: "A(1)" is written "A_1_", and "_res" makes both "A_1__res".
// In the same way "  A.prm" differs from "A.prm", but the outputs do not. The gdal engine replaces
// blanks and keeps brackets, hence a clash for "a b" and none for "a(1)". In the last case the
// written names are "A_B", "A_C" and "A_B_", all different.
INSTANTIATE_TEST_SUITE_P(
    Cases, WrittenOutputClashTest,
    ::testing::Values(
        WrittenClashCase{"BracketsBecomeUnderscores",
                         ScriptType::PosixShell,
                         FindEngine("mrt"),
                         {"a(1).hdf", "a_1_.hdf"},
                         R"("a(1).hdf", "a_1_.hdf" all become "A_1__res.<layer>.tif")"},
        WrittenClashCase{"BlanksBecomeUnderscores",
                         ScriptType::PosixShell,
                         FindEngine("mrt"),
                         {"a b.hdf", "a_b.hdf", "c.hdf"},
                         R"("a b.hdf", "a_b.hdf" all become "A_B_res.<layer>.tif")"},
        WrittenClashCase{"LeadingBlanksGo",
                         ScriptType::PosixShell,
                         FindEngine("mrt"),
                         {"  a.hdf", "a.hdf"},
                         R"("  a.hdf", "a.hdf" all become "A_res.<layer>.tif")"},
        WrittenClashCase{"CommaAndLetterCaseOnNtfs",
                         ScriptType::WindowsBatch,
                         FindEngine("mrt"),
                         {"a,b.hdf", "A_B.hdf"},
                         R"("a,b.hdf", "A_B.hdf" all become "A_B_res.<layer>.tif")"},
        WrittenClashCase{"BracketsAndNtfsLetters",
                         ScriptType::WindowsBatch,
                         FindEngine("mrt"),
                         {"\xC6\xA0_1_.hdf", "\xC6\xA1(1).hdf"},
                         "\"\xC6\xA0_1_.hdf\", \"\xC6\xA1(1).hdf\" all become "
                         "\"\xC6\xA0_1__res.<layer>.tif\""},
        WrittenClashCase{"GdalWritesBlanksAsMrtDoes",
                         ScriptType::PosixShell,
                         FindEngine("gdal"),
                         {"a b.hdf", "a_b.hdf"},
                         R"("a b.hdf", "a_b.hdf" all become "A_B_res.<layer>.tif")"},
        WrittenClashCase{"GdalKeepsBrackets",
                         ScriptType::PosixShell,
                         FindEngine("gdal"),
                         {"a(1).hdf", "a_1_.hdf"},
                         ""},
        WrittenClashCase{"DifferentOnceWritten",
                         ScriptType::PosixShell,
                         FindEngine("mrt"),
                         {"a b.hdf", "a_c.hdf", "a(b).hdf"},
                         ""}),
    test::CaseName());

// A mosaic's outputs are named after its folder: its granules' names cannot clash there.
TEST(WrittenOutputClash, NoneInMosaicMode) {
    for (const Engine* engine : {FindEngine("mrt"), FindEngine("gdal")}) {
        Tree tree(ScriptType::PosixShell);
        tree.in.engine = engine;
        tree.in.mosaic = true;
        tree.fs.addFile(tree.folder("w1"), "a b.hdf");
        tree.fs.addFile(tree.folder("w1"), "a_b.hdf");
        // The same pair is refused for both engines in the cases above, where each granule has
        // outputs of its own; here only the mode differs.
        EXPECT_EQ(Refusal([&] { tree.runReading({"a b.hdf", "a_b.hdf"}); }), "");
    }
}

TEST(ListName, AGranuleWhoseParameterFileIsTheListOnNtfsIsRefused) {
    // The base name is upper-cased to "FILES", and NTFS takes "FILES.prm" and "files.prm" for one
    // file, so the parameter file and the list would overwrite each other. The third name keeps
    // its ſ when upper-cased and meets the list only through the folding of NTFS.
    for (const char* granule : {"files.hdf", "FILES.HDF", "file\xC5\xBF.hdf"}) { // ſ folds to S
        Tree tree(ScriptType::WindowsBatch);
        tree.fs.addFile(tree.folder("w1"), granule);
        EXPECT_EQ(Refusal([&] { tree.run(); }),
                  "The granule \"" + std::string(granule) + "\" would have the parameter file \"" +
                      GranuleBaseName(granule) +
                      ".prm\", which is the folder's list \"files.prm\" on this file system; "
                      "rename it")
            << granule;
    }
    // On POSIX the two names are two files, so the same granule is accepted, and both files must
    // be there with their own contents.
    Tree posix(ScriptType::PosixShell);
    posix.fs.addFile(posix.folder("w1"), "files.hdf");
    posix.run();
    EXPECT_EQ(posix.file("w1", "files.prm"), "/data/modis/w1/files.hdf\n");
    EXPECT_TRUE(Holds(posix.file("w1", "FILES.prm"), "INPUT_FILENAME = /data/modis/w1/files.hdf"));
}

// A mosaic left by an earlier run lies in the folder of its granules. If it were not recognised it
// would be listed as a granule and go into the next mosaic. Several capitals lie far from their
// small letters, such as U+0259 and U+018F, so no fixed distance between the two would do.
TEST(OwnMosaics, AMosaicNamedInAnyLetterCaseNtfsFoldsIsNoGranule) {
    // ơ, ə, ɛ, ɔ, ƒ, ǉ, ǌ, ǳ, ʒ beside their capitals.
    for (const auto& [small, capital] :
         std::vector<std::pair<std::string, std::string>>{{"\xC6\xA1", "\xC6\xA0"},
                                                          {"\xC9\x99", "\xC6\x8F"},
                                                          {"\xC9\x9B", "\xC6\x90"},
                                                          {"\xC9\x94", "\xC6\x86"},
                                                          {"\xC6\x92", "\xC6\x91"},
                                                          {"\xC7\x89", "\xC7\x87"},
                                                          {"\xC7\x8C", "\xC7\x8A"},
                                                          {"\xC7\xB3", "\xC7\xB1"},
                                                          {"\xCA\x92", "\xC6\xB7"}}) {
        Tree tree(ScriptType::WindowsBatch);
        tree.in.mosaic = true;
        // The folder has the small letter and the mosaic the capital, so a comparison byte by byte
        // would not see that they belong together.
        tree.fs.addFile(tree.folder(small + "1"), capital + "1_mos_b1.hdf");
        tree.fs.addFile(tree.folder(small + "1"), "g.hdf");
        tree.run();
        // The list is compared as a whole: one line for g.hdf shows that the mosaic was left out.
        EXPECT_EQ(tree.file(small + "1", "files.prm"), "D:\\modis\\" + small + "1\\g.hdf\r\n")
            << small;
    }
}

// The limit is 255 bytes for one name. An output takes the base name, "_res." (5 bytes), the layer
// and ".tif" (4 bytes), so a case is set by the length of its base and by the longest layer that
// counts.
struct LengthCase {
    const char* name;
    std::size_t baseBytes; // the granule's name is this many 'g', then ".hdf"
    bool read;             // the granules' layers are read
    const char* pattern;
    const char* layer; // the layer of the refused name; empty: accepted
    friend void PrintTo(const LengthCase& c, std::ostream* os) { *os << c.name; }
};

class OutputNameLengthTest : public ::testing::TestWithParam<LengthCase> {};

// MRT names each output after its layer ("X_res.sur_refl_b01.tif"): a name that leaves no room
// for the longest layer would fail in MRT after hours of other jobs.
TEST_P(OutputNameLengthTest, MeasuresOutputsWithTheLongestLayerTheyGet) {
    const LengthCase& c = GetParam();
    Tree tree(ScriptType::PosixShell);
    // Decides which layers get an output and so which of them are measured: "1 0 0" takes only the
    // first, "1 0 1" the third as well.
    tree.in.bandPattern = c.pattern;
    const std::string granule = std::string(c.baseBytes, 'g') + ".hdf";
    tree.fs.addFile(tree.folder("w1"), granule);
    // The two calls return different types, and the casts to void are what lets them stand in one
    // conditional expression.
    const std::string refusal =
        Refusal([&] { c.read ? (void)tree.runReading({granule}) : (void)tree.run(); });
    if (std::string(c.layer).empty()) {
        EXPECT_EQ(refusal, "");
        return;
    }
    // The base is upper-cased, which keeps its length, so the size told in the message is the size
    // of this string in bytes.
    const std::string name = std::string(c.baseBytes, 'G') + "_res." + c.layer + ".tif";
    EXPECT_EQ(refusal, "The name \"" + name + "\" is longer than the file system allows (" +
                           std::to_string(name.size()) + ", at most 255)");
}

// With a layer of 38 bytes, the longest known, 208 + 5 + 38 + 4 = 255 just fits, while a base of
// 240 gives 287. Once the layers are read the real name counts: "sur_refl_b01" has 12 bytes, so
// 234 + 5 + 12 + 4 = 255 passes and 235 gives 256. Selecting the third layer too brings in
// "sur_refl_qc_250m" with 16 bytes, and the same base of 234 comes to 259.
INSTANTIATE_TEST_SUITE_P(
    Cases, OutputNameLengthTest,
    ::testing::Values(LengthCase{"UnreadLayersMeasureTheLongestKnown", 240, false, "1 0 1",
                                 "250m_16_days_composite_day_of_the_year"},
                      LengthCase{"UnreadLayersRoomEnough", 208, false, "1 0 1", ""},
                      LengthCase{"ReadLayerFillsTheName", 234, true, "1 0 0", ""},
                      LengthCase{"ReadLayerOneByteTooMany", 235, true, "1 0 0", "sur_refl_b01"},
                      LengthCase{"LongestSelectedLayerCounts", 234, true, "1 0 1",
                                 "sur_refl_qc_250m"}),
    test::CaseName());

// The lines say what the tool hands to MRT, the expected output what it looks for afterwards. The
// two differ on purpose wherever MRT changes a name.
struct BlankCase {
    const char* name;
    ScriptType type;
    bool mosaic;
    const char* folder;
    const char* granule;
    const char* file; // the file that must hold `line`
    std::vector<std::string> lines;
    const char* expectedOutput; // the first job's pattern
    friend void PrintTo(const BlankCase& c, std::ostream* os) { *os << c.name; }
};

class LeadingBlankTest : public ::testing::TestWithParam<BlankCase> {};

// MRT strips the blanks at the start of an output's name and of a quoted input's: the run
// looks for the outputs under the names MRT writes, and names an input that begins with a
// blank through its folder where it is named bare.
TEST_P(LeadingBlankTest, NamesReachMrtAndComeBackAsItWritesThem) {
    const BlankCase& c = GetParam();
    Tree tree(c.type);
    tree.in.mosaic = c.mosaic;
    tree.fs.addFile(tree.folder(c.folder), c.granule);
    Plan plan;
    // Called directly because Tree::run does not hand out the plan, which is needed for the job's
    // expected outputs.
    CreateBatch(tree.in, tree.fs, plan);
    // Put after each line that is looked for, so that a longer line which merely begins with the
    // same text does not pass.
    const std::string end = c.type == ScriptType::WindowsBatch ? "\r\n" : "\n";
    const std::string text = tree.file(c.folder, c.file);
    for (const std::string& line : c.lines) {
        EXPECT_TRUE(Holds(text, line + end)) << "no line " << line << " in\n" << text;
    }
    // Compares the whole list: with the layers unread, one pattern with "*" stands for the outputs
    // of the job.
    EXPECT_EQ(plan.job(0).expectedOutputs, std::vector<std::string>{c.expectedOutput});
}

// The granule " a.hdf" keeps its blank in " A.prm" and in the quoted OUTPUT_FILENAME, but its
// output is looked for as "A_res.*.tif". In the folders "c,d" and "$(X)" the input is named
// without its folder, so "./" or ".\" goes in front and the blank is no longer the first
// character. A leading tab counts as a blank too: "\tA B" comes back as "A_B". For "$(X)" the
// mosaic is named "_(X)_mos_b1", and the brackets become "_" as well, which gives
// "__X__mos_b1_res".
INSTANTIATE_TEST_SUITE_P(Cases, LeadingBlankTest,
                         ::testing::Values(BlankCase{"GranuleOutputPosix",
                                                     ScriptType::PosixShell,
                                                     false,
                                                     "w1",
                                                     " a.hdf",
                                                     " A.prm",
                                                     {"INPUT_FILENAME = \"/data/modis/w1/ a.hdf\"",
                                                      "OUTPUT_FILENAME = \" A_res.tif\""},
                                                     "A_res.*.tif"},
                                           BlankCase{"BareInputPosix",
                                                     ScriptType::PosixShell,
                                                     false,
                                                     "c,d",
                                                     " a.hdf",
                                                     " A.prm",
                                                     {"INPUT_FILENAME = \"./ a.hdf\""},
                                                     "A_res.*.tif"},
                                           BlankCase{"BareInputWindows",
                                                     ScriptType::WindowsBatch,
                                                     false,
                                                     "c,d",
                                                     "\ta b.hdf",
                                                     "\tA B.prm",
                                                     {"INPUT_FILENAME = \".\\\tA B.hdf\"",
                                                      "OUTPUT_FILENAME = \"\tA B_res.tif\""},
                                                     "A_B_res.*.tif"},
                                           BlankCase{"MosaicOfAFolderWithLeadingBlanks",
                                                     ScriptType::PosixShell,
                                                     true,
                                                     "  w1",
                                                     "a.hdf",
                                                     "mosaic_b1.prm",
                                                     {"OUTPUT_FILENAME = \"  w1_mos_b1_res.tif\""},
                                                     "w1_mos_b1_res.*.tif"},
                                           BlankCase{"BareListLinePosix",
                                                     ScriptType::PosixShell,
                                                     true,
                                                     "$(X)",
                                                     " a.hdf",
                                                     "files.prm",
                                                     {"\"./ a.hdf\""},
                                                     "__X__mos_b1_res.*.tif"}),
                         test::CaseName());

TEST(GdalNames, OutputsOfNamesStartingWithADashAreLookedForUnderTheirNames) {
    // Both modes are needed because they end in different steps: a mosaic is warped in its second
    // step, a single granule is done in one.
    for (const bool mosaic : {false, true}) {
        Tree tree(ScriptType::PosixShell);
        tree.in.engine = FindEngine("gdal");
        tree.in.mosaic = mosaic;
        tree.fs.addFile(tree.folder("-w1"), "-rf.hdf");
        const Plan plan = tree.runReading({"-rf.hdf"});
        const Job job = plan.job(0);
        const std::string output =
            mosaic ? "-w1_mos_b1_res.sur_refl_b01.tif" : "-RF_res.sur_refl_b01.tif";
        // The expected name has no "./": that prefix belongs to the command line only, not to the
        // file on the disk.
        EXPECT_EQ(job.expectedOutputs.at(0), output);
        // gdalwarp is given it so that it cannot read as an option; quarvel-warp the granule
        // as well, and the output after its layer's name and "=".
        const std::vector<std::string>& arguments = ArgumentsOf(job.steps.at(mosaic ? 1 : 0));
        // In mosaic mode the output is the last argument, alone and without a layer's name, and
        // the granule's own name is not checked here.
        if (mosaic) {
            EXPECT_EQ(arguments.back(), "./" + output);
            continue;
        }
        ASSERT_EQ(job.steps.size(), 1u);
        // The command ends with the granule followed by one argument for each output. With two
        // outputs and n arguments, the granule is at n - 3 and the first output at n - 2.
        EXPECT_EQ(arguments.at(arguments.size() - job.expectedOutputs.size() - 1), "./-rf.hdf");
        const std::string& first = arguments.at(arguments.size() - job.expectedOutputs.size());
        // Cuts off the layer's name before "=". If there were no "=", substr would throw and the
        // test would fail.
        EXPECT_EQ(first.substr(first.find('=')), "=./" + output);
    }
}

TEST(RecordsFolder, ALinkInItsPlaceIsRefusedNamingIt) {
    Tree tree(ScriptType::PosixShell);
    tree.fs.addFile(tree.folder("w1"), "a.hdf");
    // Makes the name of the records folder lead somewhere else, as a link on the disk would.
    // Following it would put records and logs outside the source folder.
    tree.fs.addFolderAlias(tree.folder(".quarvel"), "/elsewhere/records");
    try {
        tree.run();
        FAIL() << "accepted";
    } catch (const BatchError& e) {
        EXPECT_EQ(e.problem(), "The folder of the runs' records and logs is a link; remove the "
                               "link (a run makes the folder itself)");
        // The subject is the place of the link in the source folder, not its target, because the
        // link is what the user has to remove.
        EXPECT_EQ(e.subject(), "/data/modis/.quarvel");
    }
    EXPECT_FALSE(tree.fs.hasFile(tree.folder("w1") + "/files.prm"));
}

#ifndef _WIN32
// Off Windows a backslash is a letter of a name, but the tool's paths and MRT take it for a
// separator: a subfolder so named is refused, saying why, instead of "Cannot read the folder".
TEST(Backslashes, ASubfolderNameHoldingOneIsRefusedSayingWhy) {
    namespace fs = std::filesystem;
    // Gives each run of the test a folder of its own, so that tests running side by side or
    // leftovers of an earlier run do not get in the way.
    std::random_device seed;
    const fs::path root = fs::temp_directory_path() / ("quarvel-names-" + std::to_string(seed()));
    fs::create_directories(root / "a\\b");
    // The stream is a temporary and closes at the end of the statement, so the granule is on the
    // disk before the batch is made.
    std::ofstream(root / "a\\b" / "g.hdf", std::ios::binary).put('x');
    RunSettings in = InitialRunSettings();
    in.scriptType = ScriptType::PosixShell;
    in.sourceFolder = root.string() + "/";
    in.bandPattern = "1";
    in.productBandCount = 1;
    DiskFileSystem disk;
    try {
        CreateBatch(in, disk);
        // ADD_FAILURE notes the failure and goes on, where FAIL would return and leave the
        // temporary folder behind.
        ADD_FAILURE() << "accepted";
    } catch (const BatchError& e) {
        EXPECT_EQ(e.problem(), "The subfolder name holds a backslash, which the tool's paths and "
                               "MRT take for a folder separator; rename it");
        EXPECT_EQ(e.subject(), in.sourceFolder + "a\\b");
    }
    // The batch file must be missing too: the refusal ends the whole run, not just the work on the
    // one subfolder.
    EXPECT_FALSE(fs::exists(root / "!process-modis.sh"));
    fs::remove_all(root);
}
#endif

// Dropping an inner ".hdf" shortens the names of parameter files and outputs, but the input has to
// name the file that exists. "c.hdf.hdf" gives "C.prm", while "C.hdf" as an input would name a
// file that is not there.
TEST(InnerHdf, InputNamesTheGranuleAsListed) {
    Tree tree(ScriptType::WindowsBatch);
    tree.fs.addFile(tree.folder("w1"), "b.HDF (2).hdf");
    tree.fs.addFile(tree.folder("w1"), "c.hdf.hdf");
    tree.fs.addFile(tree.folder("w1"), "d.hdf");
    tree.run();
    EXPECT_TRUE(Holds(tree.file("w1", "B (2).prm"),
                      "INPUT_FILENAME = \"D:\\modis\\w1\\b.HDF (2).hdf\"\r\n"));
    // The base is "B (2)": the tool writes the brackets as "_", giving "B _2_" before "_res", but
    // keeps the blank and therefore the quotes.
    EXPECT_TRUE(Holds(tree.file("w1", "B (2).prm"), "OUTPUT_FILENAME = \"B _2__res.tif\"\r\n"));
    EXPECT_TRUE(Holds(tree.file("w1", "C.prm"), "INPUT_FILENAME = D:\\modis\\w1\\c.hdf.hdf\r\n"));
    // Other names keep the upper-cased base name.
    EXPECT_TRUE(Holds(tree.file("w1", "D.prm"), "INPUT_FILENAME = D:\\modis\\w1\\D.hdf\r\n"));
}

// The script lines show how the shell gets the folder's name, the parameter lines how MRT gets it;
// a name can need a different form in each.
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
        // The line ending makes sure that the expected text runs to the end of its line, and
        // checks CR LF or LF on the way. Text in front of it is allowed.
        EXPECT_TRUE(Holds(script, line + (c.type == ScriptType::WindowsBatch ? "\r\n" : "\n")))
            << "no line " << line << " in\n"
            << script;
    }
    // In mosaic mode the first job belongs to band 1 and has a parameter file of its own;
    // otherwise the granule a1.hdf gives "A1.prm".
    const std::string prm = tree.file(c.folder, c.mosaic ? "mosaic_b1.prm" : "A1.prm");
    for (const std::string& line : c.prmLines) {
        EXPECT_TRUE(Holds(prm, line + (c.type == ScriptType::WindowsBatch ? "\r\n" : "\n")))
            << "no line " << line << " in\n"
            << prm;
    }
}

// In the folders "c,d" and "#1 New folder (2)" the script changes into the folder and the granule
// is named bare, while "week 02" keeps its full path in quotes. Mosaics replace comma, colon, "$"
// and "=" by "_" in the HDF file already, so "12:00" gives "12_00_mos_b1.hdf". Brackets stay there
// and are replaced only in the final output: "a(b)_mos_b1.hdf" leads to "a_b__mos_b1_res.tif". One
// raw string has the delimiter x because its text holds a bracket followed by a quote, which would
// end a plain one.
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

// The folder's name can stand in a mosaic as it is, "c,d", or as the tool writes it, "c_d". Both
// must be skipped, for any band: the second file is of band 3.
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
    // The counterpart of the case below: a script without such names must not get the extra line.
    EXPECT_FALSE(Holds(plain.script(), "setlocal"));

    Tree bang(ScriptType::WindowsBatch);
    // With delayed expansion on, cmd would replace "!PATH!" by the value of the variable, and the
    // script would look for a folder that does not exist.
    bang.fs.addFile(bang.folder("w!PATH!1"), "a.hdf");
    bang.run();
    // Takes the text before the first "set MRTDATADIR", so the setting has to follow the opening
    // remark directly and precede the other commands. If that text were missing, the whole script
    // would be compared and the test would fail.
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
    // Counts w1 alone; ".git" must be missing from the summary as well as from the files written.
    EXPECT_EQ(summary.folders, 1u);
    EXPECT_FALSE(tree.fs.hasFile("/data/modis/.git/files.prm"));
}
#endif

TEST(NameLengths, ANameTooLongForTheFileSystemStopsTheRun) {
    Tree tree(ScriptType::PosixShell);
    // The granule's own name fits into 255 bytes; only its output is too long: 248 + 5 + 38 + 4 =
    // 295.
    const std::string granule = std::string(248, 'g') + ".hdf"; // 252 bytes
    tree.fs.addFile(tree.folder("w1"), granule);
    try {
        tree.run();
        FAIL() << "accepted";
    } catch (const BatchError& e) {
        // Measured with the longest layer MRT may add, the granule's layers being unread.
        EXPECT_EQ(e.problem(), "The name \"" + std::string(248, 'G') +
                                   "_res.250m_16_days_composite_day_of_the_year.tif\" is longer "
                                   "than the file system allows (295, at most 255)");
        EXPECT_EQ(e.subject(), "/data/modis/w1");
    }
}

TEST(NameLengths, APathTooLongForTheFileSystemStopsTheRun) {
    Tree tree(ScriptType::PosixShell);
    std::string deep = "/data/modis/";
    // Starts at 12 bytes and adds 201 each time, so it ends at 4233 after 21 rounds. Each folder's
    // name has only 200 bytes, which keeps the limit on single names out of the test.
    while (deep.size() < 4090) {
        deep += std::string(200, 'd') + "/";
    }
    // Replaces the folder set by the constructor, so the files of the run would have to go below
    // the long path.
    tree.in.sourceFolder = deep;
    tree.fs.addFile(deep + "w1", "a.hdf");
    try {
        tree.run();
        FAIL() << "accepted";
    } catch (const BatchError& e) {
        // Checks only this part of the message, so the test does not depend on the length or the
        // limit told with it.
        EXPECT_NE(e.problem().find("The path is longer than the file system allows"),
                  std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace quarvel
