#pragma once

#include <cstddef>
#include <string>

namespace quarvel {

enum class Projection { None, Geographic, Albers, Sinusoidal };

// Slurm: the POSIX shell's parameter files, with a job list and SLURM array jobs in place of
// the script.
enum class ScriptType { WindowsBatch, PosixShell, Slurm };

// What SLURM is asked for on every task, as typed; empty texts leave SLURM's defaults.
struct ClusterOptions {
    std::string partition;
    std::string time;       // as sbatch --time reads it, such as "1:00:00"
    std::string memory;     // as sbatch --mem reads it, such as "2G"
    std::string maxRunning; // the most tasks of an array running at once (the %N of --array)
};

// What turns granules into jobs (core/engine/Engine.h); a run takes MRT's unless told.
class Engine;
const Engine& DefaultEngine();

// The parameters of MRT's Albers Equal Area projection that the user sets, as typed.
struct AlbersParameters {
    std::string centralMeridian;
    std::string standardParallel1;
    std::string standardParallel2;
    std::string falseEasting;
};

// The latitude/longitude window, edges in degrees as typed; "0" edges mean no window.
struct AreaOfInterest {
    std::string north;
    std::string east;
    std::string south;
    std::string west;
};

// The three projection lines of a parameter file: OUTPUT_PROJECTION_TYPE's value, the line of
// fifteen parameters, and the datum line.
struct ProjectionLines {
    std::string type;
    std::string parameters;
    std::string datum;
};

// Everything a run is asked to do. Texts are taken exactly as typed: nothing checks a band
// pattern, a pixel size or a parameter before it reaches MRT.
struct RunSettings {
    std::string mrtFolder; // the folder of MRT's programs
    // The folder of MRT's data tables; empty: found from the MRT folder (DataFolderOf).
    std::string mrtDataFolder;
    std::string sourceFolder; // the folder whose subfolders hold the granules
    std::string bandPattern;  // one character per band, "1" selecting it, blanks between
    std::string pixelSize;
    Projection projection = Projection::Albers;
    AlbersParameters albers;
    AreaOfInterest areaOfInterest;
    bool mosaic = false;             // mosaic each folder band by band, then reproject
    bool removeIntermediates = true; // mosaic mode: remove the mosaics and their files after
    ScriptType scriptType = ScriptType::WindowsBatch;
    ClusterOptions cluster;
    // Run every job again, also those whose records say they are done.
    bool overwrite = false;
    // The band count of the product last chosen, which the window keeps from one product
    // choice to the next; 0 before any product was chosen.
    std::size_t productBandCount = 0;
    // The projection lines of the last run, which a run with no projection chosen uses again.
    ProjectionLines previousProjection;
    const Engine* engine = &DefaultEngine(); // one of AllEngines()
    std::string gdalFolder;                  // the folder of GDAL's programs; empty: found on PATH
    // quarvel-warp, which the GDAL engine runs: the programs name the one installed beside
    // them (never stored, no option); a bare name is looked for on PATH.
    std::string warpProgram = "quarvel-warp";
};

} // namespace quarvel
