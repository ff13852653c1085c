/*
 * Pins down which reader a run gets for its granules and what writing that run leaves behind, on a
 * file system kept in memory. The reader and writing tests share one order: settings first, then
 * the engine or program folder in them, then a RunReader, which goes to WriteRun with the same
 * settings. The writing tests then look at the files, the merged warnings and the folder lock. A
 * last test covers how a user's choices become run options on the system the tests are built for.
 */
#include "workflow/Workflow.h"

#include "cluster/SlurmWriter.h"
#include "core/BatchError.h"
#include "core/engine/Engines.h"
#include "tests/core/MemoryFileSystem.h"
#include "tests/core/RunSetups.h"
#include "tests/core/TableGranuleReader.h"

#include <gtest/gtest.h>

#include <ostream>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using test::MemoryFileSystem;
using test::TableGranuleReader;

const std::string StoredWarning = "the store's warning";
// Handed out by the installation check in the tests below. It differs from StoredWarning, so the
// place of either one in the merged list shows where it came from.
const std::string InstallationWarning = "GDAL has no HDF4 driver";

// Library means the very object given to GdalAccess, Gdalinfo some other reader that is not null,
// and None a null pointer.
enum class Expected { Library, Gdalinfo, None };

struct ReaderCase {
    std::string name;
    // GoogleTest finds this friend by argument-dependent lookup and prints the case's name in a
    // failure, where it would otherwise dump the struct's bytes.
    friend void PrintTo(const ReaderCase& c, std::ostream* os) { *os << c.name; }
    std::string engine; // its key
    bool library;
    // Goes straight into RunReader's constructor, so the case and not the test machine decides
    // whether gdalinfo exists.
    bool gdalinfoThere;
    Expected reader;
};

class RunReaderChoice : public ::testing::TestWithParam<ReaderCase> {};

TEST_P(RunReaderChoice, IsTheLibrarysElseGdalinfoForAnEngineThatReadsGranules) {
    const ReaderCase& c = GetParam();
    const TableGranuleReader library;
    RunSettings settings = test::PosixRun(ScriptType::PosixShell, "1 0 1", 3);
    // The engine has to be in the settings before the reader is built from them: with neither
    // library nor gdalinfo refused by the case, "gdal" falls back to gdalinfo while "mrt" ends up
    // with no reader.
    settings.engine = FindEngine(c.engine);
    const RunReader reader(settings, GdalAccess(c.library ? &library : nullptr), c.gdalinfoThere);
    switch (c.reader) {
    case Expected::Library:
        // Comparing addresses shows that the caller's own library is used, not a copy or a wrapper
        // around it.
        EXPECT_EQ(reader.get(), &library);
        EXPECT_FALSE(reader.throughGdalinfo());
        break;
    case Expected::Gdalinfo:
        EXPECT_NE(reader.get(), nullptr);
        EXPECT_TRUE(reader.throughGdalinfo());
        break;
    case Expected::None:
        EXPECT_EQ(reader.get(), nullptr);
        EXPECT_FALSE(reader.throughGdalinfo());
        break;
    }
}

// The lambda at the end turns a case's name into part of the test's name, so names must be unique
// and hold nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    PerEngineAndBuild, RunReaderChoice,
    ::testing::Values(
        ReaderCase{"MrtWithTheLibrary", "mrt", true, true, Expected::Library},
        ReaderCase{"MrtWithoutTheLibraryReadsNothing", "mrt", false, true, Expected::None},
        ReaderCase{"GdalWithTheLibrary", "gdal", true, true, Expected::Library},
        ReaderCase{"GdalWithoutTheLibraryTakesGdalinfo", "gdal", false, true, Expected::Gdalinfo},
        ReaderCase{"GdalWithoutTheLibraryOrGdalinfo", "gdal", false, false, Expected::None}),
    [](const ::testing::TestParamInfo<ReaderCase>& info) { return info.param.name; });

struct WriteCase {
    std::string name;
    friend void PrintTo(const WriteCase& c, std::ostream* os) { *os << c.name; }
    std::string engine; // its key
    ScriptType output;
    bool library;
    // What the run writes at the source folder's top, or empty when it refuses.
    std::string topFile;
};

class WriteRunComposition : public ::testing::TestWithParam<WriteCase> {
protected:
    // One subfolder with one granule. The same file name is the key in the library's table, so a
    // run that reads through the library finds an entry for the file it lists.
    WriteRunComposition() {
        fs.addFolder("/data/modis/week01");
        fs.addFile("/data/modis/week01", "A1.hdf");
        library.granules["A1.hdf"] = test::Mod09q1C5();
    }

    MemoryFileSystem fs;
    TableGranuleReader library;
};

TEST_P(WriteRunComposition, WritesTheOutputWithTheReaderAndMergesTheWarnings) {
    const WriteCase& c = GetParam();
    RunSettings settings = test::PosixRun(c.output, "1 0 1", 3);
    settings.engine = FindEngine(c.engine);
    int checked = 0;
    // The check counts its own calls through a reference, so the counter has to be declared before
    // the access object and outlive it.
    const GdalAccess gdal(c.library ? &library : nullptr, [&checked] {
        ++checked;
        return std::vector<std::string>{InstallationWarning};
    });
    // gdalinfo is not looked for: without the library the GDAL engine has no reader here.
    const RunReader reader(settings, gdal, false);
    if (c.topFile.empty()) {
        EXPECT_THROW(WriteRun(settings, fs, reader, gdal, false, {StoredWarning}), BatchError);
        // A refusal must leave nothing behind, so both possible top files are looked for,
        // whichever output was asked for.
        EXPECT_FALSE(fs.read("/data/modis/!process-modis.sh").has_value());
        EXPECT_FALSE(fs.read(std::string("/data/modis/") + SubmitScriptName).has_value());
        return;
    }
    const WrittenRun written = WriteRun(settings, fs, reader, gdal, false, {StoredWarning});

    EXPECT_TRUE(fs.read("/data/modis/" + c.topFile).has_value()) << c.topFile;
    // The top file of the output that was not asked for: a Slurm run must not leave the shell
    // script, nor a shell run the submit script.
    const std::string other =
        c.output == ScriptType::Slurm ? "!process-modis.sh" : SubmitScriptName;
    EXPECT_FALSE(fs.read("/data/modis/" + other).has_value()) << other;
    EXPECT_EQ(written.plan.folders.size(), 1u);
    // A library that was passed in must have been asked about a granule, even by the MRT engine,
    // which can do without one.
    EXPECT_EQ(library.asked.empty(), !c.library);

    const std::vector<std::string>& warnings = written.summary.warnings;
    ASSERT_FALSE(warnings.empty());
    // Order matters here: the stored warning leads and the installation's comes last. The GDAL
    // engine runs the check exactly once and the MRT engine not at all, so for MRT the last
    // warning has to be a different one.
    EXPECT_EQ(warnings.front(), StoredWarning);
    const bool gdalEngine = c.engine == "gdal";
    EXPECT_EQ(checked, gdalEngine ? 1 : 0);
    EXPECT_EQ(warnings.back() == InstallationWarning, gdalEngine);
    EXPECT_EQ(written.lock, nullptr);
    EXPECT_TRUE(written.missingPrograms.empty());
    // Nothing held once written: another run may take the folder.
    EXPECT_NE(fs.lockFolder("/data/modis/"), nullptr);
}

// An empty top file marks the two refusals, both GDAL without a library. MRT without a library
// still writes its output.
INSTANTIATE_TEST_SUITE_P(
    PerEngineOutputAndReader, WriteRunComposition,
    ::testing::Values(
        WriteCase{"MrtScriptWithTheLibrary", "mrt", ScriptType::PosixShell, true,
                  "!process-modis.sh"},
        WriteCase{"MrtScriptWithoutAReader", "mrt", ScriptType::PosixShell, false,
                  "!process-modis.sh"},
        WriteCase{"MrtSlurmWithTheLibrary", "mrt", ScriptType::Slurm, true, SubmitScriptName},
        WriteCase{"MrtSlurmWithoutAReader", "mrt", ScriptType::Slurm, false, SubmitScriptName},
        WriteCase{"GdalScriptWithTheLibrary", "gdal", ScriptType::PosixShell, true,
                  "!process-modis.sh"},
        WriteCase{"GdalSlurmWithTheLibrary", "gdal", ScriptType::Slurm, true, SubmitScriptName},
        WriteCase{"GdalScriptWithoutAReaderRefuses", "gdal", ScriptType::PosixShell, false, ""},
        WriteCase{"GdalSlurmWithoutAReaderRefuses", "gdal", ScriptType::Slurm, false, ""}),
    [](const ::testing::TestParamInfo<WriteCase>& info) { return info.param.name; });

// A run written for its jobs to run next keeps the folder held and has looked for the
// engine's programs, which are not on this disk.
TEST(WriteRunForRunning, KeepsTheLockAndNamesTheMissingPrograms) {
    MemoryFileSystem fs;
    fs.addFolder("/data/modis/week01");
    fs.addFile("/data/modis/week01", "A1.hdf");
    RunSettings settings = test::PosixRun(NativeScriptType, "1 0 1", 3);
    // A folder that does not exist, so the engine's program cannot be found there whatever the
    // test machine has installed.
    settings.mrtFolder = "/nonexistent/mrt/bin/";
    const RunReader reader(settings, GdalAccess());
    // The true is the one argument that sets this call apart from the tests above: it makes
    // WriteRun return the lock and the list of missing programs.
    WrittenRun written = WriteRun(settings, fs, reader, GdalAccess(), true);
    // An assertion that ends the test, since the lines below make sense only while a lock is held.
    ASSERT_NE(written.lock, nullptr);
    EXPECT_THROW(fs.lockFolder("/data/modis/"), BatchError);
#ifndef _WIN32
    EXPECT_EQ(written.missingPrograms, std::vector<std::string>{"/nonexistent/mrt/bin/resample"});
#else
    EXPECT_FALSE(written.missingPrograms.empty());
#endif
    // Dropping the returned lock is what frees the folder; until then a second attempt throws.
    written.lock.reset();
    EXPECT_NE(fs.lockFolder("/data/modis/"), nullptr);
}

TEST(RunOptionsForChoices, TakeThisSystemsPathsAndTheDefaults) {
    const RunOptions chosen = RunOptionsFor({std::size_t{3}, true, 12.5});
    EXPECT_EQ(chosen.jobs, 3u);
    EXPECT_TRUE(chosen.overwrite);
    EXPECT_EQ(chosen.jobTimeout, 12.5);
    const RunOptions defaults = RunOptionsFor({});
    // The default number of jobs is checked by its lower bound alone, while the other defaults are
    // compared exactly.
    EXPECT_GE(defaults.jobs, 1u);
    EXPECT_FALSE(defaults.overwrite);
    EXPECT_FALSE(defaults.jobTimeout.has_value());
#ifdef _WIN32
    EXPECT_EQ(defaults.separator, "\\");
    EXPECT_EQ(defaults.host, MrtHost::Windows);
#else
    EXPECT_EQ(defaults.separator, "/");
    EXPECT_EQ(defaults.host, MrtHost::Posix);
#endif
}

} // namespace
} // namespace quarvel
