// The GDAL engine's quality step as the plan and the scripts carry it, and the rules it reads.

#include "MemoryFileSystem.h"
#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/plan/CreateBatch.h"
#include "core/quality/QualityRules.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

// The granule name has a lower-case tile, h20v03, but output names carry it in upper case and
// without .hdf. Base is therefore spelled out here and not cut from Granule.
const std::string Grid500 = "MOD_Grid_500m_Surface_Reflectance";
const std::string Granule = "MOD09A1.A2009001.h20v03.006.hdf";
const std::string Base = "MOD09A1.A2009001.H20V03.006";

// Every granule is a MOD09A1 (or what `product` says) with its nine layers.
class Mod09a1Reader : public GranuleReader {
public:
    // The path is ignored, so a test controls what a granule seems to hold through `product`
    // alone. The grid and the layers stay the same whatever the product is.
    GranuleInfo read(const std::string&) const override {
        GranuleInfo info;
        info.product = product;
        info.grids = {Grid500};
        // This order gives the positions in bandPattern: places 1 to 7 are the bands, 8 is the qc
        // layer and 9 is the state layer. Reordering the names would change what each pattern in
        // the tests selects.
        for (const char* name :
             {"sur_refl_b01", "sur_refl_b02", "sur_refl_b03", "sur_refl_b04", "sur_refl_b05",
              "sur_refl_b06", "sur_refl_b07", "sur_refl_qc_500m", "sur_refl_state_500m"}) {
            info.layers.push_back({name, Grid500, "int16", 2400, 2400});
        }
        return info;
    }
    // Public and not const so that a refusal case can rename the product before the plan is made.
    std::string product = "MOD09A1";
};

// Holds a run that is complete except for the band pattern and the quality choices, which each
// test sets before it calls plan(). Settings, file system and reader are members, so GoogleTest
// builds them anew for each test and a script written by one is not seen by another.
class QualityRun : public ::testing::Test {
protected:
    QualityRun() {
        in.scriptType = ScriptType::PosixShell;
        // GDAL's own warper: a step a layer, so each warp of the step's layers is its own.
        in.engine = FindEngine("gdalwarp");
        in.sourceFolder = "/data/modis/";
        in.projection = Projection::Geographic;
        in.pixelSize = "0.005";
        in.quality.program = "/opt/quarvel/quarvel-quality";
        // The granule is registered under a subfolder of sourceFolder, while the tests find the
        // script in sourceFolder itself.
        fs.addFile("/data/modis/week01", Granule);
    }

    // Runs the whole batch creation, which also writes the script into `fs`. The settings are read
    // at this call, so changes to `in` or `reader` must come first. A BatchError passes through to
    // the caller.
    Plan plan() {
        Plan plan;
        CreateBatch(in, fs, plan, &reader);
        return plan;
    }
    // For sur_refl_b01 this gives MOD09A1.A2009001.H20V03.006_res.sur_refl_b01.tif. Indices use
    // the same pattern with their upper-case name, such as NDVI, in place of the layer.
    std::string Output(const std::string& layer) const { return Base + "_res." + layer + ".tif"; }

    RunSettings in = InitialRunSettings();
    MemoryFileSystem fs;
    Mod09a1Reader reader;
};

// Builds the GDAL subdataset name of a layer. The double quotes around the granule are part of the
// name itself, so the shell script has to wrap the whole argument in single quotes.
std::string Layer(const std::string& name) {
    return "HDF4_EOS:EOS_GRID:\"" + Granule + "\":" + Grid500 + ":" + name;
}

TEST_F(QualityRun, WarpsTheQaLayersForTheStepAloneAndRemovesThemAfterIt) {
    in.bandPattern = "1 0 0 0 0 0 0 0 0";
    in.quality.quality = "good";
    // The job is copied because the Plan it comes from is a temporary that ends with this
    // statement.
    const Job job = plan().job(0);
    // Three warps (b01, qc, state), the quality step and two removals make six. This is an ASSERT
    // because the lines below index into the steps.
    ASSERT_EQ(job.steps.size(), 6u);
    // gdalwarp takes the source next to last and the destination last, so this checks what the
    // second warp reads, and the next check what the third one writes.
    EXPECT_EQ(ArgumentsOf(job.steps[1]).at(ArgumentsOf(job.steps[1]).size() - 2),
              Layer("sur_refl_qc_500m"));
    EXPECT_EQ(ArgumentsOf(job.steps[2]).back(), Output("sur_refl_state_500m"));
    EXPECT_EQ(ProgramOf(job.steps[3]), "/opt/quarvel/quarvel-quality");
    // The order of the arguments matters: product, rule, then --layer with the files to be
    // changed, then --input with those only read. Each of the latter two is followed by a layer
    // name and its file.
    EXPECT_EQ(ArgumentsOf(job.steps[3]),
              (std::vector<std::string>{"--product", "MOD09A1", "--quality", "good", "--layer",
                                        "sur_refl_b01", Output("sur_refl_b01"), "--input",
                                        "sur_refl_qc_500m", Output("sur_refl_qc_500m"), "--input",
                                        "sur_refl_state_500m", Output("sur_refl_state_500m")}));
    // A step is a variant. Checking the alternative first gives a plain failure, where std::get on
    // another alternative would throw std::bad_variant_access.
    ASSERT_TRUE(std::holds_alternative<Remove>(job.steps[4]));
    EXPECT_EQ(std::get<Remove>(job.steps[4]).path, Output("sur_refl_qc_500m"));
    EXPECT_EQ(std::get<Remove>(job.steps[5]).path, Output("sur_refl_state_500m"));
    // What stays: the selected layer only.
    EXPECT_EQ(job.expectedOutputs, std::vector<std::string>{Output("sur_refl_b01")});
}

TEST_F(QualityRun, ASelectedQaLayerIsReadFromItsOutputAndKept) {
    // Selects b02, qc and state. With both QA layers already among the outputs nothing extra is
    // warped, so three warps and the step make four, and no removal follows.
    in.bandPattern = "0 1 0 0 0 0 0 1 1";
    in.quality.quality = "0-1=0";
    const Job job = plan().job(0);
    ASSERT_EQ(job.steps.size(), 4u);
    // The QA layers appear as --layer and not as --input because they were selected; they must not
    // be listed a second time.
    EXPECT_EQ(ArgumentsOf(job.steps[3]),
              (std::vector<std::string>{"--product", "MOD09A1", "--quality", "0-1=0", "--layer",
                                        "sur_refl_b02", Output("sur_refl_b02"), "--layer",
                                        "sur_refl_qc_500m", Output("sur_refl_qc_500m"), "--layer",
                                        "sur_refl_state_500m", Output("sur_refl_state_500m")}));
    EXPECT_EQ(job.expectedOutputs.size(), 3u);
}

TEST_F(QualityRun, IndicesReadTheirBandsAndAreOutputsOfTheirOwn) {
    in.bandPattern = "0 0 0 0 0 0 1 0 0";
    // ndvi is given twice on purpose: the plan keeps its first place and drops the repeat, so
    // there is one NDVI output.
    in.quality.indices = "ndvi,evi,ndvi";
    in.quality.physical = true;
    const Job job = plan().job(0);
    // b07 warped; b01, b02 and b03 for the indices; the step; three removals.
    ASSERT_EQ(job.steps.size(), 8u);
    // The step is at index 4, after the warps of b07, b01, b02 and b03. No QA layer is warped,
    // since no quality rule was set. The bands shared by both indices are listed once as inputs.
    const std::vector<std::string> arguments = ArgumentsOf(job.steps[4]);
    EXPECT_EQ(arguments,
              (std::vector<std::string>{"--product", "MOD09A1",      "--physical",
                                        "--index",   "ndvi",         Output("NDVI"),
                                        "--index",   "evi",          Output("EVI"),
                                        "--layer",   "sur_refl_b07", Output("sur_refl_b07"),
                                        "--input",   "sur_refl_b01", Output("sur_refl_b01"),
                                        "--input",   "sur_refl_b02", Output("sur_refl_b02"),
                                        "--input",   "sur_refl_b03", Output("sur_refl_b03")}));
    // Selected layers come first and indices after them. The three input bands are absent because
    // the job removes them at its end.
    EXPECT_EQ(job.expectedOutputs,
              (std::vector<std::string>{Output("sur_refl_b07"), Output("NDVI"), Output("EVI")}));
}

TEST_F(QualityRun, TheQaLayersWarpNearestAndTheStepRunsInTheShellScript) {
    in.bandPattern = "1 0 0 0 0 0 0 0 0";
    in.quality.quality = "good-marginal";
    // The returned plan is dropped; this test needs only the script that the call leaves in `fs`.
    plan();
    const std::string script = fs.file("/data/modis/!process-modis.sh");
    // The program path is quoted while the plain words after it are not. The closing newline makes
    // sure that nothing follows the last input on the command line.
    const std::string quality =
        "'/opt/quarvel/quarvel-quality' --product MOD09A1 --quality good-marginal --layer "
        "sur_refl_b01 " +
        Output("sur_refl_b01") + " --input sur_refl_qc_500m " + Output("sur_refl_qc_500m") +
        " --input sur_refl_state_500m " + Output("sur_refl_state_500m") + "\n";
    const std::size_t step = script.find(quality);
    ASSERT_NE(step, std::string::npos) << script;
    // Nearest neighbour is needed because QA values are packed bit fields: averaging two of them
    // would give a number whose bits describe neither pixel.
    EXPECT_NE(script.find("-r near -et 0.001 -t_srs EPSG:4326 -tr 0.005 0.005 '" +
                          Layer("sur_refl_state_500m") + "'"),
              std::string::npos)
        << script;
    EXPECT_GT(script.find("rm -f '" + Output("sur_refl_qc_500m") + "'"), step) << script;
}

// quarvel-warp warps the layers the step reads with the selected ones, in its one run.
TEST_F(QualityRun, QuarvelWarpWarpsTheStepsLayersInItsOneRun) {
    in.engine = FindEngine("gdal");
    in.bandPattern = "1 0 0 0 0 0 0 0 0";
    in.quality.quality = "good";
    const Job job = plan().job(0);
    // One warp, the quality step and two removals: four steps, where the gdalwarp engine needs six
    // for the same selection.
    ASSERT_EQ(job.steps.size(), 4u);
    const std::vector<std::string> warp = ArgumentsOf(job.steps[0]);
    // The layers close the argument list, one grid:layer=output argument each, so the last three
    // are the selected band followed by the two QA layers.
    const std::vector<std::string> layers(warp.end() - 3, warp.end());
    EXPECT_EQ(layers, (std::vector<std::string>{
                          Grid500 + ":sur_refl_b01=" + Output("sur_refl_b01"),
                          Grid500 + ":sur_refl_qc_500m=" + Output("sur_refl_qc_500m"),
                          Grid500 + ":sur_refl_state_500m=" + Output("sur_refl_state_500m")}));
    EXPECT_EQ(ProgramOf(job.steps[1]), "/opt/quarvel/quarvel-quality");
    EXPECT_EQ(std::get<Remove>(job.steps[2]).path, Output("sur_refl_qc_500m"));
    EXPECT_EQ(std::get<Remove>(job.steps[3]).path, Output("sur_refl_state_500m"));
    EXPECT_EQ(job.expectedOutputs, std::vector<std::string>{Output("sur_refl_b01")});
}

TEST_F(QualityRun, TheStepRunsInTheBatchScript) {
    in.scriptType = ScriptType::WindowsBatch;
    in.sourceFolder = "D:\\modis\\";
    in.quality.program = "C:\\Program Files\\Quarvel\\quarvel-quality.exe";
    // The fixture registered the granule only under the POSIX folder. The changed sourceFolder
    // needs its own entry, or the run would find no granule there.
    fs.addFile("D:\\modis\\week01", Granule);
    in.bandPattern = "1 0 0 0 0 0 0 0 0";
    in.quality.quality = "good";
    Plan made;
    CreateBatch(in, fs, made, &reader);
    const std::string script = fs.file("D:\\modis\\!process-modis.bat");
    // The program path contains a blank, so the batch script must put it in double quotes; cmd
    // would otherwise end the program name at "C:\Program".
    EXPECT_NE(script.find("\"C:\\Program Files\\Quarvel\\quarvel-quality.exe\" --product MOD09A1 "
                          "--quality good --layer sur_refl_b01 " +
                          Output("sur_refl_b01")),
              std::string::npos)
        << script;
    EXPECT_NE(script.find(Output("sur_refl_state_500m")), std::string::npos);
}

struct RefusalCase {
    const char* name;
    // Edits the settings and the reader just before the plan is made, so each case states only how
    // it departs from a run that would be accepted.
    std::function<void(RunSettings&, Mod09a1Reader&)> change;
    const char* message; // a part of it
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
};

// Takes WithParamInterface and not TestWithParam, because QualityRun already derives from
// testing::Test and a second Test base would make the class ambiguous.
class QualityRefusals : public QualityRun, public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(QualityRefusals, SayWhatCannotBeDone) {
    // Selects b01 and b02 for the cases that do not care. It is set before `change` runs so that a
    // case can replace it.
    in.bandPattern = "1 1 0 0 0 0 0 0 0";
    GetParam().change(in, reader);
    try {
        plan();
        // Reached only when nothing was thrown. FAIL also returns from the test, so the script
        // check below runs only after a BatchError.
        FAIL() << "accepted";
    } catch (const BatchError& error) {
        EXPECT_NE(std::string(error.what()).find(GetParam().message), std::string::npos)
            << error.what();
    }
    // A refusal has to come before the script is written, so that no half-valid script is left for
    // someone to run.
    EXPECT_FALSE(fs.hasFile("/data/modis/!process-modis.sh"));
}

INSTANTIATE_TEST_SUITE_P(
    Cases, QualityRefusals,
    ::testing::Values(
        RefusalCase{"Mrt",
                    [](RunSettings& s, Mod09a1Reader&) {
                        s.engine = FindEngine("mrt");
                        s.quality.quality = "good";
                    },
                    "do not have; choose --engine gdal: \"--engine mrt\""},
        RefusalCase{"Mosaic",
                    [](RunSettings& s, Mod09a1Reader&) {
                        s.mosaic = true;
                        s.quality.physical = true;
                    },
                    "not made for mosaics yet"},
        RefusalCase{"ProductWithoutTable",
                    [](RunSettings& s, Mod09a1Reader& r) {
                        // Only the product name changes and the nine layers stay, so the refusal
                        // has to come from the lookup by product and not from a missing layer.
                        r.product = "MCD43A4";
                        s.quality.quality = "good";
                    },
                    "no quality or scale table for the product \"MCD43A4\""},
        RefusalCase{"EviFromTwoBands",
                    [](RunSettings& s, Mod09a1Reader& r) {
                        // The reader still lists b03, yet evi is refused: the bands of an index
                        // are decided by the product's table, not by the layers found in the
                        // granule.
                        r.product = "MOD09Q1";
                        s.quality.indices = "evi";
                    },
                    "--index evi needs reflectance bands that MOD09Q1 does not have"},
        RefusalCase{"NoLayerWithAQaLayer",
                    [](RunSettings& s, Mod09a1Reader&) {
                        // Place 8 is the qc layer. It is a QA layer itself and no other layer
                        // governs it, so the rule would have nothing to act on.
                        s.bandPattern = "0 0 0 0 0 0 0 1 0";
                        s.quality.quality = "good";
                    },
                    "--quality: no layer selected from MOD09A1 has a QA layer"},
        RefusalCase{"NoLayerWithAScale",
                    [](RunSettings& s, Mod09a1Reader&) {
                        // The qc layer again: it holds bit fields and has no scale, so there is
                        // nothing to convert.
                        s.bandPattern = "0 0 0 0 0 0 0 1 0";
                        s.quality.physical = true;
                    },
                    "--physical: no layer selected from MOD09A1 has a scale"},
        RefusalCase{"BadRule", [](RunSettings& s, Mod09a1Reader&) { s.quality.quality = "0-1=0,"; },
                    "bad quality rule \"0-1=0,\" at character 7"},
        RefusalCase{"UnknownIndex",
                    [](RunSettings& s, Mod09a1Reader&) { s.quality.indices = "ndvi,savi"; },
                    "--index takes ndvi, evi or ndwi"}),
    [](const auto& info) { return info.param.name; });

// ---- The rules.

struct RuleCase {
    const char* name;
    std::string text;
    // Characters are counted from 1, and an end that comes too early is reported one past the
    // text: "0-1=0," has six characters, so the missing bit number is at 7.
    std::string problem; // empty: parses
    friend void PrintTo(const RuleCase& c, std::ostream* os) { *os << c.name; }
};

class BitRules : public ::testing::TestWithParam<RuleCase> {};

TEST_P(BitRules, ParseStrictlySayingWhere) {
    const std::string problem = QualityChoiceProblem(GetParam().text);
    EXPECT_EQ(problem, GetParam().problem);
}

// The position points at the start of the offending part. In "2-5<=16" that is the value at
// character 6; bits 2 to 5 are four bits and hold at most 15. "Good" is not taken as the preset,
// since case counts, and so fails as a bit rule.
INSTANTIATE_TEST_SUITE_P(
    Texts, BitRules,
    ::testing::Values(RuleCase{"Preset", "good", ""},
                      RuleCase{"PresetMarginal", "good-marginal", ""},
                      RuleCase{"RangeAndAtMost", "0-1=0,2-5<=2", ""},
                      RuleCase{"OneBit", "15=1", ""}, RuleCase{"WholeWord", "0-31<=4294967295", ""},
                      RuleCase{"Empty", "",
                               "bad quality rule \"\" at character 1: a rule needs at least one "
                               "condition such as 0-1=0"},
                      RuleCase{"Blank", "0-1 =0",
                               "bad quality rule \"0-1 =0\" at character 4: expected \"=\" "
                               "or \"<=\" after the bits"},
                      RuleCase{"TrailingComma", "0-1=0,",
                               "bad quality rule \"0-1=0,\" at character 7: "
                               "expected a bit number from 0 to 31"},
                      RuleCase{"BitAbove31", "32=0",
                               "bad quality rule \"32=0\" at character 1: a bit number "
                               "goes from 0 to 31"},
                      RuleCase{"ReversedRange", "5-2=0",
                               "bad quality rule \"5-2=0\" at character 1: the first "
                               "bit of a range must not be above its last"},
                      RuleCase{"ValueTooWide", "2-5<=16",
                               "bad quality rule \"2-5<=16\" at character 6: 16 "
                               "does not fit in 4 bits"},
                      RuleCase{"GreaterThan", "0-1>=1",
                               "bad quality rule \"0-1>=1\" at character 4: expected "
                               "\"=\" or \"<=\" after the bits"},
                      RuleCase{"Preset typo", "Good",
                               "bad quality rule \"Good\" at character 1: expected a bit "
                               "number from 0 to 31"}),
    [](const auto& info) {
        // GoogleTest allows only letters, digits and underscores in parameter names, so "Preset
        // typo" has to become "Presettypo".
        std::string name = info.param.name;
        name.erase(std::remove(name.begin(), name.end(), ' '), name.end());
        return name;
    });

// Compares Keeps with the same rule written out in plain bit arithmetic. All conditions must hold
// together, and bit 0 is the lowest.
TEST(BitRules, KeepExactlyTheValuesWhoseFieldsPass) {
    const BitRule rule = ParseBitRule("0-1<=1,2-5=3,31=1");
    // The 64 values run through each combination of bits 0 to 5, the two lower fields. Only 12 and
    // 13 pass: 12 is 001100, so bits 0-1 give 0 and bits 2-5 give 3; 14 and 15 fail because bits
    // 0-1 exceed 1.
    for (std::uint32_t low = 0; low < 64; ++low) {
        for (const std::uint32_t high : {0u, 0x80000000u}) {
            // 0x7F00 sets bits 8 to 14, which no condition reads, to show that bits outside the
            // rule do not affect the result.
            const std::uint32_t value = low | high | 0x7F00u;
            const bool expected = (low & 3) <= 1 && ((low >> 2) & 15) == 3 && high != 0;
            EXPECT_EQ(Keeps(rule, value), expected) << value;
        }
    }
}

struct ScaleCase {
    const char* name;
    std::string product;
    std::string layer;
    double raw;
    // Empty when the raw number has no physical value, either because it is a fill value or
    // because it is outside the valid range.
    std::optional<double> value;
    friend void PrintTo(const ScaleCase& c, std::ostream* os) { *os << c.name; }
};

class PhysicalScales : public ::testing::TestWithParam<ScaleCase> {};

TEST_P(PhysicalScales, FollowTheProductsDirection) {
    const ScaleCase& c = GetParam();
    const std::optional<PhysicalScale> scale = PhysicalScaleOf(c.product, c.layer);
    // The scale must exist even in the fill cases: an unknown layer and an unusable raw value are
    // two separate results, and the next line dereferences the scale.
    ASSERT_TRUE(scale.has_value());
    const std::optional<double> value = PhysicalValue(*scale, c.raw);
    // Both sides must agree on having a value before either is dereferenced below.
    ASSERT_EQ(value.has_value(), c.value.has_value());
    if (c.value) {
        // Scaling by a decimal fraction is not exact in binary floating point, so an equality
        // check could fail on the last bit.
        EXPECT_NEAR(*value, *c.value, 1e-12);
    }
}

// Worked values: 5000 gives 0.5 for NDVI, 14000 gives 280 for LST, and 35 gives 3.5 for Lai while
// 100 gives 1.0 for Fpar, so two layers of one product can differ in scale. The edges are tested
// too: -100 is still valid for a sur_refl band, and 101 is already too high for Lai.
INSTANTIATE_TEST_SUITE_P(
    Products, PhysicalScales,
    ::testing::Values(
        ScaleCase{"Mod13NdviDivides", "MOD13A2", "1 km 16 days NDVI", 5000, 0.5},
        ScaleCase{"Mod13NdviFill", "MYD13Q1", "250m 16 days NDVI", -3000, std::nullopt},
        ScaleCase{"Mod13NdviBelowRange", "MOD13Q1", "250m 16 days EVI", -2001, std::nullopt},
        ScaleCase{"Mod13Reflectance", "MOD13A1", "500m 16 days NIR reflectance", 2500, 0.25},
        ScaleCase{"Mod09Multiplies", "MOD09A1", "sur_refl_b04", 1234, 0.1234},
        ScaleCase{"Mod09Fill", "MOD09Q1", "sur_refl_b02", -28672, std::nullopt},
        ScaleCase{"Mod09LowestValid", "MOD09A1", "sur_refl_b01", -100, -0.01},
        ScaleCase{"Mod11Kelvin", "MOD11A1", "LST_Night_1km", 14000, 280},
        ScaleCase{"Mod11Fill", "MOD11A2", "LST_Day_1km", 0, std::nullopt},
        ScaleCase{"Mod15Lai", "MCD15A2H", "Lai_500m", 35, 3.5},
        ScaleCase{"Mod15FparTop", "MOD15A2H", "Fpar_500m", 100, 1.0},
        ScaleCase{"Mod15FillClasses", "MOD15A2H", "Lai_500m", 249, std::nullopt},
        ScaleCase{"Mod15FillTop", "MOD15A2H", "Fpar_500m", 255, std::nullopt},
        ScaleCase{"Mod15AboveRange", "MOD15A2H", "Lai_500m", 101, std::nullopt}),
    [](const auto& info) { return info.param.name; });

TEST(QaGovernance, MatchesTheLayersOfEachResolution) {
    const std::vector<std::string> a2 = {"1 km 16 days NDVI", "1 km 16 days VI Quality",
                                         "1 km 16 days pixel reliability"};
    // The QA layer is looked up among the names passed in, and it has to share the resolution and
    // period at the start of the layer's name. The "250m" quality layer further down therefore
    // does not govern a "1 km" layer.
    const std::vector<QaTest> tests = QaTestsOf("MOD13A2", a2, "1 km 16 days NDVI", "good");
    ASSERT_EQ(tests.size(), 1u);
    EXPECT_EQ(tests[0].qaLayer, "1 km 16 days VI Quality");
    EXPECT_TRUE(QaTestsOf("MOD13A2", a2, "1 km 16 days pixel reliability", "good").empty());
    // No QA layer of its resolution: not governed.
    EXPECT_TRUE(QaTestsOf("MOD13A2", {"1 km 16 days NDVI", "250m 16 days VI Quality"},
                          "1 km 16 days NDVI", "good")
                    .empty());
    EXPECT_TRUE(IsQaLayer("MOD09A1", "sur_refl_state_500m"));
    EXPECT_FALSE(IsQaLayer("MOD09A1", "sur_refl_b01"));
}

// An index whose bands the product lacks gives an empty list, not an error; the refusal of evi for
// MOD09Q1 is raised when the plan is made.
TEST(SpectralIndices, MOD09Q1GivesNdviOnly) {
    EXPECT_EQ(IndexBandsOf("MOD09Q1", SpectralIndex::Ndvi),
              (std::vector<std::string>{"sur_refl_b01", "sur_refl_b02"}));
    EXPECT_TRUE(IndexBandsOf("MOD09Q1", SpectralIndex::Evi).empty());
    EXPECT_TRUE(IndexBandsOf("MOD09Q1", SpectralIndex::Ndwi).empty());
    EXPECT_EQ(IndexBandsOf("MYD09A1", SpectralIndex::Ndwi),
              (std::vector<std::string>{"sur_refl_b02", "sur_refl_b05"}));
    // With both bands at zero the normalized difference would divide by zero, so the result is
    // empty and not NaN.
    EXPECT_FALSE(IndexValue(SpectralIndex::Ndvi, {0, 0}).has_value());
}

} // namespace
} // namespace quarvel
