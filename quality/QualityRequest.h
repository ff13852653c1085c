#pragma once

#include <stdexcept>
#include <string>
#include <vector>

namespace quarvel::quality {

// One reprojected layer the step reads: its name in the granule and its GeoTIFF.
struct LayerFile {
    std::string layer;
    std::string file;
    // An output: masked or made physical and written again under the same name. Else only
    // read (a QA layer or band warped for the step alone).
    bool rewrite = true;
};

// One spectral index and the GeoTIFF it becomes.
struct IndexOutput {
    std::string index; // "ndvi", "evi", "ndwi"
    std::string file;
};

// What one run of quarvel-quality does: every file on one grid.
struct QualityRequest {
    std::string product;
    std::string quality; // empty: no mask
    bool physical = false;
    std::vector<IndexOutput> indices;
    std::vector<LayerFile> layers;
};

class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// A file that cannot be read or written, or layers that do not fit together.
class QualityError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

std::string UsageText();

// Parses the arguments after the program's name. Throws UsageError. `help` is set (and
// nothing else checked) when --help or -h is among them.
QualityRequest ParseArguments(const std::vector<std::string>& arguments, bool& help);

} // namespace quarvel::quality
