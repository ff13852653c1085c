/*
 * Decides which files of a listed folder a run takes, by the acquisition date and the grid tile
 * written in their names. The GranuleFilter constructor turns typed dates into day numbers, and
 * typed tiles and the area into one bitmap, throwing BatchError on bad input. selectFrom then
 * tests each granule name against these and sorts what passes into date groups. Both date
 * notations end in DaysFromCivil, so they compare as plain numbers. The bitmap is indexed by h *
 * TileRows + v wherever it is written or read, so that layout must change everywhere at once.
 */
#include "core/plan/GranuleSelection.h"

#include "core/BatchError.h"
#include "core/checks/Preflight.h"
#include "core/target/OutputNames.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <map>

namespace quarvel {

namespace {

bool IsDigit(char c) {
    return c >= '0' && c <= '9';
}

// Tests the half-open range [from, to), which the caller must keep inside the text. An empty range
// passes, so GridNumber refuses empty text itself.
bool AllDigits(const std::string& text, std::size_t from, std::size_t to) {
    return std::all_of(text.begin() + static_cast<std::ptrdiff_t>(from),
                       text.begin() + static_cast<std::ptrdiff_t>(to), IsDigit);
}

// Callers check for digits first, so atoi meets no sign or stray letter; leading zeros are
// harmless ("001" gives 1).
int Digits(const std::string& text, std::size_t from, std::size_t count) {
    return std::atoi(text.substr(from, count).c_str());
}

bool IsLeapYear(int year) {
    return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
}

// The month must be 1 to 12, since it indexes the table; IsoDay tests that before it calls here.
int DaysInMonth(int year, int month) {
    constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && IsLeapYear(year) ? 29 : days[month - 1];
}

// Days since 1970-01-01 of a day of the proleptic Gregorian calendar (Howard Hinnant's
// days_from_civil).
long DaysFromCivil(int year, int month, int day) {
    // January and February count as the end of the year before, which puts the leap day last in
    // the shifted year.
    year -= month <= 2 ? 1 : 0;
    const long era = (year >= 0 ? year : year - 399) / 400;
    const long yearOfEra = year - era * 400;
    // Day of a year that starts in March: 1 March gives 0, 1 January gives (153 * 10 + 2) / 5 =
    // 306.
    const long dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const long dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    // 400 years hold 146097 days. For 1970-01-01 the era is 4 and dayOfEra 135080, so 584388 +
    // 135080 - 719468 = 0.
    return era * 146097 + dayOfEra - 719468;
}

constexpr double Pi = 3.14159265358979323846;

double Radians(double degrees) {
    return degrees * Pi / 180.0;
}

// The tile columns from the one holding `low` to the one holding `high` (metres east), an
// edge that only touches a column leaving it out.
void MarkColumns(double low, double high, int v, std::vector<bool>& touched) {
    // Of a tile (about a metre): the grid's left edge lies 1.8 mm east of 18 tiles west of
    // 0°, so an edge of the window on a tile's edge would otherwise touch the tile beyond it.
    constexpr double nudge = 1e-6;
    // The nudge pulls both ends inward. A low edge on the left side of column 20 starts at 20,
    // while a high edge there ends at ceil(20 - nudge) - 1 = 19.
    const int first = static_cast<int>(std::floor((low - GridLeft) / TileSize + nudge));
    const int last = static_cast<int>(std::ceil((high - GridLeft) / TileSize - nudge)) - 1;
    // Clamping to the grid keeps the index inside the bitmap when the window reaches past the
    // outermost columns; a last below the first marks nothing.
    for (int h = std::max(first, 0); h <= std::min(last, TileColumns - 1); ++h) {
        touched[static_cast<std::size_t>(h * TileRows + v)] = true;
    }
}

// The tiles that the window from `west` to `east` (degrees, west <= east) touches between the
// latitudes `south` and `north`. Within a row of tiles the window's points reach, at longitude
// λ and latitude φ, x = R·λ·cos φ: linear in λ, so the row's x run from the west edge at the
// widest or narrowest cos φ of the row's latitudes to the east edge at one of them, and every
// x between is reached (the window is connected).
void MarkWindow(double north, double south, double west, double east, std::vector<bool>& touched) {
    constexpr double nudge = 1e-6;
    const double top = SinusoidalRadius * Radians(north);
    const double bottom = SinusoidalRadius * Radians(south);
    // Rows count southward from GridTop and are 10 degrees high, so the north edge gives the first
    // row. From 60 down to 50 degrees north, both ends come to row 3.
    const int firstRow = static_cast<int>(std::floor((GridTop - top) / TileSize + nudge));
    const int lastRow = static_cast<int>(std::ceil((GridTop - bottom) / TileSize - nudge)) - 1;
    for (int v = std::max(firstRow, 0); v <= std::min(lastRow, TileRows - 1); ++v) {
        const double rowTop = (GridTop - v * TileSize) / SinusoidalRadius;
        const double rowBottom = (GridTop - (v + 1) * TileSize) / SinusoidalRadius;
        // The window's latitudes are cut to this row, in radians, so that the cosines below
        // describe only the part of the window inside it.
        const double high = std::min(Radians(north), rowTop);
        const double low = std::max(Radians(south), rowBottom);
        if (low > high) {
            continue;
        }
        // Cosine peaks at the equator and falls towards both poles, so its extremes lie at the
        // ends of the range unless the row's part includes latitude 0, where it is 1.
        const double widest = low <= 0 && high >= 0 ? 1.0 : std::max(std::cos(low), std::cos(high));
        const double narrowest = std::min(std::cos(low), std::cos(high));
        const double w = SinusoidalRadius * Radians(west);
        const double e = SinusoidalRadius * Radians(east);
        // Each edge takes the cosine that pushes it furthest outward, which depends on its sign.
        // For 10 to 20 degrees east between latitudes 50 and 60, x runs from 10 * 0.5 to 20 *
        // 0.643, as degrees at the equator: 5 to 12.9, so columns 18 and 19.
        MarkColumns(w * (w < 0 ? widest : narrowest), e * (e > 0 ? widest : narrowest), v, touched);
    }
}

// A number of the tile grid, digits only, within [0, limit).
std::optional<int> GridNumber(const std::string& text, int limit) {
    // One digit is enough here ("h9v2"), unlike in a granule's name, where TileOfName wants two.
    if (text.empty() || text.size() > 2 || !AllDigits(text, 0, text.size())) {
        return std::nullopt;
    }
    const int number = std::atoi(text.c_str());
    return number < limit ? std::optional<int>(number) : std::nullopt;
}

// "20" or "20-21" of a tiles text.
std::optional<std::pair<int, int>> GridRange(const std::string& text, int limit) {
    const std::size_t dash = text.find('-');
    // Without a dash, substr takes the whole text and the number serves as both ends. A second
    // dash falls into the last part and fails its digit test.
    const std::optional<int> first = GridNumber(text.substr(0, dash), limit);
    const std::optional<int> last =
        dash == std::string::npos ? first : GridNumber(text.substr(dash + 1), limit);
    // A range that runs backwards, such as "21-20", is refused and not swapped.
    if (!first || !last || *first > *last) {
        return std::nullopt;
    }
    return std::make_pair(*first, *last);
}

// The tiles of one item of a tiles text, or nothing when it is not one.
std::optional<std::vector<Tile>> TilesOfItem(std::string item) {
    std::transform(item.begin(), item.end(), item.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; });
    const std::size_t v = item.find('v');
    // The leading h puts any v at position 1 or later, so v - 1 below cannot wrap around.
    if (item.empty() || item[0] != 'h' || v == std::string::npos) {
        return std::nullopt;
    }
    const auto columns = GridRange(item.substr(1, v - 1), TileColumns);
    const auto rows = GridRange(item.substr(v + 1), TileRows);
    if (!columns || !rows) {
        return std::nullopt;
    }
    std::vector<Tile> tiles;
    for (int h = columns->first; h <= columns->second; ++h) {
        for (int r = rows->first; r <= rows->second; ++r) {
            tiles.push_back({h, r});
        }
    }
    return tiles;
}

// Reads a whole text as a finite number, or gives nothing. When strtod finds no number it leaves
// `end` at the start, so the test for trailing characters catches that case too.
std::optional<double> EdgeOf(const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    char* end = nullptr;
    const double value = std::strtod(text.c_str(), &end);
    if (*end != '\0' || !std::isfinite(value)) {
        return std::nullopt;
    }
    return value;
}

// Tiles must lie within the grid, as they index the set directly: h20v02 sits at 20 * 18 + 2 =
// 362. A tile named twice sets the same bit.
std::vector<bool> TileSet(const std::vector<Tile>& tiles) {
    std::vector<bool> set(static_cast<std::size_t>(TileColumns * TileRows), false);
    for (const Tile& tile : tiles) {
        set[static_cast<std::size_t>(tile.h * TileRows + tile.v)] = true;
    }
    return set;
}

// The tiles the area of interest touches; refused where there is no area to take them from.
std::vector<bool> TilesOfArea(const AreaOfInterest& area) {
    const auto north = EdgeOf(area.north);
    const auto south = EdgeOf(area.south);
    const auto west = EdgeOf(area.west);
    const auto east = EdgeOf(area.east);
    if (!north || !south || !west || !east) {
        throw BatchError("The tiles are to be taken from the area of interest, but its edges are "
                         "not all numbers",
                         area.north + " " + area.west + " " + area.south + " " + area.east);
    }
    // Four zeros count as an area never set. West beyond east is let through, because
    // TilesTouching reads it as a window across the antimeridian.
    if ((*north == 0 && *south == 0 && *west == 0 && *east == 0) || *north <= *south) {
        throw BatchError("The tiles are to be taken from the area of interest, but no area is set "
                         "(its north edge must lie north of its south edge)",
                         area.north + " " + area.west + " " + area.south + " " + area.east);
    }
    return TileSet(TilesTouching(*north, *south, *west, *east));
}

// Empty text means no limit on that side, which is why it is sorted out before DateProblem, which
// would report it as a bad date.
std::optional<long> CheckedDay(const std::string& what, const std::string& text) {
    if (text.empty()) {
        return std::nullopt;
    }
    const std::string problem = DateProblem(what, text);
    if (!problem.empty()) {
        throw BatchError(problem, text);
    }
    return IsoDay(text);
}

} // namespace

// Tries each ".A" in turn until seven digits and a closing dot follow. In
// "MOD09Q1.A2009001.h20v02" the dot is at 7 and the closing one at 16. The day is not checked
// here, so "A2009999" is returned and AcquisitionDay refuses it later.
std::string AcquisitionDate(const std::string& name) {
    for (std::size_t at = name.find(".A"); at != std::string::npos; at = name.find(".A", at + 1)) {
        const std::size_t end = at + 9;
        if (end < name.size() && name[end] == '.' && AllDigits(name, at + 2, end)) {
            return name.substr(at + 1, 8);
        }
    }
    return {};
}

std::optional<Tile> TileOfName(const std::string& name) {
    for (std::size_t at = name.find('.'); at != std::string::npos; at = name.find('.', at + 1)) {
        const std::size_t end = at + 7;
        // This must come before the characters between the dots are read, as it proves that they
        // exist.
        if (end >= name.size() || name[end] != '.') {
            continue;
        }
        const char h = name[at + 1];
        const char v = name[at + 4];
        if ((h == 'h' || h == 'H') && (v == 'v' || v == 'V') && AllDigits(name, at + 2, at + 4) &&
            AllDigits(name, at + 5, end)) {
            const Tile tile{Digits(name, at + 2, 2), Digits(name, at + 5, 2)};
            // A number off the grid, such as h40v02, does not end the search; a later part of the
            // name may still match. Tiles returned are therefore fit to index the bitmap.
            if (tile.h < TileColumns && tile.v < TileRows) {
                return tile;
            }
        }
    }
    return std::nullopt;
}

std::optional<long> IsoDay(const std::string& text) {
    // The length is tested first, so the fixed positions after it are within the text.
    if (text.size() != 10 || text[4] != '-' || text[7] != '-' || !AllDigits(text, 0, 4) ||
        !AllDigits(text, 5, 7) || !AllDigits(text, 8, 10)) {
        return std::nullopt;
    }
    const int year = Digits(text, 0, 4);
    const int month = Digits(text, 5, 2);
    const int day = Digits(text, 8, 2);
    if (month < 1 || month > 12 || day < 1 || day > DaysInMonth(year, month)) {
        return std::nullopt;
    }
    return DaysFromCivil(year, month, day);
}

std::optional<long> AcquisitionDay(const std::string& date) {
    if (date.size() != 8 || date[0] != 'A' || !AllDigits(date, 1, 8)) {
        return std::nullopt;
    }
    const int year = Digits(date, 1, 4);
    const int day = Digits(date, 5, 3);
    // Day 366 exists only in a leap year: A2008366 is accepted, A2009366 is not.
    if (day < 1 || day > (IsLeapYear(year) ? 366 : 365)) {
        return std::nullopt;
    }
    // Day 1 is 1 January itself, hence the minus one: A2009001 gives 14245, the same as IsoDay of
    // "2009-01-01".
    return DaysFromCivil(year, 1, 1) + day - 1;
}

std::string IsoDateOfDay(long days) {
    // DaysFromCivil backwards (H. Hinnant's civil_from_days).
    days += 719468;
    const long era = (days >= 0 ? days : days - 146096) / 146097;
    const long dayOfEra = days - era * 146097;
    // Taking the leap days out first lets a plain division by 365 give the year within the era.
    const long yearOfEra =
        (dayOfEra - dayOfEra / 1460 + dayOfEra / 36524 - dayOfEra / 146096) / 365;
    const long dayOfYear = dayOfEra - (365 * yearOfEra + yearOfEra / 4 - yearOfEra / 100);
    const long shifted = (5 * dayOfYear + 2) / 153;
    const long day = dayOfYear - (153 * shifted + 2) / 5 + 1;
    // Months count from March as 0, so 10 and 11 are January and February, which belong to the
    // next calendar year. Day 0 gives shifted 10, month 1 and year 369 + 1600 + 1 = 1970.
    const long month = shifted < 10 ? shifted + 3 : shifted - 9;
    const long year = yearOfEra + era * 400 + (month <= 2 ? 1 : 0);
    char text[64];
    std::snprintf(text, sizeof text, "%04ld-%02ld-%02ld", year, month, day);
    return text;
}

std::string DateProblem(const std::string& what, const std::string& text) {
    return IsoDay(text)
               ? std::string()
               : what + " takes a date of the calendar as YYYY-MM-DD, not \"" + text + "\"";
}

// Runs the real parser and drops its result, so a text accepted here is one that the filter
// accepts as well.
std::string TilesProblem(const std::string& what, const std::string& text) {
    try {
        TilesNamed(text);
        return {};
    } catch (const BatchError&) {
        return what + " takes tiles such as h20v02 or h20-21v02-03, separated by commas (h 0 to " +
               std::to_string(TileColumns - 1) + ", v 0 to " + std::to_string(TileRows - 1) +
               "), not \"" + text + "\"";
    }
}

std::vector<Tile> TilesNamed(const std::string& text) {
    std::vector<Tile> tiles;
    std::size_t start = 0;
    while (true) {
        const std::size_t comma = text.find(',', start);
        // At the last item there is no comma, and the oversized count makes substr take the rest.
        std::string item = text.substr(start, comma - start);
        // An item of spaces only is emptied here, and the next erase then starts at 0. Such an
        // item names no tile, so a trailing comma is refused.
        item.erase(0, item.find_first_not_of(' '));
        item.erase(item.find_last_not_of(' ') + 1);
        const std::optional<std::vector<Tile>> named = TilesOfItem(item);
        if (!named) {
            throw BatchError("The tiles text holds \"" + item +
                                 "\", which names no tile (such as h20v02 or h20-21v02-03)",
                             text);
        }
        tiles.insert(tiles.end(), named->begin(), named->end());
        if (comma == std::string::npos) {
            return tiles;
        }
        start = comma + 1;
    }
}

std::vector<Tile> TilesTouching(double north, double south, double west, double east) {
    std::vector<bool> touched(static_cast<std::size_t>(TileColumns * TileRows), false);
    // Latitudes beyond the poles are cut to them; longitudes are left alone, since MarkColumns
    // clamps the columns.
    north = std::min(north, 90.0);
    south = std::max(south, -90.0);
    if (west <= east) {
        MarkWindow(north, south, west, east, touched);
    } else {
        // A window across the antimeridian is marked as two, 170 to -170 becoming 170 to 180 and
        // -180 to -170. Both parts share one bitmap, so no tile is returned twice.
        MarkWindow(north, south, west, 180.0, touched);
        MarkWindow(north, south, -180.0, east, touched);
    }
    std::vector<Tile> tiles;
    for (int h = 0; h < TileColumns; ++h) {
        for (int v = 0; v < TileRows; ++v) {
            if (touched[static_cast<std::size_t>(h * TileRows + v)]) {
                tiles.push_back({h, v});
            }
        }
    }
    return tiles;
}

GranuleFilter::GranuleFilter(const GranuleChoice& choice, const AreaOfInterest& area)
    : groupByDate_(choice.groupByDate), from_(CheckedDay("The first date", choice.from)),
      to_(CheckedDay("The last date", choice.to)) {
    if (from_ && to_ && *from_ > *to_) {
        throw BatchError("The first date " + choice.from + " lies after the last date " +
                             choice.to + ", so no granule would be taken",
                         choice.from + " " + choice.to);
    }
    // With neither tiles nor an area asked for, tiles_ stays unset and no tile test is made. That
    // differs from a set with no bit on, which takes no tile at all.
    if (!choice.tiles.empty()) {
        tiles_ = TileSet(TilesNamed(choice.tiles));
    }
    if (choice.tilesFromArea) {
        const std::vector<bool> ofArea = TilesOfArea(area);
        if (!tiles_) {
            tiles_ = ofArea;
        } else {
            // Typed tiles and the area must both hold. If they have no tile in common the set ends
            // up empty and no error is raised here.
            for (std::size_t i = 0; i < ofArea.size(); ++i) {
                (*tiles_)[i] = (*tiles_)[i] && ofArea[i];
            }
        }
    }
}

// Call only when filtersByTile() is true, as tiles_ is dereferenced unchecked.
bool GranuleFilter::takesTile(const Tile& tile) const {
    return (*tiles_)[static_cast<std::size_t>(tile.h * TileRows + tile.v)];
}

// `passThrough` runs parallel to `files`; select fills it with the folder's own mosaics before
// calling here.
FolderSelection GranuleFilter::selectFrom(const std::vector<std::string>& files,
                                          const std::vector<bool>& passThrough) const {
    FolderSelection selection;
    if (!groupByDate_ && !filters()) {
        selection.groups.push_back({{}, files});
        return selection;
    }
    std::vector<std::string> untouched; // no granules, and the folder's own mosaics
    // The map's text order is also the order of time, because AYYYYDDD has a fixed width with the
    // year first.
    std::map<std::string, std::vector<std::string>> byDate;
    const bool needsDate = groupByDate_ || filtersByDate();
    for (std::size_t i = 0; i < files.size(); ++i) {
        const std::string& name = files[i];
        if (!IsGranuleName(name) || passThrough[i]) {
            untouched.push_back(name);
            continue;
        }
        const std::string date = AcquisitionDate(name);
        // The date is looked at before the tile, so a name lacking both is reported once, as
        // undated. A run that chooses by tile alone lets undated names pass.
        if (needsDate && date.empty()) {
            selection.undated.push_back(name);
            continue;
        }
        if (filtersByTile()) {
            const std::optional<Tile> tile = TileOfName(name);
            if (!tile) {
                selection.untiled.push_back(name);
                continue;
            }
            if (!takesTile(*tile)) {
                ++selection.leftOut;
                continue;
            }
        }
        if (filtersByDate()) {
            const std::optional<long> day = AcquisitionDay(date);
            // Both limits are inclusive. A date that is no real day, such as A2009366, counts as
            // left out and not as undated.
            if (!day || (from_ && *day < *from_) || (to_ && *day > *to_)) {
                ++selection.leftOut;
                continue;
            }
        }
        // Without grouping, every granule shares the empty key and so lands in one group with an
        // empty date.
        byDate[groupByDate_ ? date : std::string()].push_back(name);
    }
    for (auto& [date, granules] : byDate) {
        selection.groups.push_back({date, std::move(granules)});
    }
    if (selection.groups.empty()) {
        // A folder whose granules are all left out is not planned; one without granules is,
        // as ever, to be warned of.
        if (selection.leftOut > 0 || !selection.undated.empty() || !selection.untiled.empty()) {
            return selection;
        }
        // An empty group gives the untouched files a place to go, and keeps groups.front() below
        // valid.
        selection.groups.emplace_back();
    }
    std::vector<std::string>& first = selection.groups.front().files;
    // Appended after the granules, so the first group does not keep the listing's order across the
    // two kinds.
    first.insert(first.end(), untouched.begin(), untouched.end());
    return selection;
}

// Adds at most one warning for each kind of missing mark. Granules merely outside the dates or
// tiles asked for are only counted in leftOut and not named here.
void WarnAboutSelection(const FolderSelection& selection, const std::string& folderPath,
                        const std::string& separator, std::vector<std::string>& warnings) {
    const auto warn = [&](const std::vector<std::string>& names, const char* lacking) {
        if (names.empty()) {
            return;
        }
        // Limits the length of the message: of 12 names, five are listed, followed by "and 7
        // more".
        constexpr std::size_t shown = 5;
        std::string listed;
        for (std::size_t i = 0; i < names.size() && i < shown; ++i) {
            listed += (i == 0 ? "" : ", ") + Shown(folderPath + separator + names[i]);
        }
        if (names.size() > shown) {
            listed += " and " + std::to_string(names.size() - shown) + " more";
        }
        warnings.push_back(std::to_string(names.size()) +
                           (names.size() == 1 ? " granule carries" : " granules carry") + " no " +
                           lacking + " in the name and " + (names.size() == 1 ? "is" : "are") +
                           " left out: " + listed);
    };
    warn(selection.undated, "acquisition date (AYYYYDDD)");
    warn(selection.untiled, "tile (hHHvVV)");
}

} // namespace quarvel
