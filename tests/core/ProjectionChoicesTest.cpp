// The projections, datums and resampling methods as both engines write them: MRT's parameter
// lines and gdalwarp's -t_srs and -r side by side, the layers of bit fields that keep the
// nearest pixel, and the refusals.

#include "MemoryFileSystem.h"
#include "TextDiff.h"
#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/engine/Projections.h"
#include "core/engine/Resampling.h"
#include "core/engine/gdal/GdalSteps.h"
#include "core/plan/CreateBatch.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

namespace quarvel {
namespace {

using test::MemoryFileSystem;

// Fifteen parameters: "0.0" but where `set` says.
std::string Parameters(std::initializer_list<std::pair<int, const char*>> set) {
    std::vector<std::string> values(15, "0.0");
    for (const auto& [position, value] : set) {
        values[static_cast<std::size_t>(position - 1)] = value;
    }
    std::string line = " ";
    for (const std::string& value : values) {
        line += " " + value;
    }
    return line + " )";
}

struct LinesCase {
    std::string name;
    friend void PrintTo(const LinesCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(RunSettings&)> choose;
    ProjectionLines mrt;
    std::string targetSrs;
};

const AreaOfInterest Balkans{"45", "27", "41", "22"};

class ProjectionLinesAndSrs : public ::testing::TestWithParam<LinesCase> {};

TEST_P(ProjectionLinesAndSrs, MrtsLinesAndGdalsSrsNameOneProjection) {
    const LinesCase& c = GetParam();
    RunSettings settings = InitialRunSettings();
    c.choose(settings);
    const ProjectionLines lines = MrtProjectionLines(settings);
    EXPECT_EQ(lines.type, c.mrt.type);
    EXPECT_EQ(lines.parameters, c.mrt.parameters);
    EXPECT_EQ(lines.datum, c.mrt.datum);
    EXPECT_EQ(lines.zone, c.mrt.zone);
    EXPECT_EQ(TargetSrs(settings), c.targetSrs);
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ProjectionLinesAndSrs,
    ::testing::Values(
        LinesCase{"AlbersAtItsDefaultsAsBefore", [](RunSettings&) {},
                  {"AEA", Parameters({{3, "52"}, {4, "64"}, {5, "45"}, {7, "8500000"}}),
                   "DATUM = WGS84", ""},
                  "+proj=aea +lat_1=52 +lat_2=64 +lat_0=0 +lon_0=45 +x_0=8500000 +y_0=0 "
                  "+datum=WGS84 +units=m"},
        LinesCase{"AlbersWithItsOriginFalseNorthingAndDatum",
                  [](RunSettings& s) {
                      s.albers = {"-96", "29.5", "45.5", "0"};
                      s.projectionParameters.latitudeOfOrigin = "23";
                      s.projectionParameters.falseNorthing = "100";
                      s.datum = Datum::Nad83;
                  },
                  {"AEA",
                   Parameters({{3, "29.5"}, {4, "45.5"}, {5, "-96"}, {6, "23"}, {7, "0"},
                               {8, "100"}}),
                   "DATUM = NAD83", ""},
                  "+proj=aea +lat_1=29.5 +lat_2=45.5 +lat_0=23 +lon_0=-96 +x_0=0 +y_0=100 "
                  "+datum=NAD83 +units=m"},
        LinesCase{"GeographicOnNad27",
                  [](RunSettings& s) {
                      s.projection = Projection::Geographic;
                      s.datum = Datum::Nad27;
                  },
                  {"GEO", Parameters({}), "DATUM = NAD27", ""}, "EPSG:4267"},
        LinesCase{"GeographicOnWgs72",
                  [](RunSettings& s) {
                      s.projection = Projection::Geographic;
                      s.datum = Datum::Wgs72;
                  },
                  {"GEO", Parameters({}), "DATUM = WGS72", ""}, "EPSG:4322"},
        LinesCase{"AlbersOnWgs72HasPROJsShiftOfIt",
                  [](RunSettings& s) { s.datum = Datum::Wgs72; },
                  {"AEA", Parameters({{3, "52"}, {4, "64"}, {5, "45"}, {7, "8500000"}}),
                   "DATUM = WGS72", ""},
                  "+proj=aea +lat_1=52 +lat_2=64 +lat_0=0 +lon_0=45 +x_0=8500000 +y_0=0 "
                  "+ellps=WGS72 +towgs84=0,0,4.5,0,0,0.554,0.2263 +units=m"},
        LinesCase{"UtmZoneTyped",
                  [](RunSettings& s) {
                      s.projection = Projection::Utm;
                      s.projectionParameters.utmZone = "33";
                  },
                  {"UTM", Parameters({}), "DATUM = WGS84", "UTM_ZONE = 33"},
                  "+proj=utm +zone=33 +datum=WGS84 +units=m"},
        LinesCase{"UtmSouthernZoneTypedNegative",
                  [](RunSettings& s) {
                      s.projection = Projection::Utm;
                      s.projectionParameters.utmZone = "-23";
                      s.datum = Datum::Nad83;
                  },
                  {"UTM", Parameters({}), "DATUM = NAD83", "UTM_ZONE = -23"},
                  "+proj=utm +zone=23 +south +datum=NAD83 +units=m"},
        // The centre 24.5 E, 43 N: floor((24.5 + 180) / 6) + 1 = 35.
        LinesCase{"UtmZoneOfTheAreasCentre",
                  [](RunSettings& s) {
                      s.projection = Projection::Utm;
                      s.areaOfInterest = Balkans;
                  },
                  {"UTM", Parameters({}), "DATUM = WGS84", "UTM_ZONE = 35"},
                  "+proj=utm +zone=35 +datum=WGS84 +units=m"},
        LinesCase{"UtmZoneOfASouthernAreasCentre",
                  [](RunSettings& s) {
                      s.projection = Projection::Utm;
                      s.areaOfInterest = {"-10", "-40", "-20", "-50"};
                  },
                  {"UTM", Parameters({}), "DATUM = WGS84", "UTM_ZONE = -23"},
                  "+proj=utm +zone=23 +south +datum=WGS84 +units=m"},
        // 170 E to 170 W: the centre is the antimeridian, the first zone's west edge.
        LinesCase{"UtmZoneOfAnAreaAcrossTheDateLine",
                  [](RunSettings& s) {
                      s.projection = Projection::Utm;
                      s.areaOfInterest = {"10", "-170", "0", "170"};
                  },
                  {"UTM", Parameters({}), "DATUM = WGS84", "UTM_ZONE = 1"},
                  "+proj=utm +zone=1 +datum=WGS84 +units=m"},
        LinesCase{"UtmZoneOfACentreOnAZonesEdgeIsTheEasternOne",
                  [](RunSettings& s) {
                      s.projection = Projection::Utm;
                      s.areaOfInterest = {"50", "13", "40", "11"};
                  },
                  {"UTM", Parameters({}), "DATUM = WGS84", "UTM_ZONE = 33"},
                  "+proj=utm +zone=33 +datum=WGS84 +units=m"},
        LinesCase{"LambertAzimuthalOnMrtsSphere",
                  [](RunSettings& s) {
                      s.projection = Projection::LambertAzimuthal;
                      s.albers.centralMeridian = "10";
                      s.projectionParameters.latitudeOfOrigin = "52";
                      s.projectionParameters.falseNorthing = "3210000";
                  },
                  {"LA", Parameters({{1, "6371007.181"}, {5, "10"}, {6, "52"}, {8, "3210000"}}),
                   "DATUM = NODATUM", ""},
                  "+proj=laea +lat_0=52 +lon_0=10 +x_0=0 +y_0=3210000 +R=6371007.181 +units=m"},
        LinesCase{"LambertAzimuthalTakesNoDatum",
                  [](RunSettings& s) {
                      s.projection = Projection::LambertAzimuthal;
                      s.datum = Datum::Nad27;
                  },
                  {"LA", Parameters({{1, "6371007.181"}, {5, "45"}}), "DATUM = NODATUM", ""},
                  "+proj=laea +lat_0=0 +lon_0=45 +x_0=0 +y_0=0 +R=6371007.181 +units=m"},
        LinesCase{"SinusoidalTakesNoDatum",
                  [](RunSettings& s) {
                      s.projection = Projection::Sinusoidal;
                      s.datum = Datum::Nad27;
                  },
                  {"SIN", Parameters({{1, "6370997.0"}}), "DATUM = NODATUM", ""},
                  "+proj=sinu +lon_0=0 +x_0=0 +y_0=0 +R=6370997 +units=m"},
        LinesCase{"PolarStereographicNorth",
                  [](RunSettings& s) {
                      s.projection = Projection::PolarStereographic;
                      s.albers.centralMeridian = "-45";
                      s.projectionParameters.latitudeOfTrueScale = "70";
                  },
                  {"PS", Parameters({{5, "-45"}, {6, "70"}}), "DATUM = WGS84", ""},
                  "+proj=stere +lat_0=90 +lat_ts=70 +lon_0=-45 +x_0=0 +y_0=0 +datum=WGS84 "
                  "+units=m"},
        LinesCase{"PolarStereographicSouthByANegativeTrueScale",
                  [](RunSettings& s) {
                      s.projection = Projection::PolarStereographic;
                      s.albers.centralMeridian = "0";
                      s.projectionParameters.latitudeOfTrueScale = "-71";
                  },
                  {"PS", Parameters({{5, "0"}, {6, "-71"}}), "DATUM = WGS84", ""},
                  "+proj=stere +lat_0=-90 +lat_ts=-71 +lon_0=0 +x_0=0 +y_0=0 +datum=WGS84 "
                  "+units=m"},
        LinesCase{"PolarStereographicTrueScaleAtThePoleByDefault",
                  [](RunSettings& s) { s.projection = Projection::PolarStereographic; },
                  {"PS", Parameters({{5, "45"}, {6, "90.0"}}), "DATUM = WGS84", ""},
                  "+proj=stere +lat_0=90 +lat_ts=90 +lon_0=45 +x_0=0 +y_0=0 +datum=WGS84 "
                  "+units=m"},
        LinesCase{"ACrsOfTheUsersOwnIsGdalsSrs",
                  [](RunSettings& s) { s.projectionParameters.crs = "EPSG:3035"; },
                  {"AEA", Parameters({{3, "52"}, {4, "64"}, {5, "45"}, {7, "8500000"}}),
                   "DATUM = WGS84", ""},
                  "EPSG:3035"}),
    test::CaseName());

// Real layer names of three products, and whether each holds bit fields.
struct LayerCase {
    std::string name;
    friend void PrintTo(const LayerCase& c, std::ostream* os) { *os << c.name; }
    std::string layer;
    bool bitFields;
};

class BitFieldLayers : public ::testing::TestWithParam<LayerCase> {};

TEST_P(BitFieldLayers, AreToldByTheirNames) {
    EXPECT_EQ(HoldsBitFields(GetParam().layer), GetParam().bitFields) << GetParam().layer;
}

INSTANTIATE_TEST_SUITE_P(
    RealProducts, BitFieldLayers,
    ::testing::Values(LayerCase{"Mod13q1Ndvi", "250m 16 days NDVI", false},
                      LayerCase{"Mod13q1Evi", "250m 16 days EVI", false},
                      LayerCase{"Mod13q1ViQuality", "250m 16 days VI Quality", true},
                      LayerCase{"Mod13q1Reflectance", "250m 16 days NIR reflectance", false},
                      LayerCase{"Mod13q1DayOfTheYear", "250m 16 days composite day of the year",
                                false},
                      LayerCase{"Mod13q1PixelReliability", "250m 16 days pixel reliability", true},
                      LayerCase{"Mod09a1Band", "sur_refl_b01", false},
                      LayerCase{"Mod09a1Qc", "sur_refl_qc_500m", true},
                      LayerCase{"Mod09a1State", "sur_refl_state_500m", true},
                      LayerCase{"Mod09a1SolarZenith", "sur_refl_szen", false},
                      LayerCase{"Mod11a2DayTemperature", "LST_Day_1km", false},
                      LayerCase{"Mod11a2QcDay", "QC_Day", true},
                      LayerCase{"Mod11a2QcNight", "QC_Night", true},
                      LayerCase{"Mod11a2ViewTime", "Day_view_time", false},
                      LayerCase{"Mod11a2Emissivity", "Emis_31", false},
                      LayerCase{"Mod11a2ClearSkyDays", "Clear_sky_days", true},
                      LayerCase{"Mod15a2FparQc", "FparLai_QC", true},
                      LayerCase{"QaWithItsResolution", "QA500m", true},
                      // "qa" inside a word is no word of its own.
                      LayerCase{"AquaIsNoQa", "Aqua_sst", false}),
    test::CaseName());

const std::string Grid = "MODIS_Grid_16DAY_250m_500m_VI";
const std::string G1 = "MOD13Q1.A2009001.h20v03.005.2009018000000.hdf";

// Answers every granule with NDVI, its quality layer and EVI.
class VegetationReader : public GranuleReader {
public:
    GranuleInfo read(const std::string&) const override {
        GranuleInfo info;
        info.product = "MOD13Q1";
        info.grids = {Grid};
        for (const char* name :
             {"250m 16 days NDVI", "250m 16 days VI Quality", "250m 16 days EVI"}) {
            info.layers.push_back({name, Grid, "int16", 4800, 4800});
        }
        return info;
    }
};

class ResamplingRun : public ::testing::Test {
protected:
    ResamplingRun() {
        in.scriptType = ScriptType::PosixShell;
        in.sourceFolder = "/data/modis/";
        in.mrtFolder = "/opt/mrt/bin/";
        in.productBandCount = 3;
        in.resampling = Resampling::Bilinear;
        fs.addFile("/data/modis/week01", G1);
    }

    RunSummary run() {
        Plan plan;
        return CreateBatch(in, fs, plan, &reader);
    }
    std::string file(const std::string& name) const {
        return fs.file("/data/modis/week01/" + name);
    }
    static bool Holds(const std::string& text, const std::string& part) {
        return text.find(part) != std::string::npos;
    }
    std::size_t warningsNaming(const RunSummary& summary, const std::string& part) const {
        return static_cast<std::size_t>(
            std::count_if(summary.warnings.begin(), summary.warnings.end(),
                          [&part](const std::string& w) { return Holds(w, part); }));
    }

    RunSettings in = InitialRunSettings();
    MemoryFileSystem fs;
    VegetationReader reader;
};

const std::string GranuleFile = "MOD13Q1.A2009001.H20V03.005.2009018000000.prm";

TEST_F(ResamplingRun, AGranuleFileWithoutBitFieldsTakesTheMethodChosen) {
    in.bandPattern = "1 0 1";
    const RunSummary summary = run();
    EXPECT_TRUE(Holds(file(GranuleFile), "\nRESAMPLING_TYPE = BILINEAR\n")) << file(GranuleFile);
    EXPECT_EQ(warningsNaming(summary, "bit fields"), 0u);
}

TEST_F(ResamplingRun, AGranuleFileWithABitFieldLayerKeepsTheNearestPixelForAllAndSaysSo) {
    in.bandPattern = "1 1 1";
    const RunSummary summary = run();
    EXPECT_TRUE(Holds(file(GranuleFile), "\nRESAMPLING_TYPE = NEAREST_NEIGHBOR\n"))
        << file(GranuleFile);
    ASSERT_EQ(warningsNaming(summary, "\"250m 16 days VI Quality\" holds bit fields"), 1u);
    EXPECT_EQ(warningsNaming(summary, "every layer of its parameter files"), 1u);
}

TEST_F(ResamplingRun, MosaicFilesTakeTheMethodPerBand) {
    in.bandPattern = "1 1 1";
    in.mosaic = true;
    in.removeIntermediates = false;
    const RunSummary summary = run();
    EXPECT_TRUE(Holds(file("mosaic_b1.prm"), "\nRESAMPLING_TYPE = BILINEAR\n"));
    EXPECT_TRUE(Holds(file("mosaic_b2.prm"), "\nRESAMPLING_TYPE = NEAREST_NEIGHBOR\n"));
    EXPECT_TRUE(Holds(file("mosaic_b3.prm"), "\nRESAMPLING_TYPE = BILINEAR\n"));
    EXPECT_EQ(warningsNaming(summary, "holds bit fields"), 1u);
    EXPECT_EQ(warningsNaming(summary, "every layer of its parameter files"), 0u);
}

TEST_F(ResamplingRun, NearestChosenWarnsOfNothing) {
    in.bandPattern = "1 1 1";
    in.resampling = Resampling::Nearest;
    const RunSummary summary = run();
    EXPECT_TRUE(Holds(file(GranuleFile), "\nRESAMPLING_TYPE = NEAREST_NEIGHBOR\n"));
    EXPECT_EQ(warningsNaming(summary, "bit fields"), 0u);
}

TEST_F(ResamplingRun, GdalWarpsEachLayerWithItsOwnMethod) {
    in.engine = FindEngine("gdalwarp");
    in.resampling = Resampling::Cubic;
    in.bandPattern = "1 1 0";
    const RunSummary summary = run();
    const std::string script = fs.file("/data/modis/!process-modis.sh");
    EXPECT_TRUE(Holds(script, "-r cubic -et 0.001 -t_srs '+proj=aea +lat_1=52 +lat_2=64 +lat_0=0 "
                              "+lon_0=45 +x_0=8500000 +y_0=0 +datum=WGS84 +units=m' -tr 250 250 "
                              "'HDF4_EOS:EOS_GRID:\"" +
                                  G1 + "\":" + Grid + ":250m 16 days NDVI'"))
        << script;
    EXPECT_TRUE(Holds(script, "-r near -et 0.001 -t_srs '+proj=aea +lat_1=52 +lat_2=64 +lat_0=0 "
                              "+lon_0=45 +x_0=8500000 +y_0=0 +datum=WGS84 +units=m' -tr 250 250 "
                              "'HDF4_EOS:EOS_GRID:\"" +
                                  G1 + "\":" + Grid + ":250m 16 days VI Quality'"))
        << script;
    EXPECT_EQ(warningsNaming(summary, "not cubic"), 1u);
    EXPECT_EQ(warningsNaming(summary, "every layer of its parameter files"), 0u);
}

// quarvel-warp takes one method a run: the layers of bit fields get a run of their own.
TEST_F(ResamplingRun, QuarvelWarpWarpsTheLayersOfBitFieldsInASecondRun) {
    in.engine = FindEngine("gdal");
    in.resampling = Resampling::Cubic;
    in.bandPattern = "1 1 0";
    const RunSummary summary = run();
    const std::string script = fs.file("/data/modis/!process-modis.sh");
    const std::string grid = " -t_srs '+proj=aea +lat_1=52 +lat_2=64 +lat_0=0 +lon_0=45 "
                             "+x_0=8500000 +y_0=0 +datum=WGS84 +units=m' -tr 250 250 " +
                             G1 + " ";
    EXPECT_TRUE(Holds(script, "-r cubic -et 0.001" + grid + "'" + Grid + ":250m 16 days NDVI="))
        << script;
    EXPECT_TRUE(
        Holds(script, "-r near -et 0.001" + grid + "'" + Grid + ":250m 16 days VI Quality="))
        << script;
    EXPECT_EQ(warningsNaming(summary, "not cubic"), 1u);

    in.resampling = Resampling::Nearest;
    run();
    const std::string nearest = fs.file("/data/modis/!process-modis.sh");
    EXPECT_TRUE(Holds(nearest,
                      "-r near -et 0.001" + grid + "'" + Grid + ":250m 16 days NDVI=" +
                          "MOD13Q1.A2009001.H20V03.005.2009018000000_res.250m_16_days_NDVI.tif' '" +
                          Grid + ":250m 16 days VI Quality="))
        << nearest;
}

TEST_F(ResamplingRun, UtmFilesCarryTheZoneAfterTheDatum) {
    in.bandPattern = "1 0 0";
    in.projection = Projection::Utm;
    in.areaOfInterest = Balkans;
    run();
    EXPECT_TRUE(Holds(file(GranuleFile), "\nRESAMPLING_TYPE = BILINEAR\n"
                                         "OUTPUT_PROJECTION_TYPE = UTM\n"
                                         "OUTPUT_PROJECTION_PARAMETERS = ( \n" +
                                             Parameters({}) +
                                             "\nDATUM = WGS84\nUTM_ZONE = 35\n"
                                             "OUTPUT_PIXEL_SIZE = 250\n"))
        << file(GranuleFile);
}

TEST_F(ResamplingRun, ADatumTheProjectionDoesNotTakeIsWarnedOf) {
    in.bandPattern = "1 0 0";
    in.projection = Projection::LambertAzimuthal;
    in.datum = Datum::Nad83;
    EXPECT_EQ(warningsNaming(run(), "The datum is not used"), 1u);
}

struct RefusalCase {
    std::string name;
    friend void PrintTo(const RefusalCase& c, std::ostream* os) { *os << c.name; }
    std::function<void(RunSettings&)> choose;
    std::string message;
};

class ProjectionRefusals : public ResamplingRun,
                           public ::testing::WithParamInterface<RefusalCase> {};

TEST_P(ProjectionRefusals, StopTheRunBeforeAnythingIsWritten) {
    in.bandPattern = "1 0 0";
    GetParam().choose(in);
    try {
        run();
        FAIL() << "the run was not refused";
    } catch (const BatchError& e) {
        EXPECT_TRUE(Holds(e.what(), GetParam().message)) << e.what();
    }
    EXPECT_ANY_THROW(fs.file("/data/modis/!process-modis.sh"));
    EXPECT_ANY_THROW(file(GranuleFile));
}

INSTANTIATE_TEST_SUITE_P(
    Choices, ProjectionRefusals,
    ::testing::Values(RefusalCase{"UtmWithoutZoneAndArea",
                                  [](RunSettings& s) { s.projection = Projection::Utm; },
                                  "UTM needs a zone or an area of interest whose centre gives it"},
                      RefusalCase{"UtmWithoutZoneAndAreaWithGdal",
                                  [](RunSettings& s) {
                                      s.projection = Projection::Utm;
                                      s.engine = FindEngine("gdal");
                                  },
                                  "UTM needs a zone or an area of interest whose centre gives it"},
                      RefusalCase{"UtmZoneOutOfRange",
                                  [](RunSettings& s) {
                                      s.projection = Projection::Utm;
                                      s.projectionParameters.utmZone = "61";
                                  },
                                  "The UTM zone is not a whole number from 1 to 60"},
                      RefusalCase{"UtmZoneZero",
                                  [](RunSettings& s) {
                                      s.projection = Projection::Utm;
                                      s.projectionParameters.utmZone = "-0";
                                  },
                                  "The UTM zone is not a whole number from 1 to 60"},
                      RefusalCase{"CrsWithMrt",
                                  [](RunSettings& s) { s.projectionParameters.crs = "EPSG:3035"; },
                                  "A CRS of your own (--crs) is for the GDAL engine"},
                      RefusalCase{"LambertAzimuthalLatitudeNotANumber",
                                  [](RunSettings& s) {
                                      s.engine = FindEngine("gdal");
                                      s.projection = Projection::LambertAzimuthal;
                                      s.areaOfInterest = Balkans;
                                      s.projectionParameters.latitudeOfOrigin = "north";
                                  },
                                  "The latitude of origin is not a number"}),
    test::CaseName());

TEST(CrsArea, GoesToGdalwarpInDegreesForItToProject) {
    RunSettings settings = InitialRunSettings();
    settings.engine = FindEngine("gdal");
    settings.projectionParameters.crs = "EPSG:3035";
    settings.areaOfInterest = Balkans;
    settings.pixelSize = "1000";
    const std::vector<std::string> options = WarpOptions(settings);
    const std::vector<std::string> tail(options.end() - 11, options.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"EPSG:3035", "-tr", "1000", "1000", "-te", "22", "41",
                                              "27", "45", "-te_srs", "EPSG:4326"}));
}

TEST(ShiftedDatumArea, GoesToGdalwarpInDegreesForPROJToShift) {
    RunSettings settings = InitialRunSettings();
    settings.engine = FindEngine("gdal");
    settings.projection = Projection::Utm;
    settings.datum = Datum::Nad27;
    settings.areaOfInterest = Balkans;
    const std::vector<std::string> options = WarpOptions(settings);
    const std::vector<std::string> tail(options.end() - 11, options.end());
    EXPECT_EQ(tail, (std::vector<std::string>{"+proj=utm +zone=35 +datum=NAD27 +units=m", "-tr",
                                              "250", "250", "-te", "22", "41", "27", "45",
                                              "-te_srs", "EPSG:4326"}));
    settings.datum = Datum::Nad83; // PROJ's NAD83 is WGS84: the grid of the corners
    EXPECT_NE(WarpOptions(settings).back(), "EPSG:4326");
}

// MRT drops a thousandth of a pixel or less past a whole number of pixels.
TEST(OutputGrid, DropsAThousandthOfAPixelAsMrtDoes) {
    RunSettings settings = InitialRunSettings();
    settings.projection = Projection::Geographic;
    settings.areaOfInterest = {"45", "22.010005", "41", "22"};
    settings.pixelSize = "0.01"; // 1.0005 pixels wide: one column
    EXPECT_EQ(OutputExtentOf(settings)->east, 22.01);
    settings.areaOfInterest.east = "22.01002"; // 1.002 pixels: two
    EXPECT_EQ(OutputExtentOf(settings)->east, 22.02);
}

} // namespace
} // namespace quarvel
