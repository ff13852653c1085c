#include "core/checks/Preflight.h"

#include "core/BatchError.h"
#include "core/engine/Engine.h"
#include "core/engine/Projections.h"
#include "core/engine/Resampling.h"
#include "core/plan/GranuleSelection.h"
#include "core/script/ScriptWriter.h"
#include "core/text/Text.h"

#include <algorithm>
#include <cstdlib>
#include <set>

namespace quarvel {

namespace {

std::string BandRange(std::size_t first, std::size_t last) {
    return first == last ? "band " + std::to_string(first)
                         : "bands " + std::to_string(first) + " to " + std::to_string(last);
}

} // namespace

std::size_t PatternBandCount(const std::string& pattern) {
    return pattern.size() -
           static_cast<std::size_t>(std::count(pattern.begin(), pattern.end(), ' '));
}

std::string BandCountWarning(const std::string& start, std::size_t given, std::size_t count) {
    return given > count
               ? start + BandRange(count + 1, given) + " will be ignored"
               : start + BandRange(given + 1, count) + " will be taken as 0 (not selected)";
}

namespace {

enum class Range { Latitude, Longitude };

void CheckNumber(const std::string& what, const std::string& text, Range range,
                 std::vector<std::string>& warnings) {
    double value = 0;
    if (!ReadNumber(text, value)) {
        return; // refused before (RefuseUnusableNumbers)
    }
    const double limit = range == Range::Latitude ? 90 : 180;
    if (value < -limit || value > limit) {
        warnings.push_back(what + " " + Shown(text) + " lies outside -" +
                           std::to_string(static_cast<int>(limit)) + " to " +
                           std::to_string(static_cast<int>(limit)) + " degrees");
    }
}

// Layers of bit fields kept at the nearest pixel, and a datum the projection does not use.
void CheckResamplingAndDatum(const RunSettings& settings, const Plan& plan,
                             std::vector<std::string>& warnings) {
    const bool granuleFiles = settings.engine->key() == "mrt" && !settings.mosaic;
    const std::string nearest =
        NearestLayersWarning(settings.resampling, plan.bitFieldLayers, granuleFiles);
    if (!nearest.empty()) {
        warnings.push_back(nearest);
    }
    if (settings.datum != Datum::Wgs84 && settings.projectionParameters.crs.empty() &&
        settings.projection != Projection::None && !TakesDatum(settings.projection)) {
        warnings.push_back("The datum is not used: this projection is drawn on MRT's sphere "
                           "(DATUM = NODATUM with its radius)");
    }
}

} // namespace

std::string Shown(const std::string& text) {
    return "\"" + BatchError::Escaped(text) + "\"";
}

void RefuseControlCharacters(const RunSettings& settings) {
    const std::pair<const char*, const std::string*> texts[] = {
        {"The band pattern", &settings.bandPattern},
        {"The pixel size", &settings.pixelSize},
        {"The north edge of the area of interest", &settings.areaOfInterest.north},
        {"The west edge of the area of interest", &settings.areaOfInterest.west},
        {"The south edge of the area of interest", &settings.areaOfInterest.south},
        {"The east edge of the area of interest", &settings.areaOfInterest.east},
        {"The central meridian", &settings.albers.centralMeridian},
        {"The first standard parallel", &settings.albers.standardParallel1},
        {"The second standard parallel", &settings.albers.standardParallel2},
        {"The false easting", &settings.albers.falseEasting},
    };
    for (const auto& [what, text] : texts) {
        if (FindControlCharacter(*text) != std::string::npos) {
            throw BatchError(std::string(what) +
                                 " holds a line break or another control character, which would "
                                 "add lines of its own to every parameter file",
                             *text);
        }
    }
}

void RefuseUnusableNumbers(const RunSettings& settings) {
    std::vector<std::pair<const char*, const std::string*>> texts = {
        {"The pixel size", &settings.pixelSize}};
    const AreaOfInterest& area = settings.areaOfInterest;
    if (HasWindow(CornersOf(area))) {
        texts.insert(texts.end(), {{"The north edge", &area.north},
                                   {"The west edge", &area.west},
                                   {"The south edge", &area.south},
                                   {"The east edge", &area.east}});
    }
    const AlbersParameters& albers = settings.albers;
    if (settings.projection == Projection::Albers) {
        texts.insert(texts.end(), {{"The central meridian", &albers.centralMeridian},
                                   {"The first standard parallel", &albers.standardParallel1},
                                   {"The second standard parallel", &albers.standardParallel2},
                                   {"The false easting", &albers.falseEasting}});
    }
    for (const auto& [what, text] : texts) {
        double value = 0;
        if (!ReadNumber(*text, value)) {
            throw BatchError(std::string(what) +
                                 " is not a number; MRT fails every job on it and GDAL's output "
                                 "grid needs one",
                             *text);
        }
    }
    double pixel = 0;
    ReadNumber(settings.pixelSize, pixel);
    if (!(pixel > 0)) {
        throw BatchError("The pixel size is not above 0; no output grid has such pixels",
                         settings.pixelSize);
    }
}

namespace {

// Whether the pattern holds only 0, 1 and blanks. Any other character, a tab too, takes the
// place of a band.
bool IsBandPattern(const std::string& pattern) {
    return pattern.find_first_not_of("01 ") == std::string::npos;
}

// The pixel sizes that suit a projection's unit; a size outside is most likely given in the
// other unit (250 taken for degrees, 0.002 for metres).
struct PixelSizeBounds {
    const char* unit;
    double low;
    double high;
    const char* lowText;
    const char* highText;
};

void CheckPixelSize(const RunSettings& settings, std::vector<std::string>& warnings) {
    double pixel = 0;
    if (!ReadNumber(settings.pixelSize, pixel)) {
        return;
    }
    const std::string type = MrtProjectionLines(settings).type;
    if (type.empty()) {
        return;
    }
    const PixelSizeBounds bounds = type == "GEO"
                                       ? PixelSizeBounds{"degrees", 0.00001, 10, "0.00001", "10"}
                                       : PixelSizeBounds{"metres", 1, 100000, "1", "100000"};
    if (pixel < bounds.low || pixel > bounds.high) {
        warnings.push_back("The pixel size " + Shown(settings.pixelSize) + " is implausible for " +
                           (type == "GEO" ? "geographic" : "this projection's") +
                           " output, whose pixels are in " + bounds.unit + " (" + bounds.lowText +
                           " to " + bounds.highText + " " + bounds.unit +
                           " expected): check its unit");
    }
}

void CheckWindowEdges(const AreaOfInterest& area, std::vector<std::string>& warnings) {
    double west = 0;
    double east = 0;
    if (HasWindow(CornersOf(area)) && ReadNumber(area.west, west) && ReadNumber(area.east, east) &&
        west > east) {
        warnings.push_back("The west edge " + Shown(area.west) + " lies east of the east edge " +
                           Shown(area.east) +
                           ": the window is taken as crossing the date line, nearly the whole "
                           "globe wide; swap them unless that is meant");
    }
}

// The band pattern against the product's band count, and its characters.
void CheckBandPattern(const RunSettings& settings, std::vector<std::string>& warnings) {
    const std::size_t given = PatternBandCount(settings.bandPattern);
    const std::size_t bandCount = settings.productBandCount;
    if (bandCount > 0 && given != bandCount) {
        warnings.push_back(BandCountWarning(
            "The band pattern \"" + settings.bandPattern + "\" gives " + std::to_string(given) +
                " bands but the product has " + std::to_string(bandCount) + ": ",
            given, bandCount));
    }

    if (!IsBandPattern(settings.bandPattern)) {
        warnings.push_back("The band pattern " + Shown(settings.bandPattern) +
                           " holds other characters than 0, 1 and blanks; each takes the place "
                           "of a band, and only a 1 selects one");
    }
}

void CheckWholeRun(const RunSettings& settings, const FileSystem& fs, MrtHost host,
                   std::vector<std::string>& warnings) {
    CheckBandPattern(settings, warnings);

    // The engine's programs and tables.
    settings.engine->warnAboutSettings(settings, fs, host, warnings);

    // MRT reads these as numbers; that they are numbers was checked before planning.
    const AreaOfInterest& area = settings.areaOfInterest;
    const AlbersParameters& albers = settings.albers;
    if (HasWindow(CornersOf(area))) {
        CheckNumber("The north edge", area.north, Range::Latitude, warnings);
        CheckNumber("The west edge", area.west, Range::Longitude, warnings);
        CheckNumber("The south edge", area.south, Range::Latitude, warnings);
        CheckNumber("The east edge", area.east, Range::Longitude, warnings);
    }
    if (settings.projection == Projection::Albers) {
        CheckNumber("The central meridian", albers.centralMeridian, Range::Longitude, warnings);
        CheckNumber("The first standard parallel", albers.standardParallel1, Range::Latitude,
                    warnings);
        CheckNumber("The second standard parallel", albers.standardParallel2, Range::Latitude,
                    warnings);
    }
    CheckPixelSize(settings, warnings);
    CheckWindowEdges(area, warnings);
}

// A mosaic is made of tiles of one date: granules of several dates in one mosaic overlap
// tile on tile.
void CheckAcquisitionDates(const FolderPlan& folder, std::vector<std::string>& warnings) {
    std::set<std::string> found;
    for (const std::string& name : folder.granules) {
        std::string date = AcquisitionDate(name);
        if (!date.empty()) {
            found.insert(std::move(date));
        }
    }
    if (found.size() < 2) {
        return;
    }
    const std::vector<std::string> dates(found.begin(), found.end());
    constexpr std::size_t shownDates = 5;
    std::string listed;
    for (std::size_t i = 0; i < dates.size() && i < shownDates; ++i) {
        listed += (i == 0 ? "" : ", ") + dates[i];
    }
    if (dates.size() > shownDates) {
        listed += " and " + std::to_string(dates.size() - shownDates) + " more";
    }
    warnings.push_back("The folder's granules carry " + std::to_string(dates.size()) +
                       " acquisition dates (" + listed +
                       "), which mosaic mode puts into one mosaic; give each date a folder of "
                       "its own, or group the granules by date (--group-by date, \"Group by "
                       "date\" in the window): " +
                       Shown(GranuleFolderOf(folder)));
}

void CheckFolder(const FolderPlan& folder, bool mosaic, const Engine& engine,
                 const std::string& separator, MrtHost host, std::vector<std::string>& warnings) {
    for (const std::string& name : folder.skippedMosaics) {
        warnings.push_back(
            (mosaic ? "A file named like the folder's mosaic will be replaced by it: "
                    : "A file named like a mosaic of this tool is not taken for a granule: ") +
            Shown(GranuleFolderOf(folder) + separator + name));
    }
    if (folder.granules.empty()) {
        warnings.push_back("The folder holds no granules: " + Shown(GranuleFolderOf(folder)));
    }
    if (mosaic) {
        CheckAcquisitionDates(folder, warnings);
    }
    engine.warnAboutFolder(folder, separator, host, warnings);
}

// Granules of tiles the area of interest does not touch become outputs without one pixel of
// data: the run would say they succeeded.
void CheckGranulesInTheArea(const RunSettings& settings, const Plan& plan,
                            const std::string& separator, std::vector<std::string>& warnings) {
    const AreaOfInterest& area = settings.areaOfInterest;
    double north = 0, south = 0, west = 0, east = 0;
    if (settings.granules.tilesFromArea || !HasWindow(CornersOf(area)) ||
        !ReadNumber(area.north, north) || !ReadNumber(area.south, south) ||
        !ReadNumber(area.west, west) || !ReadNumber(area.east, east)) {
        return;
    }
    const std::vector<Tile> touched = TilesTouching(north, south, west, east);
    const std::set<Tile> inside(touched.begin(), touched.end());
    std::size_t outside = 0;
    std::string first;
    for (const FolderPlan& folder : plan.folders) {
        for (const std::string& name : folder.granules) {
            const std::optional<Tile> tile = TileOfName(name);
            if (tile && inside.count(*tile) == 0) {
                if (outside++ == 0) {
                    first = GranuleFolderOf(folder) + separator + name;
                }
            }
        }
    }
    if (outside > 0) {
        warnings.push_back(std::to_string(outside) +
                           (outside == 1 ? " granule lies" : " granules lie") +
                           " on tiles the area of interest does not touch, so " +
                           (outside == 1 ? "its outputs hold" : "their outputs hold") +
                           " no data (--tiles-from-aoi, \"Tiles from the area\" in the window, "
                           "leaves such granules out); the first: " +
                           Shown(first));
    }
}

} // namespace

std::vector<std::string> Preflight(const RunSettings& settings, const Plan& plan,
                                   const FileSystem& fs, MrtHost host,
                                   const std::string& separator) {
    std::vector<std::string> warnings;
    CheckWholeRun(settings, fs, host, warnings);
    CheckResamplingAndDatum(settings, plan, warnings);
    for (const FolderPlan& folder : plan.folders) {
        CheckFolder(folder, settings.mosaic, *settings.engine, separator, host, warnings);
    }
    CheckGranulesInTheArea(settings, plan, separator, warnings);
    return warnings;
}

} // namespace quarvel
