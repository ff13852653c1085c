#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quarvel {

// The working state of batch generation. One record lives as long as the main window (or the
// command line); every run overwrites it field by field and nothing ever clears it, so fields a
// run does not refresh keep their earlier values. Lists hold their elements in order; the
// first element is band, granule or subfolder number 1.
struct BatchJob {
    std::int16_t selectedCount = 0;
    std::int16_t mosaicCount = 0;
    std::int16_t productBandCount = 0;
    std::string spectralSubset;
    std::vector<std::int16_t> bandFlags;
    std::vector<std::int16_t> selectedBands;
    std::string projectionType;
    std::string projectionParams;
    std::string datumLine;
    std::string pixelSize;
    std::vector<std::string> granules;
    std::vector<std::string> subfolders;
    std::string sourceDir;
    std::int16_t granuleCount = 0;
    std::string folderName;
    std::string mrtDir;
    std::string batchPath;
    std::string logPath;
    std::string ulCorner;
    std::string lrCorner;
};

} // namespace quarvel
