#pragma once

#include "core/RunSettings.h"

#include <string>

namespace quarvel {

// The output projections beyond geographic, Albers and sinusoidal, and the datums: MRT's
// parameter lines, the PROJ text gdalwarp takes, and the forward projections the output grid
// of an area of interest is made of. Texts and arithmetic only.

inline constexpr double Pi = 3.14159265358979323846;

// Degrees in radians, and a longitude difference brought into -pi to pi, as PROJ takes
// longitudes past the antimeridian.
double Radians(double degrees);
double WrappedRadians(double radians);

// MRT's sphere for its Lambert azimuthal output (the radius of the MODIS sinusoidal grid).
inline constexpr double MrtAzimuthalRadius = 6371007.181;

// An ellipsoid by its semi-major axis and flattening.
struct EllipsoidAxes {
    double semiMajor = 6378137.0;
    double flattening = 1.0 / 298.257223563;
};

// The ellipsoid of `datum`: WGS84, GRS80 (NAD83), Clarke 1866 (NAD27), WGS72.
EllipsoidAxes EllipsoidOf(Datum datum);

// Whether MRT takes a datum with `projection`; the others are drawn on a sphere (NODATUM with
// its radius), and a datum chosen for them is not used.
bool TakesDatum(Projection projection);

// The text as a number; throws BatchError saying `what` needs one.
double ProjectionNumber(const std::string& text, const std::string& what);

// The UTM zone of a run: the typed one (1 to 60, negative south), or without one the zone of
// the area of interest's centre, south when the centre's latitude is below 0. Throws
// BatchError for a typed zone that is none, and without a zone and an area.
int UtmZoneOf(const RunSettings& settings);

// Refuses a CRS of the user's own (--crs) for an engine other than GDAL's: MRT takes only its
// own projections.
void RefuseCrsWithoutGdal(const RunSettings& settings);

// Whether gdalwarp is given the area of interest in degrees to project itself (-te_srs
// EPSG:4326) rather than the grid of its four projected corners: with a CRS of the user's own,
// and with a datum PROJ shifts from WGS84 (NAD27, WGS72), whose shift only PROJ knows.
bool GdalProjectsTheArea(const RunSettings& settings);

// The projection lines of MRT's parameter file for any projection; with no projection
// chosen, the previous run's.
ProjectionLines MrtProjectionLines(const RunSettings& settings);

// The output CRS as gdalwarp's -t_srs takes it for the projections this file adds and for a
// datum other than WGS84; empty where GdalSteps' own texts stand.
std::string ProjSrs(const RunSettings& settings);

struct PlanePoint {
    double x = 0;
    double y = 0;
};

// Forward projections of a longitude and latitude in degrees, as PROJ makes them for the
// texts of ProjSrs: transverse Mercator of UTM's zone (Krüger's series to n^6), Lambert
// azimuthal equal area on MRT's sphere, polar stereographic on the ellipsoid.
PlanePoint UtmForward(double longitude, double latitude, int zone, const EllipsoidAxes& axes);
PlanePoint AzimuthalForward(double longitude, double latitude, double centralMeridian,
                            double latitudeOfOrigin, double falseNorthing);
PlanePoint PolarStereographicForward(double longitude, double latitude, double centralMeridian,
                                     double latitudeOfTrueScale, const EllipsoidAxes& axes);

// The corner at `longitude`, `latitude` in the output projection of `settings` for the
// projections this file adds; throws BatchError where a parameter is not a number.
PlanePoint ProjectedCorner(const RunSettings& settings, double longitude, double latitude);

} // namespace quarvel
