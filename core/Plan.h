#pragma once

#include "core/RunSettings.h"

#include <cstddef>
#include <string>
#include <vector>

namespace quarvel {

// What one step of a job does. The script writers render each kind as their dialect says; a
// runner starts `program` with `arguments` (Remove deletes arguments[0] instead).
enum class StepKind {
    Resample, // resample -p PARAMETER_FILE -g LOG
    Mosaic,   // mrtmosaic -i LIST -s SUBSET -o MOSAIC
    Remove,   // delete the file arguments[0]
    Command,  // program with arguments, each passed to it as one argument
};

struct Step {
    StepKind kind;
    std::string program; // empty for Remove
    std::vector<std::string> arguments;
};

// A file the run writes before any job runs, with its whole text.
struct PlannedFile {
    std::string path;
    std::string text;
};

// One unit of MRT's work: a granule reprojected, or one band's mosaic made and reprojected.
// Its steps run in order, each only after the one before it succeeded.
struct Job {
    std::size_t id = 0;     // its position in Plan::jobs
    std::size_t folder = 0; // its folder's position in Plan::folders
    std::string label;      // the granule's file name, or "band N"
    std::string workingFolder;
    std::vector<Step> steps;
    std::vector<std::string> inputs; // the granules it reads
    // The files MRT is expected to make, as name patterns in the working folder: MRT names
    // each GeoTIFF after the output name and the layer ("X_res.*.tif").
    std::vector<std::string> expectedOutputs;
    std::string logFile;
};

struct FolderPlan {
    std::string name;               // as listed; empty when the source folder is processed itself
    std::string path;               // the folder, without a separator at its end
    std::vector<PlannedFile> files; // in the order they are written
    std::vector<std::size_t> jobs;  // positions in Plan::jobs, in order
    // Steps to run once every job of the folder succeeded.
    std::vector<Step> cleanup;
    std::vector<std::string> granules;       // the granules' file names, as listed
    std::vector<std::string> skippedMosaics; // files taken for earlier mosaics of this tool
    // Bands the pattern selects that the folder's first granule does not hold (GDAL engine).
    std::vector<int> missingBands;
};

struct Plan {
    std::string sourceFolder; // ending with its separator
    std::string mrtFolder;
    std::string scriptPath;
    std::string logPath;
    bool mosaic = false;
    Engine engine = Engine::Mrt;
    std::vector<FolderPlan> folders;
    std::vector<Job> jobs;
};

} // namespace quarvel
