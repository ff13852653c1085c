/*
 * Builds the options, layer names and output names of the warp commands. WarpOptions joins format,
 * resampling, target CRS, pixel size and window into one list, which GdalEngine keeps for the
 * whole run and adapts to single layers through MakeNearest. The window comes from OutputExtentOf,
 * which projects the area's corners and fits them to whole pixels, unless GDAL is to project the
 * area. The forward formulas and the CRS text of TargetSrs have to describe the same projection,
 * so they change together.
 */
#include "core/engine/gdal/GdalSteps.h"

#include "core/BatchError.h"
#include "core/engine/Resampling.h"
#include "core/engine/gdal/GdalCreation.h"
#include "core/engine/mrt/ParameterFile.h"
#include "core/target/OutputNames.h"
#include "core/text/Text.h"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace quarvel {

namespace {

AlbersNumbers AlbersOf(const AlbersParameters& albers) {
    return {ProjectionNumber(albers.centralMeridian, "The central meridian"),
            ProjectionNumber(albers.standardParallel1, "The first standard parallel"),
            ProjectionNumber(albers.standardParallel2, "The second standard parallel"),
            ProjectionNumber(albers.falseEasting, "The false easting")};
}

AlbersOrigin AlbersOriginOf(const RunSettings& settings) {
    const ProjectionParameters& more = settings.projectionParameters;
    // An empty field counts as 0, the same origin and northing that TargetSrs writes as +lat_0=0
    // and +y_0=0.
    const auto orZero = [](const std::string& text, const char* what) {
        return text.empty() ? 0.0 : ProjectionNumber(text, what);
    };
    return {orZero(more.latitudeOfOrigin, "The latitude of origin"),
            orZero(more.falseNorthing, "The false northing"), EllipsoidOf(settings.datum)};
}

// Snyder's q and m of the Albers projection on an ellipsoid.
struct Ellipsoid {
    // For a flattening of 1/298.257 e2 is about 0.00669. The initialiser of e reads e2, and
    // members are initialised in the order of their declaration, so e2 has to stay declared first.
    explicit Ellipsoid(const EllipsoidAxes& axes)
        : e2(axes.flattening * (2 - axes.flattening)), e(std::sqrt(e2)) {}
    double e2;
    double e;

    double q(double phi) const {
        const double s = std::sin(phi);
        return (1 - e2) * (s / (1 - e2 * s * s) - std::log((1 - e * s) / (1 + e * s)) / (2 * e));
    }
    // The radius of the parallel at phi in units of the semi-major axis: 1 at the equator, 0 at a
    // pole.
    double m(double phi) const {
        const double s = std::sin(phi);
        return std::cos(phi) / std::sqrt(1 - e2 * s * s);
    }
};

} // namespace

PlanePoint AlbersForward(double longitude, double latitude, const AlbersNumbers& albers,
                         const AlbersOrigin& origin) {
    const Ellipsoid ellipsoid(origin.ellipsoid);
    const double a = origin.ellipsoid.semiMajor;
    const double phi1 = Radians(albers.standardParallel1);
    const double phi2 = Radians(albers.standardParallel2);
    const double m1 = ellipsoid.m(phi1);
    const double m2 = ellipsoid.m(phi2);
    const double q1 = ellipsoid.q(phi1);
    const double q2 = ellipsoid.q(phi2);
    // With equal parallels the quotient would be 0 / 0, so its limit, the sine of the parallel,
    // takes its place.
    const double n =
        std::abs(phi1 - phi2) < 1e-10 ? std::sin(phi1) : (m1 * m1 - m2 * m2) / (q2 - q1);
    const double c = m1 * m1 + n * q1;
    // Rounding can leave the difference a little below 0, where the root would be NaN; max holds
    // it at 0. rho0 is the radius at the latitude of origin, from which the northing is measured.
    const double rho0 =
        a * std::sqrt(std::max(0.0, c - n * ellipsoid.q(Radians(origin.latitudeOfOrigin)))) / n;
    const double rho = a * std::sqrt(std::max(0.0, c - n * ellipsoid.q(Radians(latitude)))) / n;
    const double theta = n * WrappedRadians(Radians(longitude - albers.centralMeridian));
    // On the central meridian at the latitude of origin theta is 0 and rho equals rho0, so the
    // point is just the false easting and northing.
    return {albers.falseEasting + rho * std::sin(theta),
            origin.falseNorthing + rho0 - rho * std::cos(theta)};
}

// The width shrinks with the cosine of the latitude, to half at 60 degrees. The radius has to
// match the +R that TargetSrs writes, or the window would not fit the output grid.
PlanePoint SinusoidalForward(double longitude, double latitude) {
    const double phi = Radians(latitude);
    return {MrtSinusoidalRadius * WrappedRadians(Radians(longitude)) * std::cos(phi),
            MrtSinusoidalRadius * phi};
}

// The result is the box round the four projected corners. No value stands for two cases, which
// WarpOptions tells apart: there is no window, or GDAL projects it.
std::optional<OutputExtent> OutputExtentOf(const RunSettings& settings) {
    // GDAL projects the area itself into a CRS typed for it or on a shifted datum
    // (WarpOptions).
    if (!HasWindow(CornersOf(settings.areaOfInterest)) || GdalProjectsTheArea(settings)) {
        return std::nullopt;
    }
    const AreaOfInterest& area = settings.areaOfInterest;
    const double north = ProjectionNumber(area.north, "The north edge");
    const double west = ProjectionNumber(area.west, "The west edge");
    const double south = ProjectionNumber(area.south, "The south edge");
    // A west edge east of the east one is a window across the date line, as MRT reads it
    // (and as the warnings before the run say); the corners are never swapped.
    double east = ProjectionNumber(area.east, "The east edge");
    // West 170 and east -170 become 170 and 190, a window 20 degrees wide; without the added turn
    // the minimum and maximum below would span 340.
    if (west > east && settings.projection == Projection::Geographic) {
        east += 360;
    }
    const double pixel = ProjectionNumber(settings.pixelSize, "The pixel size");
    // Has to come before the spans are divided by the pixel size.
    if (pixel <= 0) {
        throw BatchError("The pixel size is not above 0; GDAL's output grid needs one that is",
                         settings.pixelSize);
    }

    std::vector<PlanePoint> corners;
    const double longitudes[] = {west, east, west, east};
    const double latitudes[] = {north, north, south, south};
    // Set for Albers only, the one case of the switch below that dereferences it.
    std::optional<AlbersNumbers> albers;
    AlbersOrigin origin;
    if (settings.projection == Projection::Albers) {
        albers = AlbersOf(settings.albers);
        origin = AlbersOriginOf(settings);
    }
    for (int i = 0; i < 4; ++i) {
        switch (settings.projection) {
        case Projection::Albers:
            corners.push_back(AlbersForward(longitudes[i], latitudes[i], *albers, origin));
            break;
        case Projection::Sinusoidal:
            corners.push_back(SinusoidalForward(longitudes[i], latitudes[i]));
            break;
        case Projection::Utm:
        case Projection::LambertAzimuthal:
        case Projection::PolarStereographic:
            corners.push_back(ProjectedCorner(settings, longitudes[i], latitudes[i]));
            break;
        case Projection::Geographic:
        case Projection::None:
            corners.push_back({longitudes[i], latitudes[i]});
            break;
        }
    }
    // Starts from a real corner, since a start at 0 would draw the point 0, 0 into the box.
    OutputExtent extent{corners[0].x, corners[0].y, corners[0].x, corners[0].y};
    for (const PlanePoint& p : corners) {
        extent.west = std::min(extent.west, p.x);
        extent.east = std::max(extent.east, p.x);
        extent.south = std::min(extent.south, p.y);
        extent.north = std::max(extent.north, p.y);
    }
    // Edges to a millimetre (a billionth of a degree): finer is noise of the arithmetic, and
    // it would make the command texts differ from one library's sine to the next.
    const double scale = settings.projection == Projection::Geographic ? 1e9 : 1e3;
    const auto rounded = [scale](double value) { return std::round(value * scale) / scale; };
    extent.west = rounded(extent.west);
    extent.north = rounded(extent.north);
    // As MRT counts them: a thousandth of a pixel or less past a whole number is dropped.
    const auto pixels = [pixel](double span) { return std::ceil(span / pixel - 0.001); };
    // West and north stay put while east and south move to whole pixels from them. With a pixel of
    // 250, a span of 1000.2 is 4.0008 pixels and counts as 4, while 1000.5 is 4.002 and counts as
    // 5, which sets the edge 1250 from the west.
    extent.east = rounded(extent.west + pixels(rounded(extent.east) - extent.west) * pixel);
    extent.south = rounded(extent.north - pixels(extent.north - rounded(extent.south)) * pixel);
    return extent;
}

std::string TargetSrs(const RunSettings& settings) {
    // A typed CRS wins over the projection chosen, and a text from ProjSrs wins over the plain
    // ones below.
    if (!settings.projectionParameters.crs.empty()) {
        return settings.projectionParameters.crs;
    }
    if (std::string srs = ProjSrs(settings); !srs.empty()) {
        return srs;
    }
    const AlbersParameters& albers = settings.albers;
    switch (settings.projection) {
    case Projection::Geographic:
        return "EPSG:4326";
    case Projection::Albers:
        return "+proj=aea +lat_1=" + albers.standardParallel1 +
               " +lat_2=" + albers.standardParallel2 +
               " +lat_0=0 +lon_0=" + albers.centralMeridian + " +x_0=" + albers.falseEasting +
               " +y_0=0 +datum=WGS84 +units=m";
    case Projection::Sinusoidal:
        return "+proj=sinu +lon_0=0 +x_0=0 +y_0=0 +R=6370997 +units=m";
    case Projection::Utm:
    case Projection::LambertAzimuthal:
    case Projection::PolarStereographic: // ProjSrs's
    case Projection::None:
        break;
    }
    throw BatchError("GDAL needs an output projection; choose one or give --crs", "");
}

std::vector<std::string> WarpOptions(const RunSettings& settings) {
    // -et 0.001: gdalwarp interpolates each pixel's source along a row within a thousandth of
    // an input pixel. GDAL's default (0.125) moves pixels near an input pixel's edge to its
    // neighbour (1 to 4 % of them measured); finding every one exactly (-et 0) costs 8 to 9
    // times as long, and 0.001 costs no more than the default.
    std::vector<std::string> options = {"-overwrite",
                                        "-r",
                                        GdalResamplingWord(settings.resampling),
                                        "-et",
                                        "0.001",
                                        "-t_srs",
                                        TargetSrs(settings),
                                        "-tr",
                                        settings.pixelSize,
                                        settings.pixelSize};
    const std::vector<std::string> creation = CreationArguments(settings.outputs);
    options.insert(options.begin() + 1, creation.begin(), creation.end());
    if (const std::optional<OutputExtent> extent = OutputExtentOf(settings)) {
        // The order is that of -te: the lower left corner, then the upper right.
        options.insert(options.end(), {"-te", NumberText(extent->west), NumberText(extent->south),
                                       NumberText(extent->east), NumberText(extent->north)});
    } else if (GdalProjectsTheArea(settings) && HasWindow(CornersOf(settings.areaOfInterest))) {
        const AreaOfInterest& area = settings.areaOfInterest;
        // The edges stay in degrees here, as -te_srs says, and GDAL takes them into the target
        // CRS.
        options.insert(options.end(),
                       {"-te", NumberText(ProjectionNumber(area.west, "The west edge")),
                        NumberText(ProjectionNumber(area.south, "The south edge")),
                        NumberText(ProjectionNumber(area.east, "The east edge")),
                        NumberText(ProjectionNumber(area.north, "The north edge")), "-te_srs",
                        "EPSG:4326"});
    }
    return options;
}

// Replaces the word after the first -r and nothing else, which the comparison in AddQuarvelWarps
// relies on; a list without -r stays as it is.
void MakeNearest(std::vector<std::string>& options) {
    const auto r = std::find(options.begin(), options.end(), "-r");
    if (r != options.end() && r + 1 != options.end()) {
        *(r + 1) = GdalResamplingWord(Resampling::Nearest);
    }
}

void WarpOptionsForLayer(std::vector<std::string>& options, const std::string& layer) {
    if (HoldsBitFields(layer)) {
        MakeNearest(options);
    }
}

std::string EosGridLayer(const std::string& file, const std::string& grid,
                         const std::string& layer) {
    // The quotes keep a colon in the path, such as that of a drive letter, from being read as a
    // separator of the name.
    return "HDF4_EOS:EOS_GRID:\"" + file + "\":" + grid + ":" + layer;
}

// Commands and expected outputs both take their names from here, so a change reaches both.
std::string GdalOutputName(const std::string& stem, const std::string& layer) {
    return MrtWrittenName(stem + "_res." + layer + ".tif");
}

std::string FileArgument(const std::string& name) {
    // The name -a.hdf becomes ./-a.hdf, the same file, but no longer read as an option.
    return !name.empty() && name.front() == '-' ? "./" + name : name;
}

std::string NumberText(double value) {
    if (value == 0) {
        return "0"; // also for -0
    }
    char text[400]; // any double in fixed notation
    // Without a precision to_chars writes the shortest digits that read back as the same double,
    // with a point in every locale; the fixed format keeps exponents out of the command.
    const auto [end, error] =
        std::to_chars(text, text + sizeof text, value, std::chars_format::fixed);
    if (error != std::errc()) {
        return std::to_string(value);
    }
    return std::string(text, end);
}

} // namespace quarvel
