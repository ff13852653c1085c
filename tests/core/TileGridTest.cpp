// The tiles of MODIS's sinusoidal grid that an area of interest touches, against the grid's
// formulas applied to points sampled densely inside the area.
#include "core/BatchError.h"
#include "core/plan/GranuleSelection.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>

namespace quarvel {
namespace {

constexpr double Pi = 3.14159265358979323846;

// The tile holding the point at `lat`, `lon` (degrees), from the grid's own definition.
Tile TileOfPoint(double lat, double lon) {
    const double phi = lat * Pi / 180.0;
    const double x = SinusoidalRadius * (lon * Pi / 180.0) * std::cos(phi);
    const double y = SinusoidalRadius * phi;
    return {static_cast<int>(std::floor((x - GridLeft) / TileSize)),
            static_cast<int>(std::floor((GridTop - y) / TileSize))};
}

// The tiles of a grid of points strictly inside the window (`steps` a side), west to east
// across the antimeridian where west > east.
std::set<Tile> Sampled(double north, double south, double west, double east, int steps = 600) {
    const double width = west <= east ? east - west : east + 360.0 - west;
    std::set<Tile> tiles;
    for (int i = 0; i <= steps; ++i) {
        const double lat = south + (north - south) * (i + 0.5) / (steps + 1);
        for (int j = 0; j <= steps; ++j) {
            double lon = west + width * (j + 0.5) / (steps + 1);
            if (lon > 180.0) {
                lon -= 360.0;
            }
            tiles.insert(TileOfPoint(lat, lon));
        }
    }
    return tiles;
}

std::set<Tile> Solved(double north, double south, double west, double east) {
    const std::vector<Tile> tiles = TilesTouching(north, south, west, east);
    return {tiles.begin(), tiles.end()};
}

std::string Shown(const std::set<Tile>& tiles) {
    std::string text;
    for (const Tile& t : tiles) {
        text += " h" + std::to_string(t.h) + "v" + std::to_string(t.v);
    }
    return text;
}

struct AreaCase {
    const char* name;
    friend void PrintTo(const AreaCase& c, std::ostream* os) { *os << c.name; }
    double north, south, west, east;
};

class TilesOfAnArea : public ::testing::TestWithParam<AreaCase> {};

TEST_P(TilesOfAnArea, AreTheTilesItsPointsFallIn) {
    const AreaCase& c = GetParam();
    const std::set<Tile> solved = Solved(c.north, c.south, c.west, c.east);
    const std::set<Tile> sampled = Sampled(c.north, c.south, c.west, c.east);
    EXPECT_EQ(solved, sampled) << "solved:" << Shown(solved) << "\nsampled:" << Shown(sampled);
}

INSTANTIATE_TEST_SUITE_P(
    AcrossTheGrid, TilesOfAnArea,
    ::testing::Values(AreaCase{"WithinOneTile", 46, 44, 4, 6},
                      // 40° north is the edge of the rows v04 and v05; 10° east nearly a
                      // column's edge at that latitude.
                      AreaCase{"AcrossARowAndAColumnEdge", 42, 38, 9, 14},
                      AreaCase{"Scandinavia", 70, 55, 5, 30},
                      AreaCase{"AcrossTheEquator", 5, -5, -60, -50},
                      AreaCase{"SouthernHemisphereWestOfGreenwich", -30, -45, -75, -60},
                      AreaCase{"AtTheAntimeridian", 65, 55, 170, -170},
                      AreaCase{"AtTheAntimeridianSouth", -10, -20, 175, -178},
                      AreaCase{"HighLatitudeWhereTilesAreWideInLongitude", 85, 75, -60, 60},
                      AreaCase{"TheNorthPolarRow", 89.9, 80.5, -179, 179}),
    [](const auto& info) { return info.param.name; });

TEST(TilesOfAnArea, KnownTilesOfTheGrid) {
    // 45°N 5°E: x = R·(5°)·cos 45° = 393 139 m, 18.35 tiles from the left; y 4.5 rows down.
    EXPECT_EQ(Solved(45.1, 44.9, 4.9, 5.1), (std::set<Tile>{{18, 4}}));
    // Where the sinusoidal tiles are narrow on the ground and wide in longitude: from 75° to
    // 85° north, 120° of longitude span four columns (the equator's span twelve).
    EXPECT_EQ(Solved(85, 75, -60, 60).size(), 8u);
    EXPECT_EQ(Solved(5, -5, -60, 60).size(), 24u);
}

TEST(TilesOfAnArea, AnEdgeOnATilesEdgeTakesOnlyTheTileInside) {
    // 40°N and 50°N are the edges of row v04, 0° the edge of columns h17 and h18.
    EXPECT_EQ(Solved(50, 40, 0, 5), (std::set<Tile>{{18, 4}}));
    EXPECT_EQ(Solved(50, 40, -5, 0), (std::set<Tile>{{17, 4}}));
}

TEST(TilesOfAnArea, AcrossTheAntimeridianBothEndsOfTheGridAndNothingBetween) {
    const std::set<Tile> tiles = Solved(65, 55, 170, -170);
    ASSERT_FALSE(tiles.empty());
    bool west = false;
    bool east = false;
    for (const Tile& tile : tiles) {
        EXPECT_TRUE(tile.h <= 13 || tile.h >= 22) << tile.h;
        west = west || tile.h < 18;
        east = east || tile.h >= 18;
    }
    EXPECT_TRUE(west && east) << Shown(tiles);
}

struct TileNameCase {
    const char* name;
    friend void PrintTo(const TileNameCase& c, std::ostream* os) { *os << c.name; }
    const char* file;
    int h, v; // -1: no tile
};

class TileOfAName : public ::testing::TestWithParam<TileNameCase> {};

TEST_P(TileOfAName, IsReadBetweenDots) {
    const auto tile = TileOfName(GetParam().file);
    if (GetParam().h < 0) {
        EXPECT_FALSE(tile.has_value());
        return;
    }
    ASSERT_TRUE(tile.has_value());
    EXPECT_EQ(tile->h, GetParam().h);
    EXPECT_EQ(tile->v, GetParam().v);
}

INSTANTIATE_TEST_SUITE_P(
    Names, TileOfAName,
    ::testing::Values(TileNameCase{"Lower", "MOD09Q1.A2009001.h20v02.005.2009010000000.hdf", 20, 2},
                      TileNameCase{"Upper", "MOD09Q1.A2009001.H08V17.005.hdf", 8, 17},
                      TileNameCase{"OutsideTheGrid", "MOD09Q1.A2009001.h36v02.005.hdf", -1, 0},
                      TileNameCase{"NotBetweenDots", "MOD09Q1_h20v02_005.hdf", -1, 0},
                      TileNameCase{"None", "scene.hdf", -1, 0}),
    [](const auto& info) { return info.param.name; });

TEST(AcquisitionDays, CountDaysOfTheYearAcrossLeapYears) {
    EXPECT_EQ(*AcquisitionDay("A2008060"), *IsoDay("2008-02-29"));
    EXPECT_EQ(*AcquisitionDay("A2008366"), *IsoDay("2008-12-31"));
    EXPECT_EQ(*AcquisitionDay("A2009001"), *IsoDay("2008-12-31") + 1);
    EXPECT_EQ(*IsoDay("1970-01-01"), 0);
    EXPECT_FALSE(AcquisitionDay("A2009366"));
    EXPECT_FALSE(AcquisitionDay("A2009000"));
    EXPECT_FALSE(IsoDay("2100-02-29"));
    EXPECT_TRUE(IsoDay("2000-02-29"));
    EXPECT_FALSE(IsoDay("2009-13-01"));
    EXPECT_FALSE(IsoDay("2009-1-01"));
}

TEST(TilesNamed, RangesExpandToEveryTile) {
    const std::vector<Tile> tiles = TilesNamed("h20-21v02-03,h08v05");
    EXPECT_EQ(std::set<Tile>(tiles.begin(), tiles.end()),
              (std::set<Tile>{{20, 2}, {20, 3}, {21, 2}, {21, 3}, {8, 5}}));
    for (const char* bad : {"", "h20", "v02", "h20v", "h20v02,", "h-1v02", "h20v18", "x20v02",
                            "h20v02v03", "h2a0v02"}) {
        EXPECT_THROW(TilesNamed(bad), BatchError) << bad;
    }
}

} // namespace
} // namespace quarvel
