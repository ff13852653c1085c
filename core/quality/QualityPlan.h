#pragma once

#include <string>
#include <vector>

namespace quarvel {

// What the quality step of a run's GDAL jobs shares: the program and the choices it is given.
// Empty choices: the jobs have no quality step.
struct QualityFacts {
    std::string program;
    std::string quality;
    bool physical = false;
    std::vector<std::string> indices; // "ndvi", "evi", "ndwi"

    bool any() const { return !quality.empty() || physical || !indices.empty(); }
};

// A layer the quality step reads that the band pattern did not select: warped (nearest) for
// the step alone and removed after it.
struct QualityLayer {
    std::string name;
    std::string grid;
};

// A folder's part of the quality step: its product, as its first granule names it, and the
// layers warped for the step alone.
struct FolderQuality {
    std::string product;
    std::vector<QualityLayer> extraLayers;
};

} // namespace quarvel
