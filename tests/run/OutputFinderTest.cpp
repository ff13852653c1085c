/*
 * Tests the finder that MakeDiskOutputFinder returns, on real files in a temporary folder. Each
 * case makes A's files, lets one finder list them, then adds B's files or folders and asks that
 * same finder whether a B output exists. The order matters: B's entries appear only after the
 * first search, so an answer taken from the earlier listing would be wrong. A separate test covers
 * a folder that does not exist.
 */
#include "run/OutputFinder.h"

#include "core/BatchError.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

namespace quarvel {
namespace {

namespace fs = std::filesystem;

struct FindCase {
    const char* name;
    friend void PrintTo(const FindCase& c, std::ostream* os) { *os << c.name; }
    std::vector<std::string> filesBefore; // there when a first job's outputs are looked for
    std::vector<std::string> filesAfter;  // added before the second job's
    std::vector<std::string> foldersAfter;
    bool secondFound;
};

// The disk's finder on a real folder: it first finds A's outputs (and so learns their layer
// names), then is asked for B's.
class DiskOutputFinder : public ::testing::TestWithParam<FindCase> {
protected:
    void SetUp() override {
        folder_ = fs::temp_directory_path() /
                  ("quarvel-finder-" + std::string(GetParam().name) + "-" +
                   std::to_string(::testing::UnitTest::GetInstance()->random_seed()));
        // The seed can repeat between runs, so a folder left by a run that never reached TearDown
        // is emptied first.
        fs::remove_all(folder_);
        fs::create_directories(folder_);
    }
    void TearDown() override { fs::remove_all(folder_); }
    // The temporary stream closes at the end of the statement, so the one-byte file is on disk
    // before the next call.
    void touch(const std::string& name) { std::ofstream(folder_ / name).put('x'); }
    std::string folder() const { return folder_.string(); }

    fs::path folder_;
};

TEST_P(DiskOutputFinder, FindsOnlyFilesWhetherTheirLayersWereSeenBeforeOrNot) {
    const FindCase& c = GetParam();
    for (const std::string& name : c.filesBefore) {
        touch(name);
    }
    const std::unique_ptr<OutputFinder> finder = MakeDiskOutputFinder();
    std::vector<std::string> first = finder->find(folder(), "A_res.*.tif");
    // Sorted because the test relies on no particular order from find.
    std::sort(first.begin(), first.end());
    EXPECT_EQ(first, (std::vector<std::string>{"A_res.b01.tif", "A_res.b03.tif"}));
    for (const std::string& name : c.filesAfter) {
        touch(name);
    }
    for (const std::string& name : c.foldersAfter) {
        // The folder is named like an output whose layer, b01, was already seen with A, so only
        // its being a folder can make the answer false.
        fs::create_directories(folder_ / name);
    }
    EXPECT_EQ(finder->any(folder(), "B_res.*.tif"), c.secondFound);
}

// In NoneYet, B_res.tif has one dot where B_res.*.tif needs two, so it does not match.
INSTANTIATE_TEST_SUITE_P(
    OutputFinder, DiskOutputFinder,
    ::testing::Values(
        FindCase{
            "SameLayers", {"A_res.b01.tif", "A_res.b03.tif", "A.hdf"}, {"B_res.b03.tif"}, {}, true},
        FindCase{"OtherLayers", {"A_res.b01.tif", "A_res.b03.tif"}, {"B_res.ndvi.tif"}, {}, true},
        FindCase{"NoneYet", {"A_res.b01.tif", "A_res.b03.tif"}, {"B.hdf", "B_res.tif"}, {}, false},
        FindCase{
            "AFolderIsNoOutput", {"A_res.b01.tif", "A_res.b03.tif"}, {}, {"B_res.b01.tif"}, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(OutputFinder, AMissingFolderIsAnErrorNamingIt) {
    const std::unique_ptr<OutputFinder> finder = MakeDiskOutputFinder();
    const std::string missing = (fs::temp_directory_path() / "quarvel-no-such-folder").string();
    try {
        finder->find(missing, "*.tif");
        FAIL() << "no error";
    } catch (const BatchError& e) {
        // The message is checked in two pieces because the temporary path around the folder's name
        // differs between machines.
        EXPECT_NE(std::string(e.what()).find("Cannot read the folder"), std::string::npos)
            << e.what();
        EXPECT_NE(std::string(e.what()).find("quarvel-no-such-folder"), std::string::npos)
            << e.what();
    }
}

} // namespace
} // namespace quarvel
