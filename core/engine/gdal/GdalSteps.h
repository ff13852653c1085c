#pragma once

#include "core/RunSettings.h"
#include "core/engine/Projections.h"

#include <optional>
#include <string>
#include <vector>

namespace quarvel {

// What the GDAL engine passes to gdalwarp and gdalbuildvrt, and the arithmetic of the output
// grid MRT makes for an area of interest. Texts only; nothing here runs GDAL.

// MRT's sphere for its sinusoidal output, and the WGS84 ellipsoid of its other outputs.
inline constexpr double MrtSinusoidalRadius = 6370997.0;
inline constexpr double Wgs84SemiMajorAxis = 6378137.0;
inline constexpr double Wgs84Flattening = 1.0 / 298.257223563;

// The Albers parameters as numbers, in degrees and metres.
struct AlbersNumbers {
    double centralMeridian = 0;
    double standardParallel1 = 0;
    double standardParallel2 = 0;
    double falseEasting = 0;
};

// The rest of an Albers output: its origin's latitude, false northing and the datum's
// ellipsoid.
struct AlbersOrigin {
    double latitudeOfOrigin = 0;
    double falseNorthing = 0;
    EllipsoidAxes ellipsoid;
};

// Forward projections of a longitude and latitude in degrees: Albers Equal Area on the
// datum's ellipsoid, and the sinusoidal projection on MRT's sphere with central meridian 0.
PlanePoint AlbersForward(double longitude, double latitude, const AlbersNumbers& albers,
                         const AlbersOrigin& origin = {});
PlanePoint SinusoidalForward(double longitude, double latitude);

// An output grid in the output projection's units: its edges, width and height being whole
// pixels.
struct OutputExtent {
    double west = 0;
    double south = 0;
    double east = 0;
    double north = 0;
};

// The grid MRT makes for an area of interest: the four corners of the window projected, their
// bounding box, the origin at its upper-left corner, width and height rounded up to whole
// pixels. Nothing for a run without a window. Throws BatchError when a text it needs is not a
// number, or the pixel size is not above 0.
std::optional<OutputExtent> OutputExtentOf(const RunSettings& settings);

// The output projection as gdalwarp's -t_srs takes it: the CRS typed for GDAL, else the
// projection's own with its datum. Throws BatchError when no projection is chosen.
std::string TargetSrs(const RunSettings& settings);

// The options of every gdalwarp of a run, up to its input and output. A run with its own CRS
// and an area gives gdalwarp the area in degrees (-te_srs EPSG:4326): GDAL projects it.
std::vector<std::string> WarpOptions(const RunSettings& settings);

// `options` resampling nearest, whatever was chosen.
void MakeNearest(std::vector<std::string>& options);

// `options` (WarpOptions) for the layer called `layer`: one of bit fields keeps the nearest
// pixel whatever method the run chose.
void WarpOptionsForLayer(std::vector<std::string>& options, const std::string& layer);

// GDAL's name of one layer of an HDF-EOS grid file.
std::string EosGridLayer(const std::string& file, const std::string& grid,
                         const std::string& layer);

// The GeoTIFF named as MRT names the output of `stem` for `layer`: "<stem>_res.<layer>.tif",
// written as MRT writes it (MrtWrittenName). The name in the folder; gdalwarp is given it as a
// FileArgument.
std::string GdalOutputName(const std::string& stem, const std::string& layer);

// A bare file name as an argument of GDAL's programs: one that would read as an option gets
// "./" in front.
std::string FileArgument(const std::string& name);

// A number as the command lines carry it: the shortest text that reads back as it, with a
// point whatever the locale.
std::string NumberText(double value);

} // namespace quarvel
