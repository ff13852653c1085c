// A season in one folder: granules grouped by acquisition date, and the filters by date and
// tile, through every engine, mode and dialect.
#include "MemoryFileSystem.h"
#include "RunSetups.h"
#include "TableGranuleReader.h"
#include "core/BatchError.h"
#include "core/engine/Engines.h"
#include "core/plan/CreateBatch.h"
#include "core/plan/GranuleSelection.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

// The tests use a date's position here as its index into plan.folders, so the list must stay in
// ascending order.
const std::vector<std::string> Dates = {"A2009001", "A2009009", "A2009017"};

// The date stands between two dots, which lets a test look for ".A2009001." in a path. The closing
// stamp is the same for each granule and has no A before it, so it never matches one of the dates.
std::string GranuleOf(const std::string& date, const std::string& tile) {
    return "MOD09Q1." + date + "." + tile + ".005.2009010000000.hdf";
}

bool Contains(const std::string& text, const std::string& part) {
    return text.find(part) != std::string::npos;
}

// One combination of engine, mode, dialect and folder depth. The name becomes the end of the
// test's name, so it must be unique and made of letters, digits and underscores.
struct SeasonCase {
    const char* name;
    // GoogleTest finds this by argument-dependent lookup and prints the name where it would
    // otherwise dump the struct's bytes.
    friend void PrintTo(const SeasonCase& c, std::ostream* os) { *os << c.name; }
    const char* engine;
    bool mosaic;
    ScriptType script;
    const char* subfolder; // empty: the source folder is flat
};

// Three dates of two tiles, listed with the dates mixed, as a download leaves them.
class SeasonFolder : public ::testing::TestWithParam<SeasonCase> {
protected:
    // GoogleTest sets the parameter before it constructs the fixture, so GetParam() can be used
    // here. The whole of the settings is assigned first and single fields are changed after it;
    // the other order would lose the changes.
    SeasonFolder() {
        const SeasonCase& c = GetParam();
        // Slurm counts as POSIX here: only the batch dialect takes backslashes and drive letters.
        windows = c.script == ScriptType::WindowsBatch;
        in = windows ? test::WindowsRun() : test::PosixRun(c.script, "1 0 1", 3);
        in.engine = FindEngine(c.engine);
        in.mosaic = c.mosaic;
        in.granules.groupByDate = true;
        // Without a closing separator, unlike in.sourceFolder, because a planned folder's path is
        // compared with this text as it stands.
        folder = windows ? std::string(R"(D:\modis)") : std::string("/data/modis");
        if (*c.subfolder != '\0') {
            // The conversion to std::string makes this a string concatenation; two plain character
            // pointers can't be added.
            folder += (windows ? "\\" : "/") + std::string(c.subfolder);
        }
        for (const char* tile : {"h20v02", "h21v02"}) {
            // Dates go in as 017, 001, 009, so a plan that merely kept this order would fail. The
            // tile is the outer loop, which puts h20v02 before h21v02 within each date, the order
            // the first test expects.
            for (const std::string& date : {Dates[2], Dates[0], Dates[1]}) {
                fs.addFile(folder, GranuleOf(date, tile));
                // The reader's table is keyed by the bare file name, without the folder.
                reader.granules[GranuleOf(date, tile)] = test::Mod09q1C5();
            }
        }
    }
    std::string in_folder(const std::string& name) const {
        return folder + (windows ? "\\" : "/") + name;
    }

    bool windows = false;
    std::string folder;
    RunSettings in;
    MemoryFileSystem fs;
    test::TableGranuleReader reader;
};

// One folder on disk must come out as three folder plans, one a date, that share a path but no
// inputs or outputs. The plan is checked first, then the list files that CreateBatch wrote to the
// file system.
TEST_P(SeasonFolder, EachDateIsPlannedAsAFolderOfItsOwn) {
    const SeasonCase& c = GetParam();
    Plan plan;
    const RunSummary summary = CreateBatch(in, fs, plan, &reader);
    // The summary counts folders on disk, so it stays at 1 although the plan below has three
    // entries.
    EXPECT_EQ(summary.folders, 1u);
    EXPECT_EQ(summary.granules, 6u);
    // Fatal on a mismatch, since the loop below indexes three entries without a further check.
    ASSERT_EQ(plan.folders.size(), 3u);
    // A mosaic's name starts with its subfolder's name, as in week01_A2009001_mos_b1. In the flat
    // folder that part is empty and the name starts with the underscore: _A2009001_mos_b1.
    const std::string prefix = *c.subfolder == '\0' ? "" : c.subfolder;
    // Kept outside the loop over dates, so that two dates writing the same output are caught as
    // well as two jobs of one date.
    std::set<std::string> outputs;
    for (std::size_t f = 0; f < 3; ++f) {
        const FolderPlan& planned = plan.folders[f];
        EXPECT_EQ(planned.date, Dates[f]);
        EXPECT_EQ(planned.path, folder);
        // Each date's granules in the listing's order, the h20v02 tile first.
        EXPECT_EQ(planned.granules, (std::vector<std::string>{GranuleOf(Dates[f], "h20v02"),
                                                              GranuleOf(Dates[f], "h21v02")}));
        // A folder plan holds job ids, not jobs; plan.job() resolves them.
        for (const std::size_t id : planned.jobs) {
            const Job job = plan.job(id);
            for (const std::string& input : job.inputs) {
                EXPECT_TRUE(Contains(input, "." + Dates[f] + ".")) << input;
            }
            for (const std::string& output : job.expectedOutputs) {
                EXPECT_TRUE(outputs.insert(output).second) << "two jobs make " << output;
                if (c.mosaic) {
                    // rfind with position 0 can match only at the start, so this tests for a
                    // prefix.
                    EXPECT_EQ(output.rfind(prefix + "_" + Dates[f] + "_mos_b", 0), 0u) << output;
                }
            }
            if (c.mosaic) {
                EXPECT_EQ(job.label.rfind(Dates[f] + " band ", 0), 0u) << job.label;
                // One input for each of the two tiles.
                EXPECT_EQ(job.inputs.size(), 2u);
            }
        }
    }
    // The pattern 1 0 1 selects bands 1 and 3, so mosaics come to 3 dates times 2 bands, and
    // single granules to 3 dates times 2 tiles: six either way.
    EXPECT_EQ(plan.jobs.size(), 6u); // two granules, or two bands, a date

    // The lists, each of its date's granules alone.
    for (const std::string& date : Dates) {
        // Compared as a std::string, because == on two character pointers would compare addresses.
        const bool mrt = std::string(c.engine) == "mrt";
        const std::string list = mrt ? "files_" + date + ".prm" : "mosaic_b1_" + date + ".txt";
        // GDAL jobs on single granules need no list, and none may be written. MRT has its files_
        // list in both modes.
        if (!mrt && !c.mosaic) {
            EXPECT_FALSE(fs.hasFile(in_folder(list)));
            continue;
        }
        ASSERT_TRUE(fs.hasFile(in_folder(list))) << list;
        const std::string text = fs.file(in_folder(list));
        for (const std::string& other : Dates) {
            // Comparing the two truth values checks both directions at once: the list must name
            // its own date's granule and must not name another date's.
            EXPECT_EQ(Contains(text, GranuleOf(other, "h20v02")), other == date) << list;
            EXPECT_EQ(Contains(text, GranuleOf(other, "h21v02")), other == date) << list;
        }
        if (mrt && c.mosaic) {
            // Band 3 is the second selected band, so the file is numbered by the band's place in
            // the product, not by its place in the selection.
            const std::string parameters = in_folder("mosaic_b3_" + date + ".prm");
            ASSERT_TRUE(fs.hasFile(parameters));
            EXPECT_TRUE(Contains(fs.file(parameters), prefix + "_" + date + "_mos_b3.hdf"));
        }
    }
    // The undated names belong to a folder that isn't split. Finding one here would mean that a
    // list of mixed dates was written beside the dated ones.
    EXPECT_FALSE(fs.hasFile(in_folder("files.prm")));
    EXPECT_FALSE(fs.hasFile(in_folder("mosaic_b1.prm")));
    // Reaching the end of the warnings means that none of them mentions acquisition dates.
    EXPECT_TRUE(summary.warnings.end() ==
                std::find_if(summary.warnings.begin(), summary.warnings.end(),
                             [](const std::string& w) { return Contains(w, "acquisition dates"); }))
        << "a mosaic of one date is not of mixed dates";
}

// The three dates share one folder on disk, so a cleanup that removed a file without its date in
// the name could take away what another date still needs.
TEST_P(SeasonFolder, EachDatesCleanupRemovesItsOwnIntermediates) {
    if (!GetParam().mosaic) {
        GTEST_SKIP() << "per-granule jobs keep no intermediates of a date";
    }
    Plan plan;
    CreateBatch(in, fs, plan, &reader);
    for (std::size_t f = 0; f < plan.folders.size(); ++f) {
        // CleanupOf takes the index into plan.folders, which here is one date's share of the
        // folder.
        for (const Step& step : CleanupOf(plan, f)) {
            // std::get throws if the step is of another kind, so this line also requires the
            // cleanup to consist of removals alone.
            const std::string& removed = std::get<Remove>(step).path;
            EXPECT_TRUE(Contains(removed, plan.folders[f].date)) << removed;
        }
    }
}

// The two cases with week01 cover the mosaic prefix taken from a subfolder, once with each engine
// and path style; the others use the flat folder. The closing lambda turns each case's name into
// the test's name.
INSTANTIATE_TEST_SUITE_P(
    EnginesModesAndDialects, SeasonFolder,
    ::testing::Values(SeasonCase{"MrtGranulesSh", "mrt", false, ScriptType::PosixShell, ""},
                      SeasonCase{"MrtMosaicSh", "mrt", true, ScriptType::PosixShell, ""},
                      SeasonCase{"MrtMosaicShInASubfolder", "mrt", true, ScriptType::PosixShell,
                                 "week01"},
                      SeasonCase{"MrtGranulesBatch", "mrt", false, ScriptType::WindowsBatch, ""},
                      SeasonCase{"MrtMosaicBatch", "mrt", true, ScriptType::WindowsBatch, ""},
                      SeasonCase{"MrtMosaicSlurm", "mrt", true, ScriptType::Slurm, ""},
                      SeasonCase{"GdalGranulesSh", "gdal", false, ScriptType::PosixShell, ""},
                      SeasonCase{"GdalMosaicSh", "gdal", true, ScriptType::PosixShell, ""},
                      SeasonCase{"GdalMosaicBatchInASubfolder", "gdal", true,
                                 ScriptType::WindowsBatch, "week01"}),
    [](const auto& info) { return info.param.name; });

// The flat folder's MRT mosaic script, line by line where the dates show.
TEST(SeasonScript, MosaicLinesNameEachDatesListAndMosaic) {
    // The pattern 1 0 selects band 1 alone, so each date has a single mosaic to look for. The
    // later date is added first to show that the script orders by date.
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 0", 2);
    in.mosaic = true;
    in.granules.groupByDate = true;
    MemoryFileSystem fs;
    fs.addFile("/data/modis", GranuleOf("A2009009", "h20v02"));
    fs.addFile("/data/modis", GranuleOf("A2009001", "h20v02"));
    CreateBatch(in, fs);
    const std::string script = fs.file("/data/modis/!process-modis-mosaics.sh");
    const std::size_t first =
        script.find("-i 'files_A2009001.prm' -s '1 0' -o '_A2009001_mos_b1.hdf'");
    const std::size_t second =
        script.find("-i 'files_A2009009.prm' -s '1 0' -o '_A2009009_mos_b1.hdf'");
    // Both positions must be real before they are compared: npos is the largest value of its type,
    // so a missing second line would otherwise pass as the later one.
    ASSERT_NE(first, std::string::npos) << script;
    ASSERT_NE(second, std::string::npos) << script;
    EXPECT_LT(first, second) << "dates in order";
    EXPECT_TRUE(Contains(script, "-p 'mosaic_b1_A2009001.prm'")) << script;
    // The script names the mosaic relative to the folder, while the parameter file gives the
    // resampled output its whole path.
    EXPECT_TRUE(Contains(fs.file("/data/modis/mosaic_b1_A2009009.prm"),
                         "OUTPUT_FILENAME = /data/modis/_A2009009_mos_b1_res.tif"));
}

// What each choice takes from one folder of granules of several days and tiles.
struct FilterCase {
    // The kept names may stand in any order, as the test sorts both sides. Together with leftOut
    // they must come to the five granules of FilteredFolder.
    const char* name;
    friend void PrintTo(const FilterCase& c, std::ostream* os) { *os << c.name; }
    GranuleChoice choice;
    std::vector<std::string> kept;
    std::size_t leftOut;
};

// Named() picks from this list by index, so a new entry belongs at the end. 2008 is a leap year:
// day 060 is 31 + 29, the last of February, and day 366 exists.
const std::vector<std::string> FilteredFolder = {
    "MOD13Q1.A2008060.h20v02.006.hdf", // 2008-02-29
    "MOD13Q1.A2008061.h20v03.006.hdf", // 2008-03-01
    "MOD13Q1.A2008366.h21v02.006.hdf", // 2008-12-31
    "MOD13Q1.A2009001.h21v03.006.hdf", // 2009-01-01
    "MOD13Q1.A2009001.H22V02.006.hdf", // upper-case tile
};

// Named({1, 4}) gives the h20v03 and H22V02 granules. The indexes aren't checked, so they must lie
// between 0 and 4.
std::vector<std::string> Named(std::initializer_list<int> indexes) {
    std::vector<std::string> names;
    for (const int i : indexes) {
        names.push_back(FilteredFolder[static_cast<std::size_t>(i)]);
    }
    return names;
}

// Holds the parameter only. The plain TEST cases further down share its name but derive from
// testing::Test, not from this class.
class GranuleFilters : public ::testing::TestWithParam<FilterCase> {};

TEST_P(GranuleFilters, TakeTheDaysAndTilesAskedFor) {
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1", 1);
    in.granules = GetParam().choice;
    MemoryFileSystem fs;
    for (const std::string& name : FilteredFolder) {
        fs.addFile("/data/modis/all", name);
    }
    // Not a granule, so it counts neither as taken nor as left out: the two counts add up to five,
    // not six.
    fs.addFile("/data/modis/all", "notes.txt");
    Plan plan;
    const RunSummary summary = CreateBatch(in, fs, plan);
    std::vector<std::string> kept;
    // With grouping on, the one folder is spread over a plan for each date, so the kept granules
    // are gathered from all plans before they are compared.
    for (const FolderPlan& folder : plan.folders) {
        kept.insert(kept.end(), folder.granules.begin(), folder.granules.end());
    }
    std::sort(kept.begin(), kept.end());
    std::vector<std::string> expected = GetParam().kept;
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(kept, expected);
    EXPECT_EQ(summary.leftOut, GetParam().leftOut);
    EXPECT_EQ(summary.granules + summary.leftOut, FilteredFolder.size());
    // Left out means untouched: no parameter file names a granule left out.
    for (const std::string& name : FilteredFolder) {
        const bool planned = std::find(kept.begin(), kept.end(), name) != kept.end();
        // Drops the four characters of ".hdf". The parameter file takes the rest in upper case:
        // MOD13Q1.A2008060.h20v02.006.hdf has MOD13Q1.A2008060.H20V02.006.prm.
        const std::string base = name.substr(0, name.size() - 4);
        std::string upper = base;
        std::transform(upper.begin(), upper.end(), upper.begin(), ::toupper);
        EXPECT_EQ(fs.hasFile("/data/modis/all/" + upper + ".prm"), planned) << name;
    }
}

// An empty text leaves that end of the range open, and both ends are inclusive. Nothing is checked
// here, which lets the refusal cases below pass in dates that don't exist.
GranuleChoice Dated(const char* from, const char* to) {
    GranuleChoice choice;
    choice.from = from;
    choice.to = to;
    return choice;
}

// Takes single tiles separated by commas, or ranges: h20-21v02-03 spans two columns and two rows,
// four tiles in all.
GranuleChoice OfTiles(const char* tiles) {
    GranuleChoice choice;
    choice.tiles = tiles;
    return choice;
}

// In DatesAndTilesTogether entry 0 fails both the dates and the tiles but is counted once, and
// entry 1 lies on the first day and fails by its tile alone, so two are left out. GranuleChoice is
// filled by position: grouping, first date, last date, tiles, and whether the tiles come from the
// area.
INSTANTIATE_TEST_SUITE_P(
    EdgeDaysAndTiles, GranuleFilters,
    ::testing::Values(
        FilterCase{"NoFilterTakesAll", {}, FilteredFolder, 0},
        FilterCase{"FirstDayIsTaken", Dated("2008-02-29", ""), Named({0, 1, 2, 3, 4}), 0},
        FilterCase{"DayAfterTheLeapDayLeavesItOut", Dated("2008-03-01", ""), Named({1, 2, 3, 4}),
                   1},
        FilterCase{"LastDayIsTaken", Dated("", "2008-02-29"), Named({0}), 4},
        FilterCase{"OneDay", Dated("2008-12-31", "2008-12-31"), Named({2}), 4},
        FilterCase{"AcrossTheNewYear", Dated("2008-12-31", "2009-01-01"), Named({2, 3, 4}), 2},
        FilterCase{"DaysWithoutGranules", Dated("2008-04-01", "2008-12-30"), {}, 5},
        FilterCase{"OneTile", OfTiles("h20v02"), Named({0}), 4},
        FilterCase{"TilesInAnyCase", OfTiles("H22V02, h20v03"), Named({1, 4}), 3},
        FilterCase{"ARangeOfTiles", OfTiles("h20-21v02-03"), Named({0, 1, 2, 3}), 1},
        FilterCase{"ARangeOfOneRow", OfTiles("h21-22v02"), Named({2, 4}), 3},
        FilterCase{"DatesAndTilesTogether",
                   GranuleChoice{false, "2008-03-01", "2009-01-01", "h21-22v02-03", false},
                   Named({2, 3, 4}), 2},
        FilterCase{"GroupingAloneLeavesNothingOut", GranuleChoice{true, "", "", "", false},
                   FilteredFolder, 0}),
    [](const auto& info) { return info.param.name; });

// The only granule of week02 is of the wrong tile. The folder drops out of the plan, yet its
// granule still counts as left out in the summary.
TEST(GranuleFilters, FolderWhoseGranulesAreAllLeftOutIsNotPlanned) {
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1", 1);
    in.mosaic = true;
    in.granules.tiles = "h20v02";
    MemoryFileSystem fs;
    fs.addFile("/data/modis/week01", GranuleOf("A2009001", "h20v02"));
    fs.addFile("/data/modis/week02", GranuleOf("A2009009", "h21v02"));
    Plan plan;
    const RunSummary summary = CreateBatch(in, fs, plan);
    ASSERT_EQ(plan.folders.size(), 1u);
    EXPECT_EQ(plan.folders[0].name, "week01");
    EXPECT_EQ(summary.leftOut, 1u);
    // Its mosaic would be of nothing: neither a list nor a job is made for it.
    EXPECT_FALSE(fs.hasFile("/data/modis/week02/files.prm"));
    EXPECT_FALSE(fs.hasFile("/data/modis/week02/mosaic_b1.prm"));
}

// The first stray name has neither date nor tile, the second has a date but no tile. Each warning
// must speak of one granule, so scene.hdf, once reported for its date, isn't counted again for its
// tile.
TEST(GranuleFilters, GranulesWithoutDateOrTileAreLeftOutAndNamed) {
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1", 1);
    in.granules.groupByDate = true;
    in.granules.tiles = "h20v02";
    MemoryFileSystem fs;
    fs.addFile("/data/modis/week01", GranuleOf("A2009001", "h20v02"));
    fs.addFile("/data/modis/week01", "scene.hdf");
    fs.addFile("/data/modis/week01", "MOD09Q1.A2009001.global.hdf");
    Plan plan;
    const RunSummary summary = CreateBatch(in, fs, plan);
    ASSERT_EQ(plan.folders.size(), 1u);
    EXPECT_EQ(plan.folders[0].granules, std::vector<std::string>{GranuleOf("A2009001", "h20v02")});
    // Counts the warnings that contain the text; expecting exactly 1 catches a repeated warning as
    // well as an absent one.
    const auto said = [&summary](const std::string& part) {
        return std::count_if(summary.warnings.begin(), summary.warnings.end(),
                             [&part](const std::string& w) { return Contains(w, part); });
    };
    EXPECT_EQ(said("1 granule carries no acquisition date (AYYYYDDD) in the name and is left "
                   "out: \"/data/modis/week01/scene.hdf\""),
              1);
    EXPECT_EQ(said("1 granule carries no tile (hHHvVV) in the name and is left out: "
                   "\"/data/modis/week01/MOD09Q1.A2009001.global.hdf\""),
              1);
}

// A later run of the grouped folder finds the mosaics of the first as its own, never as
// granules of no date; a run without grouping does so too, and never mosaics them again.
TEST(GranuleFilters, DatedMosaicsOfAnEarlierRunAreNoGranules) {
    for (const bool grouped : {true, false}) {
        RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 0", 2);
        in.mosaic = true;
        in.granules.groupByDate = grouped;
        MemoryFileSystem fs;
        fs.addFile("/data/modis/week01", GranuleOf("A2009001", "h20v02"));
        // Built the way the planner names a mosaic: folder, date, _mos_b and band. It ends in .hdf
        // like a granule, so only this pattern tells the two apart.
        fs.addFile("/data/modis/week01", "week01_A2009001_mos_b1.hdf");
        Plan plan;
        CreateBatch(in, fs, plan);
        ASSERT_EQ(plan.folders.size(), 1u);
        EXPECT_EQ(plan.folders[0].granules,
                  std::vector<std::string>{GranuleOf("A2009001", "h20v02")})
            << grouped;
        // The mosaic isn't dropped silently: the plan lists it apart from the granules.
        EXPECT_EQ(plan.folders[0].skippedMosaics,
                  std::vector<std::string>{"week01_A2009001_mos_b1.hdf"});
    }
}

// The layers of a folder are read from a granule, never from a mosaic of a date an earlier
// run left first in the listing (one band of one date, not the product's layers).
TEST(GranuleFilters, LayersAreNotReadFromADatedMosaic) {
    // The mosaic's name is in upper case, so recognising it must not depend on case. Only the
    // granule has an entry in the reader's table.
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 0 1", 3);
    in.engine = FindEngine("gdal");
    in.mosaic = true;
    in.granules.groupByDate = true;
    MemoryFileSystem fs;
    fs.addFile("/data/modis/week01", "WEEK01_A2009001_MOS_B1.HDF");
    fs.addFile("/data/modis/week01", GranuleOf("A2009001", "h20v02"));
    test::TableGranuleReader reader;
    reader.granules[GranuleOf("A2009001", "h20v02")] = test::Mod09q1C5();
    const Plan plan = PlanBatch(in, fs, &reader);
    // The reader records each path it is asked for. A single entry shows that the mosaic wasn't
    // tried before the granule.
    ASSERT_EQ(reader.asked.size(), 1u);
    EXPECT_EQ(reader.asked[0], "/data/modis/week01/" + GranuleOf("A2009001", "h20v02"));
    // One date with bands 1 and 3 selected.
    EXPECT_EQ(plan.jobs.size(), 2u);
}

// The text in says need only be a part of the error's message.
struct RefusalCase {
    const char* name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    GranuleChoice choice;
    AreaOfInterest area;
    const char* says;
};

class GranuleChoiceRefusals : public ::testing::TestWithParam<RefusalCase> {};

// The folder holds a valid granule, so the refusal can come only from the choice or the area.
TEST_P(GranuleChoiceRefusals, SayWhatIsWrongAndWriteNothing) {
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1", 1);
    in.granules = GetParam().choice;
    in.areaOfInterest = GetParam().area;
    MemoryFileSystem fs;
    fs.addFile("/data/modis/week01", GranuleOf("A2009001", "h20v02"));
    try {
        CreateBatch(in, fs);
        // FAIL returns from the test, so the file checks below run only after a refusal. An
        // exception of another type isn't caught here and fails the test too.
        FAIL() << "no refusal";
    } catch (const BatchError& error) {
        EXPECT_TRUE(Contains(error.what(), GetParam().says)) << error.what();
    }
    // Neither the script nor the list may exist, so the settings have to be checked before the
    // first file is written.
    EXPECT_FALSE(fs.hasFile("/data/modis/!process-modis.sh"));
    EXPECT_FALSE(fs.hasFile("/data/modis/week01/files.prm"));
}

// Four zeros stand for an area that isn't set, as the message expected by TilesFromNoArea shows.
const AreaOfInterest NoArea{"0", "0", "0", "0"};

// 2009 has no 29 February, and h36 lies one past the MODIS grid's last column, h35. The messages
// tell the first date from the last, so a case must fill the end it expects to be named.
INSTANTIATE_TEST_SUITE_P(
    BadDatesTilesAndAreas, GranuleChoiceRefusals,
    ::testing::Values(RefusalCase{"FirstAfterLast", Dated("2009-01-02", "2009-01-01"), NoArea,
                                  "The first date 2009-01-02 lies after the last date 2009-01-01"},
                      RefusalCase{"NoSuchDay", Dated("2009-02-29", ""), NoArea,
                                  "The first date takes a date of the calendar as YYYY-MM-DD, not "
                                  "\"2009-02-29\""},
                      RefusalCase{"NotIso", Dated("", "01/02/2009"), NoArea,
                                  "The last date takes a date"},
                      RefusalCase{"TileOutOfTheGrid", OfTiles("h36v02"), NoArea,
                                  "\"h36v02\", which names no tile"},
                      RefusalCase{"BackwardRange", OfTiles("h21-20v02"), NoArea, "names no tile"},
                      RefusalCase{"TilesFromNoArea", GranuleChoice{false, "", "", "", true}, NoArea,
                                  "no area is set"}),
    [](const auto& info) { return info.param.name; });

// A granule's job keeps its record's name whatever the filters and the grouping, so that
// what one run did another finds done; each date's mosaic of a band has a name of its own.
TEST(SeasonRecords, JobLabelsStayWithTheGranuleAndApartByDate) {
    // One tile on three dates gives the plain plan jobs 0, 1 and 2. The filter drops the first
    // date, so job 0 of the filtered plan must carry the label of plain job 1.
    RunSettings in = test::PosixRun(ScriptType::PosixShell, "1 0", 2);
    MemoryFileSystem fs;
    for (const std::string& date : Dates) {
        fs.addFile("/data/modis", GranuleOf(date, "h20v02"));
    }
    const Plan plain = PlanBatch(in, fs);
    in.granules.groupByDate = true;
    // This is day 009 itself, so the granule of A2009009 is kept as the first day of the range.
    in.granules.from = "2009-01-09";
    const Plan filtered = PlanBatch(in, fs);
    ASSERT_EQ(filtered.jobs.size(), 2u);
    EXPECT_EQ(filtered.job(0).label, plain.job(1).label);
    EXPECT_EQ(filtered.job(1).label, plain.job(2).label);
    // Grouping and the first date stay set from above: two dates are left, with one mosaic of band
    // 1 each.
    in.mosaic = true;
    const Plan mosaics = PlanBatch(in, fs);
    ASSERT_EQ(mosaics.jobs.size(), 2u);
    EXPECT_EQ(mosaics.job(0).label, "A2009009 band 1");
    EXPECT_EQ(mosaics.job(1).label, "A2009017 band 1");
}

} // namespace
} // namespace quarvel
