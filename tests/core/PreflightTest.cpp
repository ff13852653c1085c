#include "BatchRun.h"
#include "MemoryFileSystem.h"

#include "TextDiff.h"

#include <gtest/gtest.h>

#include <functional>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

// A setup that draws no warning: MRT installed with its data tables, one folder of granules,
// a pattern as long as the product's band count.
struct CleanSetup {
    CleanSetup() {
        in.txtSourceDir = R"(D:\modis\)";
        in.txtMRTDir = R"(C:\MRT\bin\)";
        in.txtBands = "1 0 1";
        in.cmbRes = "250";
        job.productBandCount = 3;
        fs.addFile(R"(C:\MRT\bin)", "resample.exe");
        fs.addFile(R"(C:\MRT\bin)", "mrtmosaic.exe");
        fs.addFile(R"(C:\MRT\data)", "datum.txt");
        fs.addFile(R"(C:\MRT\data)", "spheroid.txt");
        fs.addFile(R"(D:\modis\week01)", "A1.hdf");
    }

    BatchInputs in;
    BatchJob job;
    MemoryFileSystem fs;
};

struct PreflightCase {
    const char* name;
    std::function<void(CleanSetup&)> change;
    std::vector<std::string> warnings;
    friend void PrintTo(const PreflightCase& c, std::ostream* os) { *os << c.name; }
};

class PreflightTest : public ::testing::TestWithParam<PreflightCase> {};

TEST_P(PreflightTest, WarnsAndStillWrites) {
    CleanSetup setup;
    GetParam().change(setup);
    const RunSummary summary = CreateBatch(setup.in, setup.job, setup.fs);
    EXPECT_EQ(summary.warnings, GetParam().warnings);
    EXPECT_TRUE(setup.fs.hasFile(summary.batchPath));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PreflightTest,
    ::testing::Values(
        PreflightCase{"Clean", [](CleanSetup&) {}, {}},
        PreflightCase{"PatternTooLong",
                      [](CleanSetup& s) { s.in.txtBands = "1 0 1 1 1"; },
                      {"The band pattern \"1 0 1 1 1\" gives 5 bands but the product has 3: "
                       "bands 4 to 5 will be ignored"}},
        PreflightCase{"PatternTooShort",
                      [](CleanSetup& s) { s.in.txtBands = "11"; },
                      {"The band pattern \"11\" gives 2 bands but the product has 3: band 3 will "
                       "be taken as 0 (not selected)"}},
        PreflightCase{"NoProductNoPatternWarning",
                      [](CleanSetup& s) {
                          s.job.productBandCount = 0;
                          s.in.txtBands = "1";
                      },
                      {}},
        PreflightCase{
            "MissingResample",
            [](CleanSetup& s) { s.in.txtMRTDir = R"(C:\elsewhere\bin\)"; },
            {R"(The MRT folder holds no resample program: "C:\elsewhere\bin\")",
             R"(The MRT data folder lacks datum.txt and spheroid.txt: "C:\elsewhere\data\")"}},
        PreflightCase{"MosaicNeedsMrtmosaicToo",
                      [](CleanSetup& s) {
                          s.in.chkMosaic = 1;
                          s.in.txtMRTDir = R"(C:\elsewhere\bin\)";
                          s.fs.addFile(R"(C:\elsewhere\data)", "datum.txt");
                      },
                      {R"(The MRT folder holds no resample program: "C:\elsewhere\bin\")",
                       R"(The MRT folder holds no mrtmosaic program: "C:\elsewhere\bin\")",
                       R"(The MRT data folder lacks spheroid.txt: "C:\elsewhere\data\")"}},
        PreflightCase{"ProgramsWithoutExtensionCount",
                      [](CleanSetup& s) {
                          s.in.txtMRTDir = R"(C:\mrt\bin\)";
                          s.fs.addFile(R"(C:\mrt\bin)", "resample");
                          s.fs.addFile(R"(C:\mrt\data)", "datum.txt");
                          s.fs.addFile(R"(C:\mrt\data)", "spheroid.txt");
                      },
                      {}},
        PreflightCase{"FolderWithoutGranules",
                      [](CleanSetup& s) { s.fs.addFolder(R"(D:\modis\week02)"); },
                      {R"(The folder holds no granules: "D:\modis\week02")"}},
        PreflightCase{"UnreadableFolderNamedOnce",
                      [](CleanSetup& s) {
                          s.fs.addFile(R"(D:\modis\#2)", "B1.hdf");
                          s.fs.addFile(R"(D:\modis\#2)", "B=2.hdf");
                      },
                      {R"(MRT cannot read a path holding #, = or $(: "D:\modis\#2")"}},
        PreflightCase{
            "UnreadableGranuleNamedEach",
            [](CleanSetup& s) {
                s.fs.addFile(R"(D:\modis\week01)", "B=2.hdf");
                s.fs.addFile(R"(D:\modis\week01)", "C$(x).hdf");
                s.fs.addFile(R"(D:\modis\week01)", "D$x.hdf");
            },
            {R"(MRT cannot read a path holding #, = or $(: "D:\modis\week01\B=2.hdf")",
             R"(MRT cannot read a path holding #, = or $(: "D:\modis\week01\C$(x).hdf")"}}),
    test::CaseName());

} // namespace
} // namespace quarvel
