// The core's own projection of an area's corners against GDAL's gdaltransform, which projects
// through PROJ: the two must agree to well under a millimetre.

#include "core/Defaults.h"
#include "core/engine/gdal/GdalSteps.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <sstream>
#include <string>

namespace quarvel {
namespace {

// Runs gdaltransform on one point; false when it cannot be run.
bool GdalTransform(const std::string& targetSrs, double longitude, double latitude,
                   PlanePoint& out) {
    // The shell's printf feeds one line, longitude first, as +proj=longlat expects. std::to_string
    // keeps six decimals, so -33.25 goes in as -33.250000; a coordinate with more decimals would
    // be rounded before GDAL saw it. The target text stands between single quotes and so must
    // contain none itself. With -output_xy the answer is two numbers, without a height.
    const std::string command = "printf '%.12f %.12f\\n' " + std::to_string(longitude) + " " +
                                std::to_string(latitude) +
                                " | gdaltransform -s_srs '+proj=longlat +datum=WGS84' -t_srs '" +
                                targetSrs + "' -output_xy";
    // A null pipe means only that the shell could not be started. A gdaltransform that is absent
    // or fails shows up later, in the exit status or as no output.
    FILE* pipe = popen(command.c_str(), "r");
    if (pipe == nullptr) {
        return false;
    }
    char line[256] = {};
    const bool read = std::fgets(line, sizeof line, pipe) != nullptr;
    // The pipe is closed before either result is looked at, so the early return below leaks
    // nothing. The status of a pipeline is that of its last command, here gdaltransform.
    const int status = pclose(pipe);
    if (!read || status != 0) {
        return false;
    }
    std::istringstream in(line);
    // The output has a decimal point whatever the global locale is, so the stream is set to the
    // classic one. Output that does not begin with two numbers makes the extraction fail and the
    // function return false.
    in.imbue(std::locale::classic());
    return static_cast<bool>(in >> out.x >> out.y);
}

// The albers numbers count only for Projection::Albers; the sinusoidal rows leave them empty.
struct CornerCase {
    std::string name;
    friend void PrintTo(const CornerCase& c, std::ostream* os) { *os << c.name; }
    Projection projection;
    AlbersNumbers albers;
    double longitude;
    double latitude;
};

// Turns the case's numbers into the text fields that RunSettings holds and lets TargetSrs build
// the CRS from them, so GDAL gets the text the engine itself would produce. 8500000 becomes
// "8500000.000000", for example.
std::string SrsOf(const CornerCase& c) {
    RunSettings settings;
    settings.projection = c.projection;
    settings.albers = {
        std::to_string(c.albers.centralMeridian), std::to_string(c.albers.standardParallel1),
        std::to_string(c.albers.standardParallel2), std::to_string(c.albers.falseEasting)};
    return TargetSrs(settings);
}

class CornersAgainstGdal : public ::testing::TestWithParam<CornerCase> {};

TEST_P(CornersAgainstGdal, AgreeToAMillimetre) {
    const CornerCase& c = GetParam();
    // A machine without GDAL's command line tools skips the case. The probe comes first, so once
    // it succeeds a failed transformation counts as a real failure.
    if (std::system("gdaltransform --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP()
            << "GDAL PROJECTION TESTS SKIPPED: no gdaltransform (apt-get install gdal-bin)";
    }
    PlanePoint expected;
    ASSERT_TRUE(GdalTransform(SrsOf(c), c.longitude, c.latitude, expected))
        << "gdaltransform did not run";
    // Our side uses the numbers directly while GDAL's side goes through the text from SrsOf. A
    // disagreement may therefore lie in the formulas or in the text.
    const PlanePoint ours = c.projection == Projection::Albers
                                ? AlbersForward(c.longitude, c.latitude, c.albers)
                                : SinusoidalForward(c.longitude, c.latitude);
    // The coordinates are in metres, so the tolerance is a tenth of a millimetre.
    EXPECT_NEAR(ours.x, expected.x, 1e-4);
    EXPECT_NEAR(ours.y, expected.y, 1e-4);
}

// The values are the central meridian, the two standard parallels and the false easting, in that
// order.
const AlbersNumbers Initial{45, 52, 64, 8500000};
const AlbersNumbers Europe{10, 43, 62, 0};
const AlbersNumbers Southern{-60, -5, -42, 500000};
// With equal parallels the general ellipsoidal formula for the cone constant is a difference over
// a difference, 0/0, so this set reaches the special case of a single parallel.
const AlbersNumbers OneParallel{100, 30, 30, 0};

// The points are chosen for the places where formulas tend to break. From meridian 170 to
// longitude -175 the plain difference is -345 degrees, which has to be taken as 15 degrees east;
// without that wrap the corner would land on the wrong side. Others lie on the equator, in the
// southern hemisphere and half a degree from the pole.
INSTANTIATE_TEST_SUITE_P(
    Projections, CornersAgainstGdal,
    ::testing::Values(
        CornerCase{"AlbersInitialNorthWest", Projection::Albers, Initial, 22, 45},
        CornerCase{"AlbersInitialSouthEast", Projection::Albers, Initial, 27, 41},
        CornerCase{"AlbersEuropeFarNorth", Projection::Albers, Europe, -30, 80},
        CornerCase{"AlbersEuropeEquator", Projection::Albers, Europe, 40, 0},
        CornerCase{"AlbersSouthernHemisphere", Projection::Albers, Southern, -70, -30},
        CornerCase{"AlbersOneStandardParallel", Projection::Albers, OneParallel, 120, 50},
        CornerCase{"AlbersAcrossTheAntimeridian", Projection::Albers, {170, 30, 50, 0}, -175, 40},
        CornerCase{"SinusoidalNorthEast", Projection::Sinusoidal, {}, 27, 45},
        CornerCase{"SinusoidalSouthWest", Projection::Sinusoidal, {}, -120.5, -33.25},
        CornerCase{"SinusoidalNearPole", Projection::Sinusoidal, {}, 179.9, 89.5}),
    [](const auto& info) { return info.param.name; });

// The projections beyond Albers and sinusoidal, and the datums' ellipsoids, as the core
// projects an area's corners for the text TargetSrs gives gdalwarp.
struct SettingsCornerCase {
    std::string name;
    friend void PrintTo(const SettingsCornerCase& c, std::ostream* os) { *os << c.name; }
    // Changes only what the case is about; everything it leaves alone keeps the value from
    // InitialRunSettings.
    std::function<void(RunSettings&)> choose;
    double longitude;
    double latitude;
};

class SettingsCornersAgainstGdal : public ::testing::TestWithParam<SettingsCornerCase> {};

TEST_P(SettingsCornersAgainstGdal, AgreeToAMillimetre) {
    const SettingsCornerCase& c = GetParam();
    if (std::system("gdaltransform --version >/dev/null 2>&1") != 0) {
        GTEST_SKIP()
            << "GDAL PROJECTION TESTS SKIPPED: no gdaltransform (apt-get install gdal-bin)";
    }
    // The initial settings have to come first, because choose edits them in place.
    RunSettings settings = InitialRunSettings();
    c.choose(settings);
    PlanePoint expected;
    ASSERT_TRUE(GdalTransform(TargetSrs(settings), c.longitude, c.latitude, expected))
        << "gdaltransform did not run on " << TargetSrs(settings);
    // Albers is called with numbers written out here. They must equal the Albers values of
    // InitialRunSettings, which the other side uses through TargetSrs, and no Albers row may
    // change those fields. Only the ellipsoid follows the settings. The other projections take
    // everything from the settings through ProjectedCorner.
    const PlanePoint ours = settings.projection == Projection::Albers
                                ? AlbersForward(c.longitude, c.latitude, {45, 52, 64, 8500000},
                                                {0, 0, EllipsoidOf(settings.datum)})
                                : ProjectedCorner(settings, c.longitude, c.latitude);
    // One millimetre, ten times the tolerance of the Albers and sinusoidal test above.
    EXPECT_NEAR(ours.x, expected.x, 1e-3);
    EXPECT_NEAR(ours.y, expected.y, 1e-3);
}

// The zone is text, and its sign carries the hemisphere: "35" is north and "-23" is south.
void Utm(RunSettings& s, const char* zone) {
    s.projection = Projection::Utm;
    s.projectionParameters.utmZone = zone;
}

// The central meridian of UTM zone z is 6z - 183 degrees. Zone 35 has 27, so longitude 18 lies
// nine degrees west of it, far outside the zone's own three. Zone 1 has -177, so longitude 179 is
// four degrees west across the antimeridian and not 356 degrees east.
INSTANTIATE_TEST_SUITE_P(
    Projections, SettingsCornersAgainstGdal,
    ::testing::Values(
        SettingsCornerCase{"UtmInItsZone", [](RunSettings& s) { Utm(s, "35"); }, 22, 45},
        SettingsCornerCase{"UtmNineDegreesOffItsMeridian", [](RunSettings& s) { Utm(s, "35"); }, 18,
                           60},
        SettingsCornerCase{"UtmSouth", [](RunSettings& s) { Utm(s, "-23"); }, -47, -22},
        SettingsCornerCase{"UtmAcrossTheAntimeridian", [](RunSettings& s) { Utm(s, "1"); }, 179,
                           10},
        // PROJ takes NAD83 for WGS84; NAD27 and WGS72 shift the datum, and gdalwarp projects
        // their areas itself (GdalProjectsTheArea).
        SettingsCornerCase{"UtmOnNad83sEllipsoid",
                           [](RunSettings& s) {
                               // Zone 14 has its meridian at -99, so the point is one degree west
                               // of it and the ellipsoid is what this row adds.
                               Utm(s, "14");
                               s.datum = Datum::Nad83;
                           },
                           -100, 40},
        SettingsCornerCase{"LambertAzimuthalEurope",
                           [](RunSettings& s) {
                               s.projection = Projection::LambertAzimuthal;
                               // The central meridian lives in the albers settings for this
                               // projection and for the polar stereographic ones too;
                               // projectionParameters holds the rest.
                               s.albers.centralMeridian = "10";
                               s.projectionParameters.latitudeOfOrigin = "52";
                               s.projectionParameters.falseNorthing = "3210000";
                           },
                           -20, 35},
        SettingsCornerCase{"LambertAzimuthalPolar",
                           [](RunSettings& s) {
                               s.projection = Projection::LambertAzimuthal;
                               s.albers.centralMeridian = "0";
                               // An origin at the pole is the polar aspect, where the cosine of
                               // the origin's latitude is zero and oblique formulas that divide by
                               // it fail. Longitude 135 is more than a right angle from the
                               // meridian, so the sign of y is tested as well.
                               s.projectionParameters.latitudeOfOrigin = "90";
                           },
                           135, 60},
        SettingsCornerCase{"PolarStereographicNorth",
                           [](RunSettings& s) {
                               s.projection = Projection::PolarStereographic;
                               s.albers.centralMeridian = "-45";
                               // The point is 15 degrees west of the meridian and two degrees
                               // north of the latitude of true scale.
                               s.projectionParameters.latitudeOfTrueScale = "70";
                           },
                           -60, 72},
        SettingsCornerCase{"PolarStereographicTrueScaleAtThePole",
                           [](RunSettings& s) {
                               s.projection = Projection::PolarStereographic;
                               // latitudeOfTrueScale is left at its initial value, so this row
                               // also covers a run that does not set it.
                               s.albers.centralMeridian = "10";
                           },
                           100, 80},
        SettingsCornerCase{"PolarStereographicSouth",
                           [](RunSettings& s) {
                               s.projection = Projection::PolarStereographic;
                               s.albers.centralMeridian = "0";
                               // The negative latitude is what selects the south pole; no other
                               // setting in this row names a hemisphere.
                               s.projectionParameters.latitudeOfTrueScale = "-71";
                           },
                           60, -75},
        SettingsCornerCase{"AlbersOnNad83sEllipsoid",
                           [](RunSettings& s) { s.datum = Datum::Nad83; }, 30, 50}),
    [](const auto& info) { return info.param.name; });

} // namespace
} // namespace quarvel
