// An output folder: a run writes everything under it, in the source folder's subfolder names,
// and nothing under the source folder; its jobs name their granules by their paths.
#include "MemoryFileSystem.h"
#include "RunSetups.h"
#include "TableGranuleReader.h"
#include "TextDiff.h"
#include "core/BatchError.h"
#include "core/engine/Engines.h"
#include "core/plan/CreateBatch.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using test::MemoryFileSystem;
using test::SameText;

// Both folders end in a separator, so a relative name can be appended directly and Replaced can
// swap one whole prefix for the other.
const std::string Source = "/data/modis/";
const std::string Output = "/out/";
// The two names differ only in their tile, h20v03 and h21v03.
const std::string G1 = "MOD09Q1.A2009001.h20v03.005.2009010000000.hdf";
const std::string G2 = "MOD09Q1.A2009001.h21v03.005.2009010000000.hdf";
const std::string Grid = "MOD_Grid_250m_Surface_Reflectance";

// Replaces every occurrence. The search goes on behind the inserted text, so a `to` that contains
// `from` does not loop; `from` must not be empty, since an empty text is found at every position.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    for (std::size_t at = text.find(from); at != std::string::npos;
         at = text.find(from, at + to.size())) {
        text.replace(at, from.size(), to);
    }
    return text;
}

// The file system's paths, which it keeps with backslashes, as written here.
std::vector<std::string> Slashed(std::vector<std::string> paths) {
    for (std::string& path : paths) {
        path = Replaced(path, "\\", "/");
    }
    return paths;
}

class OutputFolderTest : public ::testing::Test {
protected:
    OutputFolderTest() {
        // The reader's table is keyed by the bare name, not the path, so the same entries serve
        // whichever folder a granule is in.
        reader.granules[G1] = test::Granule("MOD09Q1", Grid, {"sur_refl_b01", "sur_refl_b02"});
        reader.granules[G2] = reader.granules[G1];
    }

    // A source folder of two granules in week01, and the MRT programs.
    void fill(MemoryFileSystem& fs) const {
        fs.addFile(Source + "week01", G1);
        fs.addFile(Source + "week01", G2);
        fs.addFile("/opt/mrt/bin", "resample");
        fs.addFile("/opt/mrt/bin", "mrtmosaic");
        // The output folder exists beforehand; making one is tested separately, with a path under
        // /new.
        fs.addFolder("/out");
    }

    RunSettings settings(const Engine& engine, bool mosaic) const {
        // Both of the product's two bands are selected.
        RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 1", 2);
        // The settings hold a pointer to the engine, so the engine must outlive them and their
        // copies.
        in.engine = &engine;
        in.mosaic = mosaic;
        in.projection = Projection::Geographic;
        in.pixelSize = "0.01";
        return in;
    }

    // Runs `in` without and with the output folder; returns the two file systems.
    void runBoth(const RunSettings& in) {
        // Both file systems start with the same content, so a difference afterwards comes from the
        // output folder alone.
        fill(beside);
        fill(apart);
        Plan plan;
        CreateBatch(in, beside, plan, &reader);
        // The second run uses a copy that differs in this one setting, and `in` stays as the
        // caller gave it.
        RunSettings out = in;
        out.outputs.folder = Output;
        CreateBatch(out, apart, plan, &reader);
    }

    test::TableGranuleReader reader;
    // Written to by the run without an output folder, which puts its files beside the granules;
    // the tests derive their expectations from it.
    MemoryFileSystem beside;
    // Written to by the run under test. Tests that do not call runBoth have to fill it themselves.
    MemoryFileSystem apart;
};

const Engine& Mrt() {
    return *FindEngine("mrt");
}
const Engine& Gdal() {
    return *FindEngine("gdal");
}

TEST_F(OutputFolderTest, NothingIsWrittenUnderTheSourceFolder) {
    for (const bool mosaic : {false, true}) {
        for (const Engine* engine : {&Mrt(), &Gdal()}) {
            // Each combination needs empty file systems, or files written by the one before would
            // count as its own.
            beside = MemoryFileSystem();
            apart = MemoryFileSystem();
            runBoth(settings(*engine, mosaic));
            // Without this check a run that wrote nothing would pass the loop below.
            ASSERT_FALSE(apart.written().empty());
            for (const std::string& path : Slashed(apart.written())) {
                // rfind with position 0 can match only at the start, so this asks whether the path
                // begins with the output folder.
                EXPECT_EQ(path.rfind(Output, 0), 0u)
                    << engine->key() << (mosaic ? " mosaic" : "") << " wrote " << path;
            }
            // Each file of the run beside the granules has its counterpart.
            for (const std::string& path : Slashed(beside.written())) {
                ASSERT_EQ(path.rfind(Source, 0), 0u) << path;
                // The part behind the source folder is kept: /data/modis/week01/files.prm must
                // have its counterpart in /out/week01/files.prm.
                EXPECT_TRUE(apart.hasFile(Output + path.substr(Source.size())))
                    << engine->key() << (mosaic ? " mosaic" : "") << " lacks " << path;
            }
        }
    }
}

TEST_F(OutputFolderTest, MrtReadsTheGranulesByPathAndWritesInTheOutputFolder) {
    runBoth(settings(Mrt(), false));
    // The parameter file takes the granule's name in capitals, so h20v03 becomes H20V03 here,
    // while the granule's own name in the text keeps its spelling.
    const std::string base = "MOD09Q1.A2009001.H20V03.005.2009010000000.prm";
    // The granule as before (MRT is given its full path either way), the output moved.
    EXPECT_TRUE(SameText(Replaced(beside.file(Source + "week01/" + base),
                                  "OUTPUT_FILENAME = " + Source, "OUTPUT_FILENAME = " + Output),
                         apart.file(Output + "week01/" + base)));
    // The comparison above would also hold if both files named the granule without its folder, so
    // the full path is checked on its own.
    EXPECT_NE(
        apart.file(Output + "week01/" + base).find("INPUT_FILENAME = " + Source + "week01/" + G1),
        std::string::npos);
    // The mosaic list names the granules by path, as before.
    EXPECT_TRUE(SameText(beside.file(Source + "week01/files.prm"),
                         apart.file(Output + "week01/files.prm")));
    // The script works in the output folder's subfolders and locks the output folder.
    EXPECT_TRUE(SameText(Replaced(beside.file(Source + "!process-modis.sh"), Source, Output),
                         apart.file(Output + "!process-modis.sh")));
}

TEST_F(OutputFolderTest, GdalNamesTheGranulesByPath) {
    for (const bool mosaic : {false, true}) {
        beside = MemoryFileSystem();
        apart = MemoryFileSystem();
        runBoth(settings(Gdal(), mosaic));
        const std::string script = mosaic ? "!process-modis-mosaics.sh" : "!process-modis.sh";
        // The expected text is derived from the script written beside the granules: first the
        // folder is exchanged, then each bare granule name gets its source path. Any other
        // difference between the two scripts fails the test.
        std::string expected = Replaced(beside.file(Source + script), Source, Output);
        // gdalwarp and gdalbuildvrt's lists take it inside a subdataset name, quarvel-warp as
        // an argument of its own.
        for (const std::string& granule : {G1, G2}) {
            // The quotes on both sides limit this to a name that stands alone: "G1" becomes
            // "/data/modis/week01/G1", with G1 standing for the file name.
            expected = Replaced(expected, "\"" + granule + "\"",
                                "\"" + Source + "week01/" + granule + "\"");
            // The blanks on both sides keep this step off names extended above, since those now
            // follow a slash and end at a quote.
            expected =
                Replaced(expected, " " + granule + " ", " " + Source + "week01/" + granule + " ");
        }
        EXPECT_TRUE(SameText(expected, apart.file(Output + script)));
        if (mosaic) {
            // Granule names begin with M, so putting the folder behind each opening quote that
            // precedes an M turns the list's bare names into full paths.
            EXPECT_TRUE(SameText(Replaced(beside.file(Source + "week01/mosaic_b1.txt"), "\"M",
                                          "\"" + Source + "week01/M"),
                                 apart.file(Output + "week01/mosaic_b1.txt")));
        }
    }
}

TEST_F(OutputFolderTest, TheSourceFolderItselfIsNoOutputFolder) {
    fill(apart);
    RunSettings in = settings(Mrt(), false);
    // A folder equal to the source is accepted, and the files land where they would without an
    // output folder. A folder below the source is refused, as the cases further down show.
    in.outputs.folder = "/data/modis"; // without its separator
    CreateBatch(in, apart);
    EXPECT_TRUE(apart.hasFile(Source + "!process-modis.sh"));
    EXPECT_TRUE(apart.hasFile(Source + "week01/files.prm"));
}

TEST_F(OutputFolderTest, TheOutputFolderIsMadeWithTheFoldersItIsIn) {
    fill(apart);
    RunSettings in = settings(Mrt(), false);
    // None of /new, /new/deep and /new/deep/out exists after fill, so the run has to make all
    // three as well as week01 inside.
    in.outputs.folder = "/new/deep/out/";
    CreateBatch(in, apart);
    EXPECT_TRUE(apart.hasFile("/new/deep/out/!process-modis.sh"));
    EXPECT_TRUE(apart.hasFile("/new/deep/out/week01/files.prm"));
}

// One way to make a valid run unacceptable, with the error it must cause.
struct Refusal {
    std::string name;
    friend void PrintTo(const Refusal& c, std::ostream* os) { *os << c.name; }
    // Called after the file system is filled and the settings are made, so a case states only what
    // it changes.
    std::function<void(RunSettings&, MemoryFileSystem&)> set;
    std::string problem; // the start of the message
    std::string subject;
};

// The fixture already derives from ::testing::Test, so the parameter comes in through
// WithParamInterface; TestWithParam would add a second Test base.
class OutputRefusals : public OutputFolderTest, public ::testing::WithParamInterface<Refusal> {};

TEST_P(OutputRefusals, RefusesBeforeWriting) {
    fill(apart);
    RunSettings in = settings(Mrt(), false);
    GetParam().set(in, apart);
    try {
        CreateBatch(in, apart, *new Plan, &reader);
        // Reached only if CreateBatch returns. FAIL leaves the test at once, so the checks after
        // the try block are skipped.
        FAIL() << "not refused";
    } catch (const BatchError& error) {
        EXPECT_EQ(error.problem().rfind(GetParam().problem, 0), 0u) << error.problem();
        EXPECT_EQ(error.subject(), GetParam().subject);
    }
    EXPECT_TRUE(apart.written().empty());
    // Nor is a folder made: "/new" is where the cases that name a new output folder put it.
    EXPECT_THROW(apart.folderIdentity("/new"), BatchError);
}

INSTANTIATE_TEST_SUITE_P(
    WhatCannotBeHonoured, OutputRefusals,
    ::testing::Values(
        Refusal{"OutputFolderDirectlyInTheSource",
                [](RunSettings& in, MemoryFileSystem&) { in.outputs.folder = Source + "out/"; },
                "The output folder is inside the source folder", Source + "out/"},
        Refusal{
            "OutputFolderInsideASubfolder",
            [](RunSettings& in, MemoryFileSystem&) { in.outputs.folder = Source + "week01/tif/"; },
            "The output folder is inside the source folder", Source + "week01/tif/"},
        Refusal{"OutputFolderInsideTheSourceThroughALink",
                [](RunSettings& in, MemoryFileSystem& fs) {
                    // The text "/link/tif/" does not begin with the source folder, and tif does
                    // not exist yet. The refusal therefore has to come from recognising what the
                    // existing /link leads to.
                    fs.addFolderAlias("/link", "/data/modis/week01");
                    in.outputs.folder = "/link/tif/";
                },
                "The output folder is inside the source folder", "/link/tif/"},
        Refusal{"OutputFolderIsAFile",
                [](RunSettings& in, MemoryFileSystem& fs) {
                    fs.addFile("/data", "out.tif");
                    // The setting has no final separator but the reported subject has one: the
                    // path is completed before the error is raised.
                    in.outputs.folder = "/data/out.tif";
                },
                "The output folder is a file", "/data/out.tif/"},
        Refusal{"MrtWithCog",
                [](RunSettings& in, MemoryFileSystem&) {
                    in.outputs.format = OutputFormat::CloudOptimized;
                },
                "The MRT engine writes uncompressed GeoTIFFs only", "mrt"},
        Refusal{"MrtWithCompression",
                [](RunSettings& in, MemoryFileSystem&) {
                    in.outputs.compression = OutputCompression::Zstd;
                },
                "The MRT engine writes uncompressed GeoTIFFs only", "mrt"},
        Refusal{"MrtWithCompressionIntoANewOutputFolder",
                [](RunSettings& in, MemoryFileSystem&) {
                    // The folder under /new does not exist, so this case shows that the engine's
                    // limits are checked before a folder is made.
                    in.outputs.folder = "/new/out/";
                    in.outputs.compression = OutputCompression::Zstd;
                },
                "The MRT engine writes uncompressed GeoTIFFs only", "mrt"},
        Refusal{"NameTooLongInANewOutputFolder",
                [](RunSettings& in, MemoryFileSystem& fs) {
                    in.outputs.folder = "/new/out/";
                    // /new/out/week01/files.prm has 25 characters, one more than the 24 allowed
                    // here.
                    fs.setPathLimits(PathLimits{255, 24});
                },
                "The path is longer than the file system allows", "/new/out/week01/files.prm"},
        Refusal{"MrtGranulesInAFolderItsReaderBreaks",
                [](RunSettings& in, MemoryFileSystem& fs) {
                    // Beside the granules MRT could be given the bare file name, which avoids the
                    // comma in the folder. With the output elsewhere only the full path would lead
                    // to the granule, so the run is refused.
                    fs.addFile("/data/a,b/week01", G1);
                    in.sourceFolder = "/data/a,b/";
                    in.outputs.folder = Output;
                },
                "MRT cannot read the granules of this folder under their paths",
                "/data/a,b/week01"},
        Refusal{"MrtMosaicOfGranulesInAFolderWithAColon",
                [](RunSettings& in, MemoryFileSystem& fs) {
                    // Off Windows a colon in a folder is as unreadable to MRT as the comma above;
                    // here the mosaic mode is the one that has to refuse it.
                    fs.addFile("/data/12:00/week01", G1);
                    in.sourceFolder = "/data/12:00/";
                    in.outputs.folder = Output;
                    in.mosaic = true;
                },
                "MRT cannot read the granules of this folder under their paths",
                "/data/12:00/week01"}),
    [](const ::testing::TestParamInfo<Refusal>& info) { return info.param.name; });

} // namespace
} // namespace quarvel
