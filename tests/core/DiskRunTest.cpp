/*
 * Runs the batch planner, its disk layer and its command line against real folders and checks the
 * files, messages and exit codes that come out. A test plants small granule files in a temporary
 * folder of its own, calls DiskFileSystem, CreateBatch or RunCommandLine, then reads back what was
 * written. Most expectations are on exact bytes, because line ends, quoting and the case of names
 * all matter to the shell that later runs the scripts. The generated scripts are read as text here
 * and are not executed. Tests that need links, pipes, permissions or environment variables are
 * built outside Windows, and a few command line and ordering tests need no folder at all.
 */
#include "TextDiff.h"
#include "app/CommandLine.h"
#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/disk/DiskFileSystem.h"
#include "core/plan/CreateBatch.h"
#include "tests/common/ScriptCounting.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace quarvel {
namespace {

namespace fs = std::filesystem;
using test::CrLf;
using test::SameText;

// Reads in binary mode so that "\r\n" and "\n" stay distinguishable on every platform. A file that
// cannot be opened gives an empty string rather than an error, so a check that must tell a missing
// file from a written one needs its own test for emptiness or existence.
std::string Slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::ostringstream out;
    out << in.rdbuf();
    return out.str();
}

// Creates the parent folders as well, so one call sets up a subfolder and its granule. The content
// is a single byte and not real HDF data: these runs work from file names, and the tests of the
// GDAL engine put a stand-alone reader in place of one that opens granules.
void Touch(const fs::path& path) {
    fs::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary).put('x');
}

// A fresh folder under the system's temporary folder, removed afterwards; its text ends with
// the "\" that the folder picker leaves.
class DiskTest : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so each test gets its own random
    // folder name and leaves the others' files alone. On POSIX the text in source mixes
    // separators, as in "/tmp/quarvel-test-123\", and the code under test has to accept that.
    DiskTest() {
        std::random_device seed;
        root = fs::temp_directory_path() / ("quarvel-test-" + std::to_string(seed()));
        fs::create_directories(root);
        source = root.string() + "\\";
    }
    // The error_code overload reports a failed removal instead of throwing. An exception leaving a
    // destructor would end the whole test program, and a leftover temporary folder is not worth
    // that.
    ~DiskTest() override {
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }

    fs::path root;
    std::string source;
};

// Digits are compared as characters, not as numbers: "a10" comes before "A2" because '1' is less
// than '2'. The place of "_x" after "Zeta" pins folding to upper case, since '_' lies after 'Z'
// but before 'a' in ASCII. "B" and "b" are equal without case, so byte order decides and puts the
// capital first.
TEST(NameOrder, CaseInsensitiveThenByteOrder) {
    std::vector<std::string> names = {"b", "B", "a10", "A2", "_x", "a1", "Zeta", "alpha"};
    std::sort(names.begin(), names.end(), NameOrderLess);
    EXPECT_EQ(names,
              (std::vector<std::string>{"a1", "a10", "A2", "alpha", "B", "b", "Zeta", "_x"}));
}

// Both calls return bare names of one level: "c.hdf" inside w does not show among the subfolders
// of the root, and despite its extension it is not among the files of w. The files are created in
// the order b, A so that the sorting has something to do.
TEST_F(DiskTest, ListsSortedFilesAndFoldersApart) {
    Touch(root / "w" / "b.hdf");
    Touch(root / "w" / "A.hdf");
    fs::create_directories(root / "w" / "c.hdf"); // a folder, not a granule
    fs::create_directories(root / "v");
    DiskFileSystem disk;
    // The folder is passed with a trailing separator here and without one in the next call; both
    // forms have to work.
    EXPECT_EQ(disk.subfolders(source), (std::vector<std::string>{"v", "w"}));
    EXPECT_EQ(disk.files(source + "w"), (std::vector<std::string>{"A.hdf", "b.hdf"}));
}

// On POSIX a backslash is an ordinary character in a file name, so an untranslated path would
// create a file with a backslash in its name beside the folder w. Reading back through root / "w"
// / "x.prm" shows that the separators were converted.
TEST_F(DiskTest, BackslashesReachTheRightFiles) {
    fs::create_directories(root / "w");
    DiskFileSystem disk;
    disk.write(source + "w\\x.prm", "one\r\n", WriteMode::Create);
    disk.write(source + "w\\x.prm", "two\r\n", WriteMode::Append);
    EXPECT_EQ(Slurp(root / "w" / "x.prm"), "one\r\ntwo\r\n");
    // Create on an existing file replaces its whole content; only the third text may remain.
    disk.write(source + "w\\x.prm", "three\r\n", WriteMode::Create);
    EXPECT_EQ(Slurp(root / "w" / "x.prm"), "three\r\n");
}

// The subject of the error must be the path exactly as the caller passed it, backslashes included,
// and not the converted form used to reach the disk. FAIL() returns from the test, so the second
// half runs only if the first call threw.
TEST_F(DiskTest, FailuresNameThePath) {
    DiskFileSystem disk;
    try {
        disk.files(source + "missing");
        FAIL();
    } catch (const BatchError& e) {
        EXPECT_EQ(e.subject(), source + "missing");
    }
    try {
        // Even an empty text has to open its file, and write does not create the missing parent
        // folder, so this fails.
        disk.write(source + "missing\\files.prm", "", WriteMode::Create);
        FAIL();
    } catch (const BatchError& e) {
        EXPECT_EQ(e.subject(), source + "missing\\files.prm");
        EXPECT_NE(std::string(e.what()).find("Cannot open the file for writing"),
                  std::string::npos);
    }
}

#ifndef _WIN32
// The three places of the band pattern match productBandCount; a test that changes one must change
// the other. The callers end source with "/", the separator that a shell script's paths use. The
// MRT folder is only text in these runs, and no test creates it.
RunSettings ShellRunOn(const std::string& source) {
    RunSettings in = InitialRunSettings();
    in.scriptType = ScriptType::PosixShell;
    in.sourceFolder = source;
    in.mrtFolder = "/opt/mrt/bin/";
    in.bandPattern = "1 1 1";
    in.productBandCount = 3;
    return in;
}

// A failed run leaves the script of the run before it, and no temporary of its own.
TEST_F(DiskTest, FailedRunKeepsTheEarlierScriptOnDisk) {
    // Two subfolders are needed: week01 sorts first and is written before week02 fails, which is
    // what makes the error carry a note about the folder before it.
    Touch(root / "week01" / "a1.hdf");
    Touch(root / "week02" / "b1.hdf");
    const std::string folder = root.string() + "/";
    DiskFileSystem disk;
    CreateBatch(ShellRunOn(folder), disk);
    const std::string earlier = Slurp(root / "!process-modis.sh");
    ASSERT_FALSE(earlier.empty());

    // The new granule makes the second run differ from the first, and its parameter file is named
    // in upper case: b2.hdf gives B2.prm. A folder standing at that name makes opening the file
    // fail, even for a user who may write everywhere.
    Touch(root / "week02" / "b2.hdf");
    fs::create_directories(root / "week02" / "B2.prm"); // a folder where a file must go
    try {
        CreateBatch(ShellRunOn(folder), disk);
        FAIL() << "expected the run to fail";
    } catch (const BatchError& e) {
        EXPECT_EQ(e.subject(), folder + "week02/B2.prm");
        EXPECT_NE(e.note().find("the folder before it were written"), std::string::npos)
            << e.what();
    }
    // The script must be byte for byte the one from the first run. The next two checks show that
    // the failing run also cleared its partial script and released its lock while the exception
    // was on its way out.
    EXPECT_EQ(Slurp(root / "!process-modis.sh"), earlier);
    EXPECT_FALSE(fs::exists(root / "!process-modis.sh.partial"));
    EXPECT_FALSE(fs::exists(root / ".quarvel.lock"));
}

// Two runs on one source folder would interleave their files; the second stops at once.
TEST_F(DiskTest, ASecondRunOnTheSameFolderIsRefused) {
    Touch(root / "week01" / "a1.hdf");
    const std::string folder = root.string() + "/";
    DiskFileSystem disk;
    {
        // The lock is held by this same process, so the refusal does not depend on a second
        // process being there. It lasts until the unique_ptr goes out of scope at the end of this
        // block, which the successful run below relies on.
        const std::unique_ptr<FolderLock> held = disk.lockFolder(folder);
        try {
            CreateBatch(ShellRunOn(folder), disk);
            FAIL() << "expected the run to be refused";
        } catch (const BatchError& e) {
            EXPECT_EQ(e.subject(), folder);
            // rfind with position 0 tests for a prefix; the process number that follows varies
            // from run to run and is left out of the comparison.
            EXPECT_EQ(e.problem().rfind("Another run is working on this folder (pid ", 0), 0u)
                << e.what();
        }
        // Neither the script nor a list file may exist, which shows that the lock is taken before
        // anything is written.
        EXPECT_FALSE(fs::exists(root / "!process-modis.sh"));
        EXPECT_FALSE(fs::exists(root / "week01" / "files.prm"));
    }
    EXPECT_NO_THROW(CreateBatch(ShellRunOn(folder), disk));
    EXPECT_FALSE(fs::exists(root / ".quarvel.lock"));
}

// A link to a subfolder makes the same granules two jobs whose files overwrite each other.
TEST_F(DiskTest, ASubfolderReachedTwiceIsProcessedOnce) {
    Touch(root / "week05" / "a1.hdf");
    // The link's target is relative and so resolves against the folder that holds the link, giving
    // root/week05. "latest" sorts before "week05", so a rule that kept the first name met would
    // keep the link; the checks below demand the real folder's name.
    fs::create_directory_symlink("week05", root / "latest");
    const std::string folder = root.string() + "/";
    DiskFileSystem disk;
    const RunSummary summary = CreateBatch(ShellRunOn(folder), disk);
    EXPECT_EQ(summary.folders, 1u);
    EXPECT_EQ(summary.warnings.front(), "The subfolder \"" + folder + "latest\" is the folder \"" +
                                            folder +
                                            "week05\" under another name; it is processed "
                                            "once, as \"week05\"");
    const std::string script = Slurp(root / "!process-modis.sh");
    // The link's name must not appear anywhere in the script, neither in a cd line nor in a path.
    EXPECT_EQ(script.find("latest"), std::string::npos) << script;
    EXPECT_NE(script.find("cd './week05' || exit 1\n"), std::string::npos) << script;
}
#endif

// A per-granule run of a three-band product into `source`, MRT in C:\MRT\bin\.
RunSettings ThreeBands(const std::string& source) {
    // The script type stays as InitialRunSettings gives it, and the tests that use this helper
    // find a .bat file on every platform.
    RunSettings in = InitialRunSettings();
    in.sourceFolder = source;
    in.mrtFolder = R"(C:\MRT\bin\)";
    in.bandPattern = "1 1 1";
    in.pixelSize = "250";
    in.productBandCount = 3;
    return in;
}

TEST_F(DiskTest, WholeRunOnARealFolder) {
    // The files are created in reverse order, so the expected script shows that folders and
    // granules are sorted. The fourth file ends in .hdf.xml and must not count as a granule: four
    // files are planted and the summary gives three granules in two folders.
    Touch(root / "week02" / "MOD09Q1.A2009008.h20v02.005.2009017000000.hdf");
    Touch(root / "week01" / "MOD09Q1.A2009001.h20v03.005.2009010000000.hdf");
    Touch(root / "week01" / "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf");
    Touch(root / "week01" / "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf.xml");

    RunSettings in = ThreeBands(source);
    DiskFileSystem disk;
    const RunSummary summary = CreateBatch(in, disk);

    EXPECT_EQ(summary.folders, 2u);
    EXPECT_EQ(summary.granules, 3u);
    const std::string w1 = source + "week01\\";
    EXPECT_TRUE(SameText(
        CrLf({"REM Brand new BAT file generated by Quarvel (quarvel@example.org)",
              R"(set MRTDATADIR=C:\MRT\data\)", test::BatchStartCount, test::BatchLock(source),
              "cd week01",
              R"(C:\MRT\bin\resample -p )" + w1 +
                  "MOD09Q1.A2009001.H20V02.005.2009010000000.prm -g " + source + "resample.log",
              test::BatchCount,
              R"(C:\MRT\bin\resample -p )" + w1 +
                  "MOD09Q1.A2009001.H20V03.005.2009010000000.prm -g " + source + "resample.log",
              test::BatchCount, "del " + w1 + "MOD09Q1.A2009001.H20V02.005.2009010000000.prm",
              "del " + w1 + "MOD09Q1.A2009001.H20V03.005.2009010000000.prm", "cd ../week02",
              R"(C:\MRT\bin\resample -p )" + source +
                  "week02\\MOD09Q1.A2009008.H20V02.005.2009017000000.prm -g " + source +
                  "resample.log",
              test::BatchCount,
              "del " + source + "week02\\MOD09Q1.A2009008.H20V02.005.2009017000000.prm",
              test::BatchReport(3), test::BatchExit}),
        Slurp(root / "!process-modis.bat")));
    // The parameter file's name is in upper case (H20V02), while the list below keeps the
    // granule's own spelling (h20v02). On a file system that tells case apart, changing the list's
    // spelling would point it at files that do not exist.
    EXPECT_TRUE(fs::exists(root / "week01" / "MOD09Q1.A2009001.H20V02.005.2009010000000.prm"));
    EXPECT_TRUE(SameText(CrLf({w1 + "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf",
                               w1 + "MOD09Q1.A2009001.h20v03.005.2009010000000.hdf"}),
                         Slurp(root / "week01" / "files.prm")));
}

#ifndef _WIN32
// A run over its own earlier files writes only those whose bytes change: the rest keep their
// modification, so a run over them costs what a first run costs.
TEST_F(DiskTest, SecondRunRewritesOnlyTheFilesThatChange) {
    Touch(root / "week01" / "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf");
    Touch(root / "week01" / "MOD09Q1.A2009001.h20v03.005.2009010000000.hdf");
    RunSettings in = ThreeBands(source);
    DiskFileSystem disk;
    CreateBatch(in, disk);

    const fs::path list = root / "week01" / "files.prm";
    const fs::path script = root / "!process-modis.bat";
    const fs::path parameters = root / "week01" / "MOD09Q1.A2009001.H20V02.005.2009010000000.prm";
    // A time 400 days back cannot be mistaken for the time of the second run, so an unchanged
    // stamp means that the file was not written again, whatever the clock's resolution.
    const auto longAgo = fs::file_time_type::clock::now() - std::chrono::hours(24 * 400);
    for (const fs::path& path : {list, script, parameters}) {
        fs::last_write_time(path, longAgo);
    }
    const std::string listBefore = Slurp(list);
    const std::string scriptBefore = Slurp(script);
    const std::string parametersBefore = Slurp(parameters);

    in.bandPattern = "1 0 1"; // only the parameter files name the bands
    CreateBatch(in, disk);

    // The list and the script must keep both bytes and time. The parameter file is the
    // counterpart: its content changes to the new pattern, and its time must move with it.
    EXPECT_EQ(Slurp(list), listBefore);
    EXPECT_EQ(fs::last_write_time(list), longAgo);
    EXPECT_EQ(Slurp(script), scriptBefore);
    EXPECT_EQ(fs::last_write_time(script), longAgo);
    EXPECT_NE(Slurp(parameters), parametersBefore);
    EXPECT_NE(Slurp(parameters).find("1 0 1"), std::string::npos);
    EXPECT_NE(fs::last_write_time(parameters), longAgo);
}
#endif

struct CommandLineResult {
    int code;
    std::string out;
    std::string err;
};

// Calls the command line in this process, with string streams in place of the console, so that
// exit code, output and errors can be checked together. No GdalAccess is passed; tests of the GDAL
// engine call RunCommandLine themselves.
CommandLineResult RunCli(const std::vector<std::string>& args) {
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCommandLine(args, out, err, {});
    return {code, out.str(), err.str()};
}

// The pattern "1 0 1" turns on the first and third bands, and files are named by the band's
// number, so the second file of the mosaic is mosaic_b3.prm and not mosaic_b2.prm.
TEST_F(DiskTest, CommandLineRunsAndSummarises) {
    Touch(root / "week01" / "A1.hdf");
    Touch(root / "week01" / "A2.hdf");
    const CommandLineResult r =
        RunCli({"--source", source, "--mrt", R"(C:\MRT\bin\)", "--product", "MOD09Q1", "--mosaic",
                "--bands", "1 0 1", "--projection", "geographic", "--script", "batch"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(r.out, "Done!\n1 folder, 2 granules, 4 files written; script " + source +
                         "!process-modis-mosaics.bat\n");
    // No pixel size is passed. The 0.002 comes from choosing the geographic projection, whose unit
    // is the degree, where 250 would make no sense.
    const std::string prm = Slurp(root / "week01" / "mosaic_b3.prm");
    EXPECT_NE(prm.find("OUTPUT_PIXEL_SIZE = 0.002\r\n"), std::string::npos) << prm;
    EXPECT_NE(prm.find("OUTPUT_PROJECTION_TYPE = GEO\r\n"), std::string::npos) << prm;
    EXPECT_NE(Slurp(root / "!process-modis-mosaics.bat").find("del week01_mos_b3.hdf\r\n"),
              std::string::npos);
}

// Answers every granule with one layer.
class OneLayerReader : public GranuleReader {
public:
    // The path is ignored, so a one-byte file is enough for a granule. The layer refers to its
    // grid by the name "G", which must also stand in the list of grids. One layer means that a
    // band pattern of a single place, "1", fits without a product being named.
    GranuleInfo read(const std::string&) const override {
        return {"MOD09Q1", {"G"}, {{"sur_refl_b01", "G", "int16", 4800, 4800}}};
    }
};

TEST_F(DiskTest, CommandLineGdalEngineReadsLayersAndAddsTheInstallationsWarnings) {
    Touch(root / "week01" / "A1.hdf");
    // GdalAccess holds a plain pointer to the reader and does not own it, so the reader is
    // declared first and outlives the call.
    const OneLayerReader reader;
    GdalAccess gdal;
    gdal.reader = &reader;
    gdal.checks = [] { return std::vector<std::string>{"GDAL has no HDF4 driver"}; };
    std::ostringstream out;
    std::ostringstream err;
    const int code =
        RunCommandLine({"--source", source, "--engine", "gdal", "--gdal", R"(C:\OSGeo4W\bin\)",
                        "--bands", "1", "--script", "batch", "--strict"},
                       out, err, {}, gdal);
    // The run itself succeeds, but the warning returned by the installation check turns the exit
    // code into 3 because of --strict.
    EXPECT_EQ(code, 3) << err.str();
    EXPECT_NE(err.str().find("warning: GDAL has no HDF4 driver\n"), std::string::npos) << err.str();
    // quarvel-warp named as the program that wrote the script found it (on PATH here).
    EXPECT_NE(Slurp(root / "!process-modis.bat").find("\nquarvel-warp -overwrite -of GTiff "),
              std::string::npos);
    // With this engine the work is written as commands in the script, so the MRT list and
    // parameter files must not appear.
    EXPECT_FALSE(fs::exists(root / "week01" / "files.prm"));
    EXPECT_FALSE(fs::exists(root / "week01" / "A1.prm"));
}

// --status plans the jobs as the run does; the GDAL engine's jobs need the layers read.
TEST_F(DiskTest, CommandLineStatusOfTheGdalEngineReadsTheLayersAsTheRunDoes) {
    Touch(root / "week01" / "A1.hdf");
    Touch(root / "week01" / "A2.hdf");
    const OneLayerReader reader;
    GdalAccess gdal;
    gdal.reader = &reader;
    std::ostringstream out;
    std::ostringstream err;
    const int code = RunCommandLine(
        {"--source", source, "--engine", "gdal", "--bands", "1", "--script", "sh", "--status"}, out,
        err, {}, gdal);
    EXPECT_EQ(code, 0) << err.str();
    // Only the first line of the report is compared. Two granules with one band each give two
    // jobs, and neither has been run. The check after it shows that asking for the status writes
    // no script.
    EXPECT_EQ(out.str().substr(0, out.str().find('\n')), "2 jobs: 0 done, 0 failed, 2 not run")
        << out.str();
    EXPECT_FALSE(fs::exists(root / "!process-modis.sh"));
}

// No --engine is given, so the run uses MRT. The callback records its call in a local flag; a user
// of MRT must not be shown warnings about a GDAL installation that the run does not need.
TEST_F(DiskTest, CommandLineMrtEngineNeverRunsTheGdalChecks) {
    Touch(root / "week01" / "A1.hdf");
    GdalAccess gdal;
    bool checked = false;
    gdal.checks = [&checked] {
        checked = true;
        return std::vector<std::string>{};
    };
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(RunCommandLine({"--source", source, "--bands", "1", "--script", "batch"}, out, err,
                             {}, gdal),
              0)
        << err.str();
    EXPECT_FALSE(checked);
}

#ifndef _WIN32
// The scripts change into every subfolder, so relative folders are made absolute first.
TEST_F(DiskTest, CommandLineMakesRelativeFoldersAbsolute) {
    Touch(root / "data" / "week01" / "A1.hdf");
    Touch(root / "data" / "week02" / "B1.hdf");
    // The working folder belongs to the whole process. It is put back right after the call and
    // before the ASSERT, which returns on failure; otherwise later tests would start in a folder
    // that the fixture has removed.
    const fs::path before = fs::current_path();
    fs::current_path(root);
    const CommandLineResult r =
        RunCli({"--source", "data", "--mrt", "mrt/bin/", "--bands", "1", "--script", "sh"});
    fs::current_path(before);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string script = Slurp(root / "data" / "!process-modis.sh");
    const std::string data = (root / "data").string();
    // The relative "mrt/bin/" is joined to the working folder first and the data folder derived
    // from it afterwards, giving root/mrt/data/.
    EXPECT_NE(script.find("export MRTDATADIR='" + root.string() + "/mrt/data/'\n"),
              std::string::npos)
        << script;
    // The job in week02 is checked rather than the first one: by then the script has changed
    // folder twice, and a relative path would no longer lead to the program, the parameters or the
    // log.
    EXPECT_NE(script.find("'" + root.string() + "/mrt/bin/resample' -p '" + data +
                          "/week02/B1.prm' -g '" + data + "/resample.log'\n"),
              std::string::npos)
        << script;
}
#endif

// The counterpart of the mosaic run above, whose script deletes its intermediate files: with
// --keep-intermediate no "del " command may remain. The trailing space keeps longer words that
// contain "del" out of the search.
TEST_F(DiskTest, CommandLineKeepsIntermediateFilesWhenAsked) {
    Touch(root / "week01" / "A1.hdf");
    const CommandLineResult r = RunCli({"--source", source, "--product", "MOD14", "--mosaic",
                                        "--keep-intermediate", "--script", "batch"});
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_EQ(Slurp(root / "!process-modis-mosaics.bat").find("del "), std::string::npos);
}

// The source folder doubles as the MRT folder, since it exists and holds no resample program.
// Together with the empty subfolder this gives two separate warnings.
TEST_F(DiskTest, CommandLineWarnsAndExitsThreeOnlyWhenStrict) {
    Touch(root / "week01" / "A1.hdf");
    fs::create_directories(root / "empty");
    const std::vector<std::string> args = {"--source", source, "--mrt",    source,
                                           "--bands",  "1",    "--script", "batch"};
    CommandLineResult r = RunCli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    EXPECT_NE(r.err.find("warning: The folder holds no granules: \"" + source + "empty\"\n"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find("warning: The MRT folder holds no resample program"), std::string::npos);

    // The same arguments plus --strict change the exit code from 0 to 3; the warnings do not stop
    // the run, and the script is still there for use.
    std::vector<std::string> strict = args;
    strict.push_back("--strict");
    r = RunCli(strict);
    EXPECT_EQ(r.code, 3);
    EXPECT_TRUE(fs::exists(root / "!process-modis.bat"));
}

#ifndef _WIN32
TEST_F(DiskTest, ShellScriptIsExecutableWithLfLines) {
    Touch(root / "week01" / "a1.hdf");
    const CommandLineResult r = RunCli({"--source", root.string() + "/", "--mrt", "/opt/mrt/bin/",
                                        "--bands", "1", "--script", "sh"});
    ASSERT_EQ(r.code, 0) << r.err;
    const fs::path script = root / "!process-modis.sh";
    // The expected mode is 0755: all rights for the owner, reading and executing for the others.
    // The mask drops bits outside the nine permission bits, such as set-group-ID.
    EXPECT_EQ(fs::status(script).permissions() & fs::perms::all,
              fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                  fs::perms::others_read | fs::perms::others_exec);
    const std::string text = Slurp(script);
    EXPECT_EQ(text.rfind("#!/bin/sh\n", 0), 0u);
    EXPECT_EQ(text.find('\r'), std::string::npos);
    // The list of granules follows the script type too: "\n" ends its lines and "/" separates its
    // paths.
    EXPECT_EQ(Slurp(root / "week01" / "files.prm"), root.string() + "/week01/a1.hdf\n");
}
#endif

#ifndef _WIN32
// One way of telling the command line where MRT is. dataLine and resample hold the text as it
// stands in the script, single quotes included.
struct MrtOptionCase {
    const char* name;
    const char* home;    // MRT_HOME, or null
    const char* dataDir; // MRT_DATA_DIR, or null
    std::vector<std::string> options;
    const char* dataLine;
    const char* resample;
    // GoogleTest finds this by argument-dependent lookup and prints the case's name in messages
    // instead of the raw bytes of the struct.
    friend void PrintTo(const MrtOptionCase& c, std::ostream* os) { *os << c.name; }
};

class MrtOptionTest : public DiskTest, public ::testing::WithParamInterface<MrtOptionCase> {
protected:
    // Environment variables outlive a test in the same process, so both are cleared here, where it
    // also happens after a failed ASSERT. Without this, the variables of one case would decide the
    // next one's result.
    ~MrtOptionTest() override {
        unsetenv("MRT_HOME");
        unsetenv("MRT_DATA_DIR");
    }
};

TEST_P(MrtOptionTest, FindsMrtsProgramsAndDataAsMrtDoes) {
    const MrtOptionCase& c = GetParam();
    // A null leaves the variable unset, which is a different case from setting it to an empty
    // text.
    if (c.home != nullptr) {
        setenv("MRT_HOME", c.home, 1);
    }
    if (c.dataDir != nullptr) {
        setenv("MRT_DATA_DIR", c.dataDir, 1);
    }
    Touch(root / "week01" / "a1.hdf");
    std::vector<std::string> args = {"--source", root.string() + "/", "--bands",
                                     "1",        "--script",          "sh"};
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandLineResult r = RunCli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    const std::string script = Slurp(root / "!process-modis.sh");
    // The leading "\n" pins the match to the start of a line, and the closing one makes sure that
    // nothing follows the quoted value.
    EXPECT_NE(script.find(std::string("\nexport MRTDATADIR=") + c.dataLine + "\n"),
              std::string::npos)
        << script;
    EXPECT_NE(script.find(std::string("\n") + c.resample + " -p "), std::string::npos) << script;
}

// The program's own path is accepted for its folder: /opt/mrt/bin/mrtmosaic.exe gives
// /opt/mrt/bin/, and from there resample and /opt/mrt/data/. MRT_HOME supplies both folders,
// MRT_DATA_DIR replaces just the data folder and gains a closing "/", and --mrt overrides both
// variables. With none of them the program is the bare name resample, left for the shell to find
// on PATH.
INSTANTIATE_TEST_SUITE_P(
    Options, MrtOptionTest,
    ::testing::Values(MrtOptionCase{"ProgramGivenForItsFolder",
                                    nullptr,
                                    nullptr,
                                    {"--mrt", "/opt/mrt/bin/resample"},
                                    "'/opt/mrt/data/'",
                                    "'/opt/mrt/bin/resample'"},
                      MrtOptionCase{"MosaicProgramWithExe",
                                    nullptr,
                                    nullptr,
                                    {"--mrt", "/opt/mrt/bin/mrtmosaic.exe"},
                                    "'/opt/mrt/data/'",
                                    "'/opt/mrt/bin/resample'"},
                      MrtOptionCase{"MrtHomeWithoutOption",
                                    "/usr/local/mrt",
                                    nullptr,
                                    {},
                                    "'/usr/local/mrt/data/'",
                                    "'/usr/local/mrt/bin/resample'"},
                      MrtOptionCase{"MrtDataDirFirst",
                                    "/usr/local/mrt",
                                    "/srv/mrt-tables",
                                    {},
                                    "'/srv/mrt-tables/'",
                                    "'/usr/local/mrt/bin/resample'"},
                      MrtOptionCase{"OptionWinsOverTheVariables",
                                    "/usr/local/mrt",
                                    "/srv/mrt-tables",
                                    {"--mrt", "/opt/mrt/bin/"},
                                    "'/opt/mrt/data/'",
                                    "'/opt/mrt/bin/resample'"},
                      MrtOptionCase{
                          "NeitherLeavesItEmpty", nullptr, nullptr, {}, "''", "'resample'"}),
    test::CaseName());
#endif

struct ScriptChoiceCase {
    const char* name;
    std::vector<std::string> options;
    const char* script; // the one file the run writes into the source folder
    friend void PrintTo(const ScriptChoiceCase& c, std::ostream* os) { *os << c.name; }
};

class CommandLineScriptTest : public DiskTest,
                              public ::testing::WithParamInterface<ScriptChoiceCase> {};

// Without --script a run writes the script that the platform's own shell runs.
TEST_P(CommandLineScriptTest, WritesTheChosenOrThePlatformsScript) {
    Touch(root / "week01" / "A1.hdf");
    std::vector<std::string> args = {"--source", source, "--bands", "1"};
    args.insert(args.end(), GetParam().options.begin(), GetParam().options.end());
    const CommandLineResult r = RunCli(args);
    ASSERT_EQ(r.code, 0) << r.err;
    // Subfolders are skipped, so the parameter files in week01 do not count. The comparison is
    // with a list of exactly one name, so a leftover lock, partial file or second script fails the
    // test, and the unspecified order of directory_iterator does not matter.
    std::vector<std::string> written;
    for (const fs::directory_entry& entry : fs::directory_iterator(root)) {
        if (entry.is_regular_file()) {
            written.push_back(entry.path().filename().string());
        }
    }
    EXPECT_EQ(written, std::vector<std::string>{GetParam().script});
}

#ifdef _WIN32
// The platform's cases are constants because a preprocessor directive inside a macro's arguments,
// here those of INSTANTIATE_TEST_SUITE_P, has undefined behaviour.
const ScriptChoiceCase PlatformsScript{"NoOptionGivesWindowsBatch", {}, "!process-modis.bat"};
const ScriptChoiceCase PlatformsMosaicScript{"NoOptionMosaicGivesWindowsBatch",
                                             {"--mosaic", "--product", "MOD14"},
                                             "!process-modis-mosaics.bat"};
#else
const ScriptChoiceCase PlatformsScript{"NoOptionGivesPosixShell", {}, "!process-modis.sh"};
const ScriptChoiceCase PlatformsMosaicScript{"NoOptionMosaicGivesPosixShell",
                                             {"--mosaic", "--product", "MOD14"},
                                             "!process-modis-mosaics.sh"};
#endif

// The two asked cases also cover both spellings of an option with a value, "--script batch" and
// "--script=sh".
INSTANTIATE_TEST_SUITE_P(
    Script, CommandLineScriptTest,
    ::testing::Values(PlatformsScript, PlatformsMosaicScript,
                      ScriptChoiceCase{"BatchAsked", {"--script", "batch"}, "!process-modis.bat"},
                      ScriptChoiceCase{"ShellAsked", {"--script=sh"}, "!process-modis.sh"}),
    test::CaseName());

// A run that fails is told apart from wrong usage by its exit code, 1 against 2. Standard output
// stays empty so that a caller reading it does not take part of a report for success.
TEST_F(DiskTest, CommandLineFailedRunExitsOneWithTheError) {
    const CommandLineResult r = RunCli({"--source", source + "missing\\"});
    EXPECT_EQ(r.code, 1);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "quarvel-batch: Cannot read the folder: \"" + source + "missing\\\"\n");
}

struct UsageCase {
    const char* name;
    std::vector<std::string> args;
    const char* message;
    friend void PrintTo(const UsageCase& c, std::ostream* os) { *os << c.name; }
};

// Needs no disk fixture: the arguments are refused before the source folder, often just "x", is
// looked at.
class CommandLineUsageTest : public ::testing::TestWithParam<UsageCase> {};

TEST_P(CommandLineUsageTest, ExitsTwoWithTheReason) {
    const CommandLineResult r = RunCli(GetParam().args);
    EXPECT_EQ(r.code, 2);
    // The message is matched as a prefix, since the usage text and other details may follow it.
    EXPECT_EQ(r.err.rfind(std::string("quarvel-batch: ") + GetParam().message, 0), 0u) << r.err;
    EXPECT_NE(r.err.find("Usage: quarvel-batch"), std::string::npos);
}

// An absent --source and an empty "--source=" are different mistakes with different messages.
// Product names are compared with case: "mod09q1" is unknown although MOD09Q1 is a product.
INSTANTIATE_TEST_SUITE_P(
    Errors, CommandLineUsageTest,
    ::testing::Values(
        UsageCase{"NoSource", {"--mosaic"}, "--source is required"},
        UsageCase{"EmptySource",
                  {"--source="},
                  "no source folder given; pass --source or store one in the window"},
        UsageCase{"UnknownOption",
                  {"--source", "x", "--frobnicate"},
                  "unknown argument \"--frobnicate\""},
        UsageCase{"MissingValue", {"--source"}, "--source needs a value"},
        UsageCase{"BadProjection",
                  {"--source", "x", "--projection", "mercator"},
                  "--projection takes geographic, albers, sinusoidal, utm, laea or "
                  "polar-stereographic, not \"mercator\""},
        UsageCase{"UnknownProduct",
                  {"--source", "x", "--product", "mod09q1"},
                  "unknown product \"mod09q1\""},
        UsageCase{"FlagWithValue", {"--source", "x", "--mosaic=yes"}, "--mosaic takes no value"},
        UsageCase{"BadEngine",
                  {"--source", "x", "--engine", "ogr"},
                  "--engine takes mrt, gdal or gdalwarp, not \"ogr\""},
        UsageCase{"SettingsFileAlone",
                  {"--source", "x", "--settings-file", "a.ini"},
                  "--settings-file goes with --from-settings"}),
    test::CaseName());

#ifndef _WIN32
// A file the user starts or reads, with a link or a pipe planted at its name.
struct PlantedScriptCase {
    const char* name;
    std::vector<std::string> options;
    const char* file;
    // Decides both what the test plants and which words it expects in the error.
    bool pipe; // a named pipe there; a link to a file outside the tree otherwise
    friend void PrintTo(const PlantedScriptCase& c, std::ostream* os) { *os << c.name; }
};

class PlantedScriptTest : public DiskTest,
                          public ::testing::WithParamInterface<PlantedScriptCase> {};

// Renaming the finished script into place would replace the link or pipe without a word; the
// run stops instead, naming the path, and leaves what stands there and what a link points to.
TEST_P(PlantedScriptTest, StopsTheRunNamingThePath) {
    const PlantedScriptCase& c = GetParam();
    Touch(root / "week01" / "A1.hdf");
    const fs::path planted = root / c.file;
    // The target lies beside the test folder, not in it, so the fixture's clean-up does not reach
    // it and the test removes it itself. For a pipe the name stays unused.
    const fs::path target = root.string() + "-target";
    if (c.pipe) {
        // Opening a pipe for writing normally waits until a reader appears, so a run that opened
        // it without looking would hang here rather than fail. For the same reason the test does
        // not read the pipe back.
        ASSERT_EQ(::mkfifo(planted.c_str(), 0644), 0);
    } else {
        std::ofstream(target, std::ios::binary) << "keep me";
        fs::create_symlink(target, planted);
    }
    // A product and a pattern, so that the run gets as far as writing the script.
    std::vector<std::string> args = {"--source", root.string() + "/", "--mrt", "/opt/mrt/bin/"};
    args.insert(args.end(), {"--product", "MOD09Q1", "--bands", "1 0 1"});
    args.insert(args.end(), c.options.begin(), c.options.end());
    const CommandLineResult r = RunCli(args);
    EXPECT_EQ(r.code, 1) << r.out;
    EXPECT_NE(r.err.find(c.pipe ? "(a named pipe)" : "A symbolic link stands where"),
              std::string::npos)
        << r.err;
    EXPECT_NE(r.err.find(root.string() + "/" + c.file), std::string::npos) << r.err;
    if (c.pipe) {
        // symlink_status looks at the name itself. The plain status would follow a link and
        // describe its target, and so could not show that the link is still there.
        EXPECT_TRUE(fs::is_fifo(fs::symlink_status(planted)));
    } else {
        EXPECT_TRUE(fs::is_symlink(fs::symlink_status(planted)));
        EXPECT_EQ(Slurp(target), "keep me");
        fs::remove(target);
    }
    // The check by symlink_status also notices a dangling link left at the partial name, which a
    // plain exists would report as absent.
    EXPECT_FALSE(fs::exists(fs::symlink_status(planted.string() + ".partial")));
}

// The slurm cases plant at four different names, because such a run writes several files that are
// started or read later, and each of these has to be guarded.
INSTANTIATE_TEST_SUITE_P(
    Script, PlantedScriptTest,
    ::testing::Values(
        PlantedScriptCase{"ShellScriptLink", {"--script", "sh"}, "!process-modis.sh", false},
        PlantedScriptCase{"ShellScriptPipe", {"--script", "sh"}, "!process-modis.sh", true},
        PlantedScriptCase{"MosaicShellScriptLink",
                          {"--script", "sh", "--mosaic"},
                          "!process-modis-mosaics.sh",
                          false},
        PlantedScriptCase{"BatchScriptLink", {"--script", "batch"}, "!process-modis.bat", false},
        PlantedScriptCase{"BatchScriptPipe", {"--script", "batch"}, "!process-modis.bat", true},
        PlantedScriptCase{"SlurmSubmitLink", {"--script", "slurm"}, "!submit.sh", false},
        PlantedScriptCase{"SlurmJobListPipe", {"--script", "slurm"}, "!process-modis.jobs", true},
        PlantedScriptCase{"SlurmArrayLink", {"--script", "slurm"}, "!process-modis.sbatch", false},
        PlantedScriptCase{
            "SlurmCleanupLink", {"--script", "slurm"}, "!process-modis-cleanup.sbatch", false}),
    test::CaseName());
#endif

TEST(CommandLineOptions, TextsAreTakenExactlyAsGivenAndDefaultsFollowTheProjection) {
    const CommandLineOptions options = ParseCommandLine(
        {"--source= D:\\m\\ ", "--north", " 60", "--product", "MOD09Q1", "--bands", "101"});
    const RunSettings c = ApplyOptions(options, InitialRunSettings());
    EXPECT_EQ(c.sourceFolder, " D:\\m\\ ");
    EXPECT_EQ(c.areaOfInterest.north, " 60");
    EXPECT_EQ(c.bandPattern, "101");
    EXPECT_EQ(c.productBandCount, 3u);
    EXPECT_EQ(c.pixelSize, "250");
    EXPECT_EQ(c.albers.centralMeridian, "45");
    EXPECT_TRUE(c.removeIntermediates);

    // Neither call complains about the missing --source; that is reported when the command line is
    // run. With no product named the band count stays 0, while the pixel size still follows the
    // projection.
    const RunSettings geo =
        ApplyOptions(ParseCommandLine({"--projection", "geographic"}), InitialRunSettings());
    EXPECT_EQ(geo.pixelSize, "0.002");
    EXPECT_EQ(geo.productBandCount, 0u);
}

} // namespace
} // namespace quarvel
