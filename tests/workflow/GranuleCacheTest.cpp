/*
 * Checks that granule metadata, and the errors of unreadable granules, are kept in a cache file
 * between runs and are used again only while they still hold. The fixture runs a caching reader
 * over an in-memory file system and a table-driven inner reader that records the paths it is asked
 * for; what it was asked shows what the cache could not answer. Later tests change a granule,
 * damage the cache file, take its text format through a round trip, and finally go through the
 * whole planning and writing of a run. A run has to save its cache before the next one can profit
 * from it.
 */
#include "workflow/GranuleCache.h"

#include "core/GranuleError.h"
#include "tests/core/MemoryFileSystem.h"
#include "tests/core/RunSetups.h"
#include "tests/core/TableGranuleReader.h"
#include "workflow/Workflow.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

namespace quarvel {
namespace {

using test::MemoryFileSystem;
using test::TableGranuleReader;

const std::string Source = "/data/modis/";
const std::string CachePath = "/data/modis/.quarvel/granules.cache";

// A source folder of two readable granules and one broken download, read through the cache.
class GranuleCache : public ::testing::Test {
protected:
    // Broken.hdf exists as a file but gets no entry in the inner reader's table, so reading it
    // throws. The contents matter too: "granule one" and "granule two" are both 11 bytes long,
    // which the changed-granule and damage cases rely on.
    GranuleCache() {
        fs.addFolder("/data/modis/week01");
        fs.addFile("/data/modis/week01", "A1.hdf", "granule one");
        fs.addFile("/data/modis/week01", "A2.hdf", "granule two");
        fs.addFile("/data/modis/week01", "Broken.hdf", "cut");
        inner.granules["A1.hdf"] = test::Mod09q1C5();
        inner.granules["A2.hdf"] = test::Mod09q1C5();
    }

    static std::string PathOf(const std::string& name) { return Source + "week01/" + name; }

    // Reads every granule of week01 through a fresh cache, as one run does, and saves it.
    // Gives the names the inner reader was asked for.
    std::vector<std::string> Run(const std::vector<std::string>& names = {"A1.hdf", "A2.hdf",
                                                                          "Broken.hdf"}) {
        // Cleared so that the result holds this run's requests only, not those of earlier runs in
        // the same test.
        inner.asked.clear();
        // A new object for each run, so what it knows from an earlier run can only have come
        // through the file. "table" names the inner reader in the cache's first line; a cache
        // written under another name is ignored.
        const CachingGranuleReader cache(inner, fs, Source, "table");
        for (const std::string& name : names) {
            try {
                // The error is swallowed because an unreadable granule is a result to be cached
                // like the others, and the remaining names must still be read.
                cache.read(PathOf(name));
            } catch (const GranuleError&) {
            }
        }
        cache.save(fs);
        std::vector<std::string> asked;
        for (const std::string& path : inner.asked) {
            // Keeps what follows the last slash: "/data/modis/week01/A1.hdf" gives "A1.hdf".
            asked.push_back(path.substr(path.find_last_of('/') + 1));
        }
        return asked;
    }

    // Gives nullopt both when there is no cache file and when its text does not parse, so the
    // tests assert a value before they look into it.
    std::optional<GranuleCacheEntries> Stored() const {
        const std::optional<std::string> text = fs.read(CachePath);
        return text ? ParseGranuleCache("table", *text) : std::nullopt;
    }

    MemoryFileSystem fs;
    TableGranuleReader inner;
};

TEST_F(GranuleCache, ASecondRunReadsNoGranule) {
    EXPECT_EQ(Run().size(), 3u);
    // Empty also means that the broken granule was not tried again: its error came from the cache.
    EXPECT_TRUE(Run().empty());
    ASSERT_TRUE(Stored().has_value());
    EXPECT_EQ(Stored()->size(), 3u);
}

TEST_F(GranuleCache, AnswersWithWhatTheGranuleHeldAndItsErrorAsFirstRead) {
    Run();
    inner.granules.clear(); // whatever the inner reader would say now is not asked
    const CachingGranuleReader cache(inner, fs, Source, "table");
    const GranuleInfo info = cache.read(PathOf("A1.hdf"));
    EXPECT_EQ(info.product, test::Mod09q1C5().product);
    EXPECT_EQ(info.grids, test::Mod09q1C5().grids);
    EXPECT_EQ(info.layers, test::Mod09q1C5().layers);
    try {
        cache.read(PathOf("Broken.hdf"));
        FAIL() << "read";
    } catch (const GranuleError& e) {
        // The reason, path and detail are compared one by one, since the error is built anew from
        // the cache and must not differ from the one first thrown.
        EXPECT_EQ(e.reason(), GranuleError::Reason::CannotOpen);
        EXPECT_EQ(e.path(), PathOf("Broken.hdf"));
        EXPECT_EQ(e.detail(), "truncated");
    }
    EXPECT_EQ(cache.innerReads(), 0u);
}

struct ChangeCase {
    std::string name;
    friend void PrintTo(const ChangeCase& c, std::ostream* os) { *os << c.name; }
    // The granule's new content: of another size, or of the same size written again (a
    // later modification).
    std::string content;
};

class ChangedGranule : public GranuleCache, public ::testing::WithParamInterface<ChangeCase> {};

// The second run must ask for the rewritten granule alone, and the third for none, which shows
// that the new stamp replaced the old one in the file.
TEST_P(ChangedGranule, IsReadAgainAndOnlyIt) {
    Run();
    fs.write(PathOf("A2.hdf"), GetParam().content, WriteMode::Create);
    EXPECT_EQ(Run(), std::vector<std::string>{"A2.hdf"});
    EXPECT_TRUE(Run().empty());
}

// "granule 2!!" has 11 characters, as many as "granule two", so only the modification time can
// give that change away.
INSTANTIATE_TEST_SUITE_P(SizeOrTime, ChangedGranule,
                         ::testing::Values(ChangeCase{"OtherSize", "granule two, longer"},
                                           ChangeCase{"SameSizeLater", "granule 2!!"}),
                         [](const ::testing::TestParamInfo<ChangeCase>& info) {
                             return info.param.name;
                         });

// The saved cache holds what the latest run read, not a union with older runs. The two entries
// left are A1.hdf and the error of Broken.hdf.
TEST_F(GranuleCache, AGranuleNoLongerReadDropsOut) {
    Run();
    Run({"A1.hdf", "Broken.hdf"});
    ASSERT_TRUE(Stored().has_value());
    EXPECT_EQ(Stored()->count(PathOf("A2.hdf")), 0u);
    EXPECT_EQ(Stored()->size(), 2u);
}

TEST_F(GranuleCache, AnUnchangedCacheIsNotWrittenAgain) {
    Run();
    // The stamp's modification time shows a rewrite even if the same bytes were written, which
    // comparing the contents would miss.
    const std::optional<FileStamp> before = fs.stamp(CachePath);
    Run();
    ASSERT_TRUE(before.has_value());
    EXPECT_EQ(fs.stamp(CachePath)->modified, before->modified);
}

struct DamageCase {
    std::string name;
    // A plain function pointer, so the lambdas in the table can have no captures.
    friend void PrintTo(const DamageCase& c, std::ostream* os) { *os << c.name; }
    // What to make of the good cache's text.
    std::string (*damage)(const std::string& text);
};

// Replaces the first occurrence only, and returns the text unchanged when there is none; the
// damage test asserts a difference, so a pattern that no longer matches the format fails there and
// does not pass unnoticed.
std::string Replaced(std::string text, const std::string& from, const std::string& to) {
    const std::size_t at = text.find(from);
    return at == std::string::npos ? text : text.replace(at, from.size(), to);
}

class DamagedCache : public GranuleCache, public ::testing::WithParamInterface<DamageCase> {};

TEST_P(DamagedCache, IsIgnoredAndRewritten) {
    Run();
    const std::string good = fs.file(CachePath);
    const std::string damaged = GetParam().damage(good);
    ASSERT_NE(damaged, good);
    fs.write(CachePath, damaged, WriteMode::Create);
    // All three granules are read again: one bad line discards the whole cache, not just the entry
    // it belongs to.
    EXPECT_EQ(Run().size(), 3u);
    // The granules kept their stamps, so the rewritten cache must equal the undamaged one byte for
    // byte.
    EXPECT_EQ(fs.file(CachePath), good);
}

INSTANTIATE_TEST_SUITE_P(
    AnyDamage, DamagedCache,
    ::testing::Values(
        DamageCase{"Empty", [](const std::string&) { return std::string(); }},
        DamageCase{"Binary", [](const std::string&) { return std::string("\x0e\x03\x13\x01", 4); }},
        DamageCase{"OtherVersion",
                   [](const std::string& t) { return Replaced(t, "cache 1 ", "cache 2 "); }},
        DamageCase{
            "OtherReader",
            [](const std::string& t) { return Replaced(t, "cache 1 table", "cache 1 gdal"); }},
        DamageCase{"CutShort", [](const std::string& t) { return t.substr(0, t.size() / 2); }},
        DamageCase{"EndCountWrong",
                   [](const std::string& t) { return Replaced(t, "end\t3", "end\t4"); }},
        DamageCase{"SizeNotANumber",
                   [](const std::string& t) { return Replaced(t, "\t11\t", "\t1x\t"); }},
        DamageCase{"LayerBeforeAnyGranule",
                   [](const std::string& t) {
                       // The first line that starts with "granule" gets a layer line put before
                       // it, which then has no granule to belong to.
                       return Replaced(t, "\ngranule", "\nlayer\ta\tb\tint16\t1\t1\ngranule");
                   }},
        DamageCase{"LayerAfterAnError",
                   [](const std::string& t) {
                       // The last entry before the end line is Broken.hdf, which holds an error
                       // and so can take no layers.
                       return Replaced(t, "\nend", "\nlayer\ta\tb\tint16\t1\t1\nend");
                   }},
        DamageCase{"UnknownReason",
                   [](const std::string& t) { return Replaced(t, "cannot-open", "lost"); }},
        DamageCase{"BadEscape", [](const std::string& t) { return Replaced(t, "A1", "A%1"); }},
        DamageCase{"LineAfterTheEnd", [](const std::string& t) { return t + "grid\tX\n"; }}),
    [](const ::testing::TestParamInfo<DamageCase>& info) { return info.param.name; });

TEST_F(GranuleCache, ARecordsFolderThatIsALinkIsNeitherReadNorWritten) {
    fs.addFolder("/elsewhere/records");
    fs.addFolderAlias("/data/modis/.quarvel", "/elsewhere/records");
    Run();
    // The second run reads everything again, so nothing was kept. The check below makes sure that
    // the first run did not write through the link either.
    EXPECT_EQ(Run().size(), 3u);
    EXPECT_FALSE(fs.hasFile("/elsewhere/records/granules.cache"));
}

TEST(GranuleCacheText, KeepsNamesWithTabsNewlinesAndPercentSigns) {
    GranuleCacheEntries entries;
    CachedRead read;
    // The negative modification time has to keep its sign through the text.
    read.stamp = {12, -3};
    read.info = std::make_shared<const GranuleInfo>(
        test::Granule("MOD%09", "Grid\twith tab", {"a\nb", "c%d"}));
    // Tabs separate the fields, newlines end the lines and % starts an escape, so each of them in
    // a path, name or detail must be escaped to come back whole.
    entries["/d/we\tek/a\r\n%.hdf"] = read;
    CachedRead error;
    error.reason = GranuleError::Reason::UnreadableLayer;
    error.detail = "NDVI: line 1\nline 2";
    entries["/d/b.hdf"] = error;
    const std::optional<GranuleCacheEntries> back =
        ParseGranuleCache("r", GranuleCacheText("r", entries));
    ASSERT_TRUE(back.has_value());
    ASSERT_EQ(back->size(), 2u);
    const CachedRead& first = back->at("/d/we\tek/a\r\n%.hdf");
    EXPECT_EQ(first.stamp.size, 12u);
    EXPECT_EQ(first.stamp.modified, -3);
    ASSERT_NE(first.info, nullptr);
    EXPECT_EQ(first.info->product, "MOD%09");
    EXPECT_EQ(first.info->grids, read.info->grids);
    EXPECT_EQ(first.info->layers, read.info->layers);
    const CachedRead& second = back->at("/d/b.hdf");
    // A null info marks an entry as an error; only then do its reason and detail count.
    EXPECT_EQ(second.info, nullptr);
    EXPECT_EQ(second.reason, GranuleError::Reason::UnreadableLayer);
    EXPECT_EQ(second.detail, error.detail);
}

// Granules of one product and shape follow each other in a cache: their metadata is read into
// one, shared, and only while it is the same.
TEST(GranuleCacheText, SharesTheMetadataOfGranulesThatFollowOneOfTheSame) {
    const GranuleInfo vi =
        test::Granule("MOD13Q1", "MODIS_Grid_16DAY_250m_500m_VI", {"NDVI", "EVI", "VI Quality"});
    GranuleInfo wider = vi;
    wider.layers.back().columns = 4800;
    GranuleInfo fewer = vi;
    fewer.layers.pop_back();
    GranuleInfo otherGrid = vi;
    otherGrid.grids.push_back("MODIS_Grid_Other");
    const GranuleInfo reflectance = test::Mod09q1C5();
    GranuleCacheEntries entries;
    // The paths are in alphabetical order, which is the order of the entries in the text, so
    // neighbours here are neighbours for the parser. Each variant stands between two plain `vi`
    // granules to test the change in both directions.
    const std::vector<std::pair<std::string, const GranuleInfo*>> table = {
        {"/d/a.hdf", &vi}, {"/d/b.hdf", &vi},          {"/d/c.hdf", &wider}, {"/d/d.hdf", &vi},
        {"/d/f.hdf", &vi}, {"/d/g.hdf", &reflectance}, {"/d/h.hdf", &vi},    {"/d/i.hdf", &fewer},
        {"/d/j.hdf", &vi}, {"/d/k.hdf", &otherGrid},   {"/d/l.hdf", &vi}};
    for (const auto& [path, info] : table) {
        // Each entry gets an object of its own, even where the metadata is equal, so sharing found
        // after parsing is the parser's doing.
        entries[path].info = std::make_shared<const GranuleInfo>(*info);
    }
    entries["/d/e.hdf"].detail = "truncated"; // an error between d and f
    const std::string text = GranuleCacheText("r", entries);
    const std::optional<GranuleCacheEntries> back = ParseGranuleCache("r", text);
    ASSERT_TRUE(back.has_value());
    // The eleven granules of the table and the one error.
    ASSERT_EQ(back->size(), 12u);
    for (const auto& [path, info] : table) {
        const CachedRead& read = back->at(path);
        ASSERT_NE(read.info, nullptr) << path;
        EXPECT_EQ(read.info->product, info->product) << path;
        EXPECT_EQ(read.info->grids, info->grids) << path;
        EXPECT_EQ(read.info->layers, info->layers) << path;
    }
    // Gives the address, since the checks below ask whether two entries share one object, not
    // whether their contents are equal.
    const auto info = [&back](const char* path) { return back->at(path).info.get(); };
    EXPECT_EQ(info("/d/a.hdf"), info("/d/b.hdf"));
    EXPECT_NE(info("/d/b.hdf"), info("/d/c.hdf"));
    EXPECT_NE(info("/d/c.hdf"), info("/d/d.hdf"));
    // The error entry e lies between these two and must not end the sharing.
    EXPECT_EQ(info("/d/d.hdf"), info("/d/f.hdf"));
    EXPECT_NE(info("/d/f.hdf"), info("/d/g.hdf"));
    // A layer fewer, or a grid more, than the granule before is not its metadata.
    EXPECT_NE(info("/d/h.hdf"), info("/d/i.hdf"));
    // The granule before has one layer fewer here, so comparing only the layers they have in
    // common would wrongly share.
    EXPECT_NE(info("/d/i.hdf"), info("/d/j.hdf"));
    EXPECT_NE(info("/d/j.hdf"), info("/d/k.hdf"));
    EXPECT_NE(info("/d/k.hdf"), info("/d/l.hdf"));
    EXPECT_EQ(back->at("/d/e.hdf").info, nullptr);
    // Sharing is a matter of memory only: writing the parsed entries gives the same text again.
    EXPECT_EQ(GranuleCacheText("r", *back), text);
}

// Through the run as the front ends make it: the write phase keeps the cache, the status look
// only reads it, and a second run warns as the first without reading a granule.
class CachedRun : public GranuleCache {
protected:
    CachedRun() { settings = test::PosixRun(ScriptType::PosixShell, "1 0 1", 3); }

    // Makes a new RunReader for each call, as a new start of the program would, and gives the
    // warnings for comparison between runs.
    std::vector<std::string> Write() {
        const RunReader reader(settings, GdalAccess(&inner), false);
        return WriteRun(settings, fs, reader, GdalAccess(&inner), false).summary.warnings;
    }

    RunSettings settings;
};

TEST_F(CachedRun, ASecondRunReadsNothingAndWarnsTheSame) {
    const std::vector<std::string> first = Write();
    // Without this check the test would also pass if the run never asked the inner reader at all.
    ASSERT_FALSE(inner.asked.empty());
    ASSERT_TRUE(std::any_of(first.begin(), first.end(), [](const std::string& w) {
        return w.find("Broken.hdf") != std::string::npos;
    }));
    inner.asked.clear();
    EXPECT_EQ(Write(), first);
    EXPECT_TRUE(inner.asked.empty());
}

TEST_F(CachedRun, AStatusLookWritesNoCacheButUsesOne) {
    const RunReader reader(settings, GdalAccess(&inner), false);
    PlanRun(settings, fs, reader);
    EXPECT_FALSE(fs.hasFile(CachePath));
    Write();
    // Forgets the requests of the first look and of the write, so that the check covers only the
    // look that follows.
    inner.asked.clear();
    PlanRun(settings, fs, reader);
    EXPECT_TRUE(inner.asked.empty());
}

} // namespace
} // namespace quarvel
