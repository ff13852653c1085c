#pragma once

#include "core/OutputChoices.h"

#include <cstddef>
#include <string>

namespace quarvel {

enum class Projection {
    None,
    Geographic,
    Albers,
    Sinusoidal,
    Utm,
    LambertAzimuthal,
    PolarStereographic
};

// How an output pixel takes its value from the input's; a layer of bit fields always takes
// the nearest (core/engine/Resampling.h).
enum class Resampling { Nearest, Bilinear, Cubic };

// The datum of the output's coordinates, where the projection takes one.
enum class Datum { Wgs84, Nad83, Nad27, Wgs72 };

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

// The parameters of the projections beyond Albers' four, as typed; an empty text is the
// parameter's default (0, or for the UTM zone the zone of the area of interest's centre).
// The central meridian of Albers serves the Lambert azimuthal and polar stereographic
// projections too.
struct ProjectionParameters {
    std::string latitudeOfOrigin;    // Albers, Lambert azimuthal
    std::string falseNorthing;       // Albers, Lambert azimuthal
    std::string utmZone;             // negative: south
    std::string latitudeOfTrueScale; // polar stereographic; negative: south pole
    std::string crs;                 // the GDAL engine's own output CRS; empty: the projection's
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
// The GDAL engine's quality step (quarvel-quality), run after the warp: each data layer masked
// by its QA layers, values made physical, spectral indices written. All empty or false: no step.
struct QualityChoices {
    std::string quality; // "good", "good-marginal" or a rule of bits such as "0-1=0,2-5<=2"
    bool physical = false;
    std::string indices; // "ndvi", "evi", "ndwi", separated by commas
    // The program, with its folder; empty: quarvel-quality, found on PATH.
    std::string program;

    bool any() const { return !quality.empty() || physical || !indices.empty(); }
};

struct ProjectionLines {
    std::string type;
    std::string parameters;
    std::string datum;
    std::string zone; // the UTM_ZONE line of a UTM output; empty: none
};

// Which granules of each folder a run takes, and whether its jobs go by acquisition date; as
// typed, checked when the run is planned (GranuleSelection.h).
struct GranuleChoice {
    bool groupByDate = false;   // jobs, mosaics and lists per date of each folder
    std::string from;           // the first and last acquisition dates taken, YYYY-MM-DD;
    std::string to;             // empty: no bound
    std::string tiles;          // "h20v02,h21-22v02-03"; empty: every tile
    bool tilesFromArea = false; // only the tiles the area of interest touches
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
    ProjectionParameters projectionParameters;
    Resampling resampling = Resampling::Nearest;
    Datum datum = Datum::Wgs84;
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
    QualityChoices quality;
    // Where the outputs go, their format and compression, and the stacks of dates.
    OutputChoices outputs;
    GranuleChoice granules;
    // quarvel-warp, which the GDAL engine runs: the programs name the one installed beside
    // them (never stored, no option); a bare name is looked for on PATH.
    std::string warpProgram = "quarvel-warp";
};

} // namespace quarvel
