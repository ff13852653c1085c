/*
 * Turns a run's projection, datum and typed parameters into three forms: the lines of MRT's
 * parameter file, a PROJ text for GDAL, and plane coordinates of a corner. The three have to
 * describe the same projection, so they share the datum table, UtmZoneOf and equal fallbacks for
 * empty parameters. The texts carry parameters as typed, apart from the UTM zone and the sign that
 * picks a pole; the arithmetic reads them through ProjectionNumber, which throws BatchError for
 * what is not a finite number. Nothing is kept between calls.
 */
#include "core/engine/Projections.h"

#include "core/BatchError.h"
#include "core/engine/Engine.h"
#include "core/text/Text.h"

#include <cmath>
#include <cstdlib>
#include <initializer_list>
#include <utility>

namespace quarvel {

namespace {

// A parameter's text as MRT's line carries it: as typed, or `fallback` when empty.
std::string MrtText(const std::string& typed, const char* fallback) {
    return typed.empty() ? fallback : typed;
}

// Only a wholly empty text takes the fallback; one of blanks goes on to ProjectionNumber, which
// refuses it.
double NumberOr(const std::string& typed, double fallback, const std::string& what) {
    return typed.empty() ? fallback : ProjectionNumber(typed, what);
}

// A datum's words: MRT's DATUM value, PROJ's, the geographic CRS on it, and its ellipsoid.
// PROJ has no +datum for WGS72: its ellipsoid with EPSG's shift to WGS84 (EPSG:4322).
struct DatumTexts {
    Datum datum;
    const char* mrt;
    const char* proj;
    const char* geographic;
    EllipsoidAxes ellipsoid;
};

const DatumTexts& TextsOf(Datum datum) {
    // NAD27's flattening is worked out from its two axes as (a - b) / a, about 1/294.98. The first
    // row must stay WGS84's, since a datum found in no row gets that one.
    static const DatumTexts table[] = {
        {Datum::Wgs84, "WGS84", "+datum=WGS84", "EPSG:4326", {6378137.0, 1.0 / 298.257223563}},
        {Datum::Nad83, "NAD83", "+datum=NAD83", "EPSG:4269", {6378137.0, 1.0 / 298.257222101}},
        {Datum::Nad27,
         "NAD27",
         "+datum=NAD27",
         "EPSG:4267",
         {6378206.4, (6378206.4 - 6356583.8) / 6378206.4}},
        {Datum::Wgs72,
         "WGS72",
         "+ellps=WGS72 +towgs84=0,0,4.5,0,0,0.554,0.2263",
         "EPSG:4322",
         {6378135.0, 1.0 / 298.26}},
    };
    for (const DatumTexts& texts : table) {
        if (texts.datum == datum) {
            return texts;
        }
    }
    return table[0];
}

// MRT's line of fifteen parameters with the closing bracket: "0.0" but at the positions
// (from 1) `set` gives.
std::string ParameterLine(std::initializer_list<std::pair<int, std::string>> set) {
    // Positions must lie within 1 to 15, as they index the array unchecked. {{1, "6370997.0"}}
    // gives that radius, then fourteen times "0.0", then the bracket.
    std::string values[15];
    for (std::string& value : values) {
        value = "0.0";
    }
    for (const auto& [position, value] : set) {
        values[position - 1] = value;
    }
    std::string line = " ";
    for (const std::string& value : values) {
        line += " " + value;
    }
    return line + " )";
}

// The sign of the polar stereographic projection's pole: a negative latitude of true scale
// is the south pole's.
bool SouthPole(const RunSettings& settings) {
    // An empty text counts as 90 and so as north; -71 means the south pole, and 0 is still north.
    return NumberOr(settings.projectionParameters.latitudeOfTrueScale, 90,
                    "The latitude of true scale") < 0;
}

// The Albers field serves the azimuthal and polar projections as well. It has no fallback, so an
// empty one throws.
double CentralMeridian(const RunSettings& settings) {
    return ProjectionNumber(settings.albers.centralMeridian, "The central meridian");
}

} // namespace

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

// For a central meridian of -177 and a longitude of 179 the difference of 356 degrees becomes -4.
// The input must be finite, as an infinite one would never leave the loop.
double WrappedRadians(double radians) {
    while (radians > Pi) {
        radians -= 2 * Pi;
    }
    while (radians < -Pi) {
        radians += 2 * Pi;
    }
    return radians;
}

EllipsoidAxes EllipsoidOf(Datum datum) {
    return TextsOf(datum).ellipsoid;
}

bool TakesDatum(Projection projection) {
    return projection != Projection::Sinusoidal && projection != Projection::LambertAzimuthal &&
           projection != Projection::None;
}

double ProjectionNumber(const std::string& text, const std::string& what) {
    const std::size_t start = text.find_first_not_of(" \t");
    // Blanks alone, or a single "+" among blanks, count as empty and get the message for that.
    if (start == std::string::npos ||
        (text[start] == '+' && start == text.find_last_not_of(" \t"))) {
        throw BatchError(what + " is empty; GDAL's output grid needs a number", text);
    }
    double value = 0;
    // The second test stops infinities and NaN, which would otherwise spread through all the
    // arithmetic of the grid.
    if (!ReadNumber(text, value) || !std::isfinite(value)) {
        throw BatchError(what + " is not a number; GDAL's output grid needs one", text);
    }
    return value;
}

// A typed zone wins over the area, and is refused rather than replaced by the area's when it is
// wrong. The sign of the result carries the hemisphere: 33 is north, -33 south.
int UtmZoneOf(const RunSettings& settings) {
    const std::string& typed = settings.projectionParameters.utmZone;
    if (!typed.empty()) {
        const bool south = typed[0] == '-';
        const std::string digits = typed.substr(south ? 1 : 0);
        // Two digits at most keep atoi within range. "-" alone, "+33" and " 33" are not whole, so
        // they become zone 0 and are refused below.
        const bool whole = !digits.empty() && digits.size() <= 2 &&
                           digits.find_first_not_of("0123456789") == std::string::npos;
        const int zone = whole ? std::atoi(digits.c_str()) : 0;
        if (zone < 1 || zone > 60) {
            throw BatchError("The UTM zone is not a whole number from 1 to 60 (negative for "
                             "the south)",
                             typed);
        }
        return south ? -zone : zone;
    }
    const AreaOfInterest& area = settings.areaOfInterest;
    // A corner of "0" and "0" stands for an area not given. The comparison is of the texts, not of
    // the numbers.
    if (area.north + " " + area.west == "0 0" || area.south + " " + area.east == "0 0") {
        throw BatchError("UTM needs a zone or an area of interest whose centre gives it; give "
                         "--utm-zone or the area",
                         "utm");
    }
    const double west = ProjectionNumber(area.west, "The west edge");
    double east = ProjectionNumber(area.east, "The east edge");
    if (west > east) {
        east += 360; // across the date line
    }
    double centre = (west + east) / 2;
    // From 170 west edge to -170 east edge, the east becomes 190 and the centre 180, which turns
    // into -180 here and so gives zone 1.
    if (centre >= 180) {
        centre -= 360;
    }
    // Zones are 6 degrees wide and start at -180: a centre of 10 gives floor(190 / 6) + 1 = 32.
    // The limit of 60 catches a centre so close below 180 that adding 180 rounds to 360.
    const int zone = std::min(60, static_cast<int>(std::floor((centre + 180) / 6)) + 1);
    const double latitude = (ProjectionNumber(area.north, "The north edge") +
                             ProjectionNumber(area.south, "The south edge")) /
                            2;
    return latitude < 0 ? -zone : zone;
}

// Goes by the engine's key, so a GDAL engine registered under another key is refused as well. The
// engine is looked at only when a CRS is given, and must not be null then.
void RefuseCrsWithoutGdal(const RunSettings& settings) {
    if (!settings.projectionParameters.crs.empty() && settings.engine->key() != "gdal") {
        throw BatchError("A CRS of your own (--crs) is for the GDAL engine (--engine gdal); MRT "
                         "writes only its own projections",
                         settings.projectionParameters.crs);
    }
}

// A shifted datum counts only where the projection uses it: NAD27 with the sinusoidal projection
// gives false, as that one is drawn on a sphere.
bool GdalProjectsTheArea(const RunSettings& settings) {
    const bool shifted = settings.datum == Datum::Nad27 || settings.datum == Datum::Wgs72;
    return !settings.projectionParameters.crs.empty() ||
           (shifted && TakesDatum(settings.projection));
}

// Gives the projection's short name, its parameter line, the datum line and the zone line, which
// is empty for all but UTM. Parameters are not checked here; only UTM can throw, through
// UtmZoneOf.
ProjectionLines MrtProjectionLines(const RunSettings& settings) {
    const AlbersParameters& albers = settings.albers;
    const ProjectionParameters& more = settings.projectionParameters;
    const std::string datum = std::string("DATUM = ") + TextsOf(settings.datum).mrt;
    switch (settings.projection) {
    case Projection::Geographic:
        return {"GEO", ParameterLine({}), datum, ""};
    case Projection::Albers:
        // 3 and 4 the standard parallels, 5 the central meridian, 6 the latitude of origin,
        // 7 and 8 the false easting and northing.
        return {"AEA",
                ParameterLine({{3, albers.standardParallel1},
                               {4, albers.standardParallel2},
                               {5, albers.centralMeridian},
                               {6, MrtText(more.latitudeOfOrigin, "0.0")},
                               {7, albers.falseEasting},
                               {8, MrtText(more.falseNorthing, "0.0")}}),
                datum, ""};
    case Projection::Sinusoidal:
        return {"SIN", ParameterLine({{1, "6370997.0"}}), "DATUM = NODATUM", ""};
    case Projection::Utm:
        return {"UTM", ParameterLine({}), datum,
                "UTM_ZONE = " + std::to_string(UtmZoneOf(settings))};
    case Projection::LambertAzimuthal:
        // 1 the sphere's radius, 5 and 6 the centre, 8 the false northing.
        return {"LA",
                ParameterLine({{1, "6371007.181"},
                               {5, albers.centralMeridian},
                               {6, MrtText(more.latitudeOfOrigin, "0.0")},
                               {8, MrtText(more.falseNorthing, "0.0")}}),
                "DATUM = NODATUM", ""};
    case Projection::PolarStereographic:
        // 5 the longitude below the pole, 6 the latitude of true scale (negative: south).
        return {"PS",
                ParameterLine(
                    {{5, albers.centralMeridian}, {6, MrtText(more.latitudeOfTrueScale, "90.0")}}),
                datum, ""};
    case Projection::None:
        break;
    }
    // Reached when no projection is chosen, so the previous run's lines are handed on unchanged.
    return settings.previousProjection;
}

std::string ProjSrs(const RunSettings& settings) {
    const AlbersParameters& albers = settings.albers;
    const ProjectionParameters& more = settings.projectionParameters;
    const auto orZero = [](const std::string& typed) { return typed.empty() ? "0" : typed; };
    switch (settings.projection) {
    case Projection::Geographic:
        return settings.datum == Datum::Wgs84 ? "" : TextsOf(settings.datum).geographic;
    case Projection::Albers:
        // Tests for empty texts, not for zero: a latitude of origin typed as "0" already brings
        // the full text below.
        if (settings.datum == Datum::Wgs84 && more.latitudeOfOrigin.empty() &&
            more.falseNorthing.empty()) {
            return "";
        }
        return "+proj=aea +lat_1=" + albers.standardParallel1 +
               " +lat_2=" + albers.standardParallel2 + " +lat_0=" + orZero(more.latitudeOfOrigin) +
               " +lon_0=" + albers.centralMeridian + " +x_0=" + albers.falseEasting +
               " +y_0=" + orZero(more.falseNorthing) + " " + TextsOf(settings.datum).proj +
               " +units=m";
    case Projection::Utm: {
        const int zone = UtmZoneOf(settings);
        // PROJ takes the zone without a sign and the hemisphere as a word: -33 on WGS84 gives
        // "+proj=utm +zone=33 +south +datum=WGS84 +units=m".
        return "+proj=utm +zone=" + std::to_string(std::abs(zone)) + (zone < 0 ? " +south" : "") +
               " " + TextsOf(settings.datum).proj + " +units=m";
    }
    case Projection::LambertAzimuthal:
        // The radius repeats MrtAzimuthalRadius and the one in MRT's line. All three must stay
        // equal, or the corners from AzimuthalForward would not fit this CRS.
        return "+proj=laea +lat_0=" + orZero(more.latitudeOfOrigin) +
               " +lon_0=" + albers.centralMeridian + " +x_0=0 +y_0=" + orZero(more.falseNorthing) +
               " +R=6371007.181 +units=m";
    case Projection::PolarStereographic: {
        // The same default as in SouthPole, MRT's line and ProjectedCorner; a change to one needs
        // the others changed too.
        const std::string trueScale =
            more.latitudeOfTrueScale.empty() ? "90" : more.latitudeOfTrueScale;
        return std::string("+proj=stere +lat_0=") + (SouthPole(settings) ? "-90" : "90") +
               " +lat_ts=" + trueScale + " +lon_0=" + albers.centralMeridian + " +x_0=0 +y_0=0 " +
               TextsOf(settings.datum).proj + " +units=m";
    }
    case Projection::Sinusoidal:
    case Projection::None:
        break;
    }
    return "";
}

// Takes the latitude to the conformal sphere, projects it there with a transverse Mercator (xi
// northwards, eta eastwards), then corrects both with a six-term series in n for the ellipsoid.
// Results are in the unit of the semi-major axis, metres for the datums here.
PlanePoint UtmForward(double longitude, double latitude, int zone, const EllipsoidAxes& axes) {
    const double f = axes.flattening;
    const double n = f / (2 - f);
    const double n2 = n * n, n3 = n2 * n, n4 = n3 * n, n5 = n4 * n, n6 = n5 * n;
    // The radius of the sphere whose meridian is as long as the ellipsoid's; it scales the
    // unitless sums at the end.
    const double rectifying = axes.semiMajor / (1 + n) * (1 + n2 / 4 + n4 / 64 + n6 / 256);
    const double alpha[6] = {
        n / 2 - 2 * n2 / 3 + 5 * n3 / 16 + 41 * n4 / 180 - 127 * n5 / 288 + 7891 * n6 / 37800,
        13 * n2 / 48 - 3 * n3 / 5 + 557 * n4 / 1440 + 281 * n5 / 630 - 1983433 * n6 / 1935360,
        61 * n3 / 240 - 103 * n4 / 140 + 15061 * n5 / 26880 + 167603 * n6 / 181440,
        49561 * n4 / 161280 - 179 * n5 / 168 + 6601661 * n6 / 7257600,
        34729 * n5 / 80640 - 3418889 * n6 / 1995840,
        212378941 * n6 / 319334400};
    const double e = 2 * std::sqrt(n) / (1 + n);
    // Zone 33 gives 6 * 33 - 183 = 15 degrees, and so does -33.
    const double centralMeridian = 6.0 * std::abs(zone) - 183.0;
    const double lambda = WrappedRadians(Radians(longitude - centralMeridian));
    const double phi = Radians(latitude);
    // The tangent of the conformal latitude. At a pole it is infinite, yet atan2 then gives a
    // quarter turn and eta becomes 0, so the pole still gets finite coordinates.
    const double t = std::sinh(std::atanh(std::sin(phi)) - e * std::atanh(e * std::sin(phi)));
    const double xi = std::atan2(t, std::cos(lambda));
    const double eta = std::atanh(std::sin(lambda) / std::sqrt(1 + t * t));
    // The sums start as copies because every term is taken at the uncorrected xi and eta.
    double easting = eta;
    double northing = xi;
    for (int j = 1; j <= 6; ++j) {
        easting += alpha[j - 1] * std::cos(2 * j * xi) * std::sinh(2 * j * eta);
        northing += alpha[j - 1] * std::sin(2 * j * xi) * std::cosh(2 * j * eta);
    }
    constexpr double k0 = 0.9996;
    // On the central meridian eta is 0 and the easting exactly 500000. The southern offset keeps
    // northings below the equator positive: the equator is 0 in zone 33 and 10000000 in zone -33.
    return {500000.0 + k0 * rectifying * easting,
            (zone < 0 ? 10000000.0 : 0.0) + k0 * rectifying * northing};
}

PlanePoint AzimuthalForward(double longitude, double latitude, double centralMeridian,
                            double latitudeOfOrigin, double falseNorthing) {
    const double phi = Radians(latitude);
    const double phi1 = Radians(latitudeOfOrigin);
    const double lambda = WrappedRadians(Radians(longitude - centralMeridian));
    // At the centre itself the divisor is 2 and k is 1, so the point lands on x = 0 and y = the
    // false northing. The point opposite the centre makes the divisor 0 and has no place on the
    // plane.
    const double k = std::sqrt(2 / (1 + std::sin(phi1) * std::sin(phi) +
                                    std::cos(phi1) * std::cos(phi) * std::cos(lambda)));
    return {MrtAzimuthalRadius * k * std::cos(phi) * std::sin(lambda),
            falseNorthing + MrtAzimuthalRadius * k *
                                (std::cos(phi1) * std::sin(phi) -
                                 std::sin(phi1) * std::cos(phi) * std::cos(lambda))};
}

PlanePoint PolarStereographicForward(double longitude, double latitude, double centralMeridian,
                                     double latitudeOfTrueScale, const EllipsoidAxes& axes) {
    // Snyder's formulas for the north pole; the south pole's are them mirrored.
    const bool south = latitudeOfTrueScale < 0;
    // For the south, both latitudes and the longitude difference change sign, the northern
    // formulas run, and x and y change sign back. True scale at -71 is thus worked out as at 71.
    const double sign = south ? -1 : 1;
    const double e2 = axes.flattening * (2 - axes.flattening);
    const double e = std::sqrt(e2);
    // Measures how far a latitude is from the pole: 0 at the pole, 1 at the equator, and growing
    // without bound towards the opposite pole.
    const auto tOf = [e](double phi) {
        const double s = e * std::sin(phi);
        return std::tan(Pi / 4 - phi / 2) / std::pow((1 - s) / (1 + s), e / 2);
    };
    const double phi = sign * Radians(latitude);
    const double phiC = sign * Radians(latitudeOfTrueScale);
    const double lambda = sign * WrappedRadians(Radians(longitude - centralMeridian));
    double rho = 0;
    // With true scale at the pole, mc and tOf(phiC) both go to 0 and the general formula would
    // divide one by the other, so the limit's closed form is used.
    if (std::abs(phiC - Pi / 2) < 1e-10) {
        rho = 2 * axes.semiMajor * tOf(phi) /
              std::sqrt(std::pow(1 + e, 1 + e) * std::pow(1 - e, 1 - e));
    } else {
        const double sc = std::sin(phiC);
        const double mc = std::cos(phiC) / std::sqrt(1 - e2 * sc * sc);
        // At the latitude of true scale the two t values cancel, leaving the parallel's own
        // radius.
        rho = axes.semiMajor * mc * tOf(phi) / tOf(phiC);
    }
    const double x = rho * std::sin(lambda);
    // On the central meridian x is 0 and y is -rho for the north, so that meridian runs downwards
    // from the pole; in the south it runs upwards.
    const double y = -rho * std::cos(lambda);
    return {sign * x, sign * y};
}

// The zone comes from the settings, not from the corner, so all corners of an area land in the
// same UTM zone. Empty parameters take the values ProjSrs writes for them.
PlanePoint ProjectedCorner(const RunSettings& settings, double longitude, double latitude) {
    const ProjectionParameters& more = settings.projectionParameters;
    switch (settings.projection) {
    case Projection::Utm:
        return UtmForward(longitude, latitude, UtmZoneOf(settings), EllipsoidOf(settings.datum));
    case Projection::LambertAzimuthal:
        return AzimuthalForward(longitude, latitude, CentralMeridian(settings),
                                NumberOr(more.latitudeOfOrigin, 0, "The latitude of origin"),
                                NumberOr(more.falseNorthing, 0, "The false northing"));
    case Projection::PolarStereographic:
        return PolarStereographicForward(
            longitude, latitude, CentralMeridian(settings),
            NumberOr(more.latitudeOfTrueScale, 90, "The latitude of true scale"),
            EllipsoidOf(settings.datum));
    default:
        break;
    }
    // Projections without a case above get their degrees back unprojected.
    return {longitude, latitude};
}

} // namespace quarvel
