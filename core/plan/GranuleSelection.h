#pragma once

#include "core/RunSettings.h"
#include "core/target/Target.h"

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace quarvel {

// The acquisition date of a MODIS granule's name ("A2009001" of
// "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf"): an A and seven digits between dots; empty
// when the name carries none.
std::string AcquisitionDate(const std::string& name);

// A tile of MODIS's sinusoidal grid: 36 columns (h) by 18 rows (v).
struct Tile {
    int h = 0;
    int v = 0;
    bool operator==(const Tile& other) const { return h == other.h && v == other.v; }
    bool operator<(const Tile& other) const { return h != other.h ? h < other.h : v < other.v; }
};
inline constexpr int TileColumns = 36;
inline constexpr int TileRows = 18;

// The tile of a granule's name ("h20v02" between dots, any letter case).
std::optional<Tile> TileOfName(const std::string& name);

// Days since 1970-01-01 of an ISO date (YYYY-MM-DD, a real day of the calendar), and of an
// acquisition date (AYYYYDDD, a real day of its year); nothing for any other text.
std::optional<long> IsoDay(const std::string& text);
std::optional<long> AcquisitionDay(const std::string& date);
// The ISO date (YYYY-MM-DD) of a count of days since 1970-01-01.
std::string IsoDateOfDay(long days);

// What is wrong with a date or a tiles text as typed, or the empty text; `what` names it.
std::string DateProblem(const std::string& what, const std::string& text);
std::string TilesProblem(const std::string& what, const std::string& text);

// The tiles a text names: "h20v02", ranges "h20-21v02-03", separated by commas; throws
// BatchError for a text that names none or holds anything else.
std::vector<Tile> TilesNamed(const std::string& text);

// The edges of MODIS's sinusoidal tile grid, in metres on its sphere.
inline constexpr double SinusoidalRadius = 6371007.181;
inline constexpr double TileSize = 1111950.5197665;
inline constexpr double GridLeft = -20015109.354;
inline constexpr double GridTop = 10007554.677;

// The tiles a latitude/longitude window touches (an area inside them, not only an edge), in
// degrees; a window whose west edge lies east of its east edge crosses the antimeridian.
std::vector<Tile> TilesTouching(double north, double south, double west, double east);

// The granules a run takes from a folder, by acquisition date when it groups them so.
struct DateGroup {
    std::string date;               // AYYYYDDD; empty when the run does not group by date
    std::vector<std::string> files; // as listed, in the listing's order
};

// What the choice left out of a folder.
struct FolderSelection {
    std::vector<DateGroup> groups;    // in order of date
    std::size_t leftOut = 0;          // granules outside the dates or tiles asked for
    std::vector<std::string> undated; // granules left out for want of a date in their names
    std::vector<std::string> untiled; // likewise of a tile
};

// The choice made usable: dates as day numbers, tiles as a set; checked once for a run.
// Throws BatchError for a bad date, a first date after the last, a bad tiles text, or tiles
// asked from an area where there is none.
class GranuleFilter {
public:
    GranuleFilter(const GranuleChoice& choice, const AreaOfInterest& area);

    bool filters() const { return from_ || to_ || tiles_; }
    bool filtersByDate() const { return from_ || to_; }
    bool filtersByTile() const { return tiles_.has_value(); }
    bool groupsByDate() const { return groupByDate_; }
    // The files of a folder the run takes, grouped; files that are no granule and the
    // folder's own mosaics go with the first group (or the only one) untouched, for the
    // planner to sort out as it does today. `isOwnMosaic` tells the folder's mosaics.
    template <typename IsOwnMosaic>
    FolderSelection select(const std::vector<std::string>& files, IsOwnMosaic&& isOwnMosaic) const;

private:
    bool takesTile(const Tile& tile) const;
    bool groupByDate_ = false;
    std::optional<long> from_;
    std::optional<long> to_;
    std::optional<std::vector<bool>> tiles_; // by h * TileRows + v
    FolderSelection selectFrom(const std::vector<std::string>& files,
                               const std::vector<bool>& passThrough) const;
};

template <typename IsOwnMosaic>
FolderSelection GranuleFilter::select(const std::vector<std::string>& files,
                                      IsOwnMosaic&& isOwnMosaic) const {
    std::vector<bool> passThrough(files.size(), false);
    if (groupByDate_ || filters()) {
        for (std::size_t i = 0; i < files.size(); ++i) {
            passThrough[i] = isOwnMosaic(files[i]);
        }
    }
    return selectFrom(files, passThrough);
}

// The warnings of a folder's selection: the granules left out for want of a date or a tile.
void WarnAboutSelection(const FolderSelection& selection, const std::string& folderPath,
                        const std::string& separator, std::vector<std::string>& warnings);

} // namespace quarvel
