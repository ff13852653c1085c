#pragma once

#include "warp/PixelMap.h"

#include <array>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::warp {

// One selected layer of the granule and the GeoTIFF it becomes.
struct LayerOutput {
    std::string layer;  // a subdataset name, GRID:FIELD or FIELD
    std::string output; // the final name; written under a temporary one first
};

// One granule and its selected layers.
struct GranuleLayers {
    std::string granule;
    std::vector<LayerOutput> layers;
};

// What one run of quarvel-warp does: the output grid as gdalwarp takes it, and the layers.
struct WarpRequest {
    std::string targetSrs;
    double xResolution = 0;
    double yResolution = 0;
    // -te XMIN YMIN XMAX YMAX, as given (texts, passed to GDAL unchanged).
    std::optional<std::array<std::string, 4>> extent;
    std::string xResolutionText;
    std::string yResolutionText;
    std::string errorThreshold = "0.001";
    Resampling resampling = Resampling::Nearest;
    std::vector<std::string> creationOptions;
    // -of: "GTiff", or "COG" (written as a GTiff first, then copied by GDAL's COG driver, which
    // takes the creation options).
    std::string format = "GTiff";
    // In the order given; the granules of one tile share their pixel maps.
    std::vector<GranuleLayers> granules;
    bool quiet = false;
};

// A command line that cannot be run: the message says what is wrong with it.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Thrown when the granule, a layer or an output fails; the message names it.
class WarpError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// The text --help prints.
std::string UsageText();

// Parses the arguments after the program's name. Throws UsageError. `help` is set (and
// nothing else checked) when --help or -h is among them.
WarpRequest ParseArguments(const std::vector<std::string>& arguments, bool& help);

// Splits LAYER=OUTPUT after the longest of `knownLayers` that it starts with (followed by
// '='), else at the first '='. Throws UsageError when there is none or either side is empty.
LayerOutput SplitLayerArgument(const std::string& argument,
                               const std::vector<std::string>& knownLayers);

} // namespace quarvel::warp
