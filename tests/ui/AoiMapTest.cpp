/*
 * Drives the area-of-interest window with simulated mouse, wheel and keyboard input and compares
 * what the map holds with the edge fields, the stored settings and the tile numbers expected.
 * Tests that need the window start the harness, with stored settings where they matter, and only
 * then open the dialog. toScreen turns longitude and latitude into the pixels to press, and Degree
 * turns pixel distances back into degrees. Pointer positions are whole pixels, so drawn or dragged
 * areas are checked within a tolerance or against the fields themselves. A stored area reads
 * north;east;south;west.
 */
#include "ui/AoiMap.h"
#include "UiTestSupport.h"
#include "ui/AreaOfInterestWindow.h"

#include "core/plan/GranuleSelection.h"
#include "settings/SettingsKeys.h"
#include "ui/MainWindow.h"

#include <QApplication>
#include <QCheckBox>
#include <QDir>
#include <QFile>
#include <QLabel>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>
#include <QWheelEvent>

using namespace quarvel;
using namespace quarvel::testing;

namespace {

// In the order of the "typed" column below, since one index walks both lists.
const char* const AoiFields[] = {"txtNorth", "txtEast", "txtSouth", "txtWest"};

// A field without a number ends the whole test program through qFatal: QVERIFY leaves its function
// without a value and so does not fit one that returns a double.
double Field(const QWidget* dialog, const char* name) {
    bool number = false;
    const double value = Find<QLineEdit>(dialog, name)->text().toDouble(&number);
    if (!number) {
        qFatal("%s does not hold a number", name);
    }
    return value;
}

} // namespace

// The map of the area-of-interest window: drawn and dragged areas reach the fields, typed
// fields move the area, and the folder's tiles are shaded from the granules' names.
class AoiMapTest : public QObject {
    Q_OBJECT

private:
    // Qt Test runs all the test functions on one object, so the harness outlives each of them; a
    // test that uses it calls start first.
    Harness h;
    // Needs a started harness, because it clicks a button of the main window and looks the dialog
    // up from there.
    AreaOfInterestWindow* openAoi() {
        h.click("cmdAOI");
        return DialogOf<AreaOfInterestWindow>(*h.window);
    }
    // What the map shows of one degree, in pixels.
    static double Degree(const AoiMap* map) {
        // Measured along the equator at the current zoom, so a value taken before a zoom does not
        // hold after it.
        return map->toScreen(1, 0).x() - map->toScreen(0, 0).x();
    }

private slots:
    void drawingSetsTheFourFields();
    void draggingMovesTheArea();
    // Qt Test runs the slot ending in _data first, then the test of the same name once for each
    // row it added.
    void typedFieldsMoveTheArea_data();
    void typedFieldsMoveTheArea();
    void aClickDrawsNothing();
    void wheelZoomsAroundThePointer();
    void tilesFromNames_data();
    void tilesFromNames();
    void theFoldersTilesAreShaded();
    void tileOutlinesFollowTheSinusoidalGrid();
    void keptTilesFollowTheGranuleRow_data();
    void keptTilesFollowTheGranuleRow();
    void keptTilesFollowADrawnArea();
    void theGranuleRowIsStoredAndRestored();
    void screenshot();
};

void AoiMapTest::drawingSetsTheFourFields() {
    h.start();
    AreaOfInterestWindow* aoi = openAoi();
    auto* map = Find<AoiMap>(aoi, "mapAOI");
    // toPoint rounds to whole pixels, so the corners pressed can lie up to half a pixel from the
    // degrees named here.
    const QPoint from = map->toScreen(10, 50).toPoint();
    const QPoint to = map->toScreen(30, 40).toPoint();
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    QTest::mouseMove(map, (from + to) / 2);
    QTest::mouseMove(map, to);
    QTest::mouseRelease(map, Qt::LeftButton, {}, to);

    // Within a pixel of where the pointer went.
    const double pixel = 1 / Degree(map);
    QVERIFY(std::abs(Field(aoi, "txtNorth") - 50) <= pixel);
    QVERIFY(std::abs(Field(aoi, "txtWest") - 10) <= pixel);
    QVERIFY(std::abs(Field(aoi, "txtSouth") - 40) <= pixel);
    QVERIFY(std::abs(Field(aoi, "txtEast") - 30) <= pixel);
    // The fields are what the run applies and what Set AOI stores.
    ClickButton(aoi, "cmdSetAOI");
    QCOMPARE(h.find<QLabel>("lblAOI")->text(), QStringLiteral("AOI status: yes"));
    // Three semicolons mean four values. The values themselves depend on the pixels hit, so only
    // their count is checked.
    QVERIFY(QString::fromStdString(h.stored(keys::Subset)).count(';') == 3);
}

void AoiMapTest::draggingMovesTheArea() {
    h.start({{keys::Subset, "50;30;40;10"}});
    AreaOfInterestWindow* aoi = openAoi();
    auto* map = Find<AoiMap>(aoi, "mapAOI");
    // The press at 20 east, 45 north lies inside the stored area (10 to 30 east, 40 to 50 north),
    // so it takes hold of that area instead of drawing a new one.
    const QPoint from = map->toScreen(20, 45).toPoint();
    const QPoint to = map->toScreen(40, 35).toPoint();
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    QTest::mouseMove(map, to);
    QTest::mouseRelease(map, Qt::LeftButton, {}, to);

    // Worked out from the rounded points, so that their rounding does not count as an error. It is
    // about 20 degrees, which takes the west edge from 10 to about 30.
    const double moved = (to.x() - from.x()) / Degree(map);
    QVERIFY(std::abs(Field(aoi, "txtWest") - (10 + moved)) < 0.02);
    QVERIFY(std::abs(Field(aoi, "txtEast") - (30 + moved)) < 0.02);
    // The height stays 10 degrees while the area goes south by about 10, which brings the north
    // edge from 50 to about 40.
    QVERIFY(std::abs((Field(aoi, "txtNorth") - Field(aoi, "txtSouth")) - 10) < 0.02);
    QVERIFY(Field(aoi, "txtNorth") < 45);
}

void AoiMapTest::typedFieldsMoveTheArea_data() {
    QTest::addColumn<QStringList>("typed"); // north, east, south, west
    QTest::addColumn<int>("rects");
    QTest::newRow("an area") << QStringList{"60", "40", "50", "30"} << 1;
    // West 170 is greater than east -170: the area is 20 degrees wide and is drawn as two pieces,
    // one at each side of the map.
    QTest::newRow("across the antimeridian") << QStringList{"10", "-170", "-10", "170"} << 2;
    QTest::newRow("zeros: no area") << QStringList{"0", "0", "0", "0"} << 0;
    // South and east hold other numbers here, yet zeros in north and west alone are enough for no
    // area.
    QTest::newRow("north and west zero: no area") << QStringList{"0", "40", "50", "0"} << 0;
    QTest::newRow("not a number: no area") << QStringList{"60", "east", "50", "30"} << 0;
}

void AoiMapTest::typedFieldsMoveTheArea() {
    QFETCH(QStringList, typed);
    QFETCH(int, rects);

    h.start();
    AreaOfInterestWindow* aoi = openAoi();
    auto* map = Find<AoiMap>(aoi, "mapAOI");
    for (int i = 0; i < 4; ++i) {
        TypeInto(aoi, AoiFields[i], typed[i]);
    }

    // Read only after the fourth field is typed; what the map draws while the fields are half
    // filled is not checked.
    const std::vector<QRectF> drawn = map->areaRects();
    QCOMPARE(static_cast<int>(drawn.size()), rects);
    if (rects == 1) {
        // toScreen takes longitude before latitude, so these are the north-west and south-east
        // corners.
        const QRectF expected = QRectF(map->toScreen(30, 60), map->toScreen(40, 50)).normalized();
        QCOMPARE(drawn.front(), expected);
    } else if (rects == 2) {
        // From the west edge to the antimeridian, and from it on to the east edge.
        QCOMPARE(drawn[0].left(), map->toScreen(170, 0).x());
        QCOMPARE(drawn[0].right(), map->toScreen(180, 0).x());
        QCOMPARE(drawn[1].left(), map->toScreen(-180, 0).x());
        QCOMPARE(drawn[1].right(), map->toScreen(-170, 0).x());
    }
}

void AoiMapTest::aClickDrawsNothing() {
    h.start({{keys::Subset, "50;30;40;10"}});
    AreaOfInterestWindow* aoi = openAoi();
    auto* map = Find<AoiMap>(aoi, "mapAOI");
    // Press and release fall on one point outside the stored area, which must neither start a new
    // area nor clear the old one.
    QTest::mouseClick(map, Qt::LeftButton, {}, map->toScreen(-100, -20).toPoint());
    QCOMPARE(Find<QLineEdit>(aoi, "txtNorth")->text(), QStringLiteral("50"));
    QCOMPARE(map->areaRects().size(), std::size_t{1});
}

void AoiMapTest::wheelZoomsAroundThePointer() {
    AoiMap map;
    map.show();
    const QPointF pointer = map.toScreen(20, 40);
    const double before = Degree(&map);
    // An angle of 120 is one notch of an ordinary wheel, turned away from the user, and must
    // enlarge the map by more than a fifth.
    QWheelEvent wheel(pointer, map.mapToGlobal(pointer), {}, {0, 120}, Qt::NoButton, {},
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(&map, &wheel);
    QVERIFY(Degree(&map) > before * 1.2);
    // The zoom changes what toScreen answers, but the degree under the pointer must stay on the
    // same pixel.
    const QPointF after = map.toScreen(20, 40);
    QVERIFY(std::abs(after.x() - pointer.x()) < 0.01 && std::abs(after.y() - pointer.y()) < 0.01);
}

void AoiMapTest::tilesFromNames_data() {
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QList<int>>("tiles"); // h, v pairs
    QTest::newRow("collection 6 name")
        << QStringList{"MOD09Q1.A2009001.h20v02.006.2015140090806.hdf"} << QList<int>{20, 2};
    // The tiles are expected once each and in ascending order, so h00v08 comes first although its
    // name is last.
    QTest::newRow("two tiles, one twice")
        << QStringList{"MOD13Q1.A2009001.h35v17.005.hdf", "MOD13Q1.A2009017.h35v17.005.hdf",
                       "MOD13Q1.A2009001.h00v08.005.hdf"}
        << QList<int>{0, 8, 35, 17};
    // The second name does hold a tile number but does not end in .hdf, so it counts for nothing.
    QTest::newRow("no tile in the name") << QStringList{"A1.hdf", "notes.h20v02"} << QList<int>{};
    // Columns run from 0 to 35 and rows from 0 to 17, so h36 and v18 are the first numbers
    // outside; h35v17 above is the last tile inside.
    QTest::newRow("off the grid") << QStringList{"M.A1.h36v02.hdf", "M.A1.h01v18.hdf"}
                                  << QList<int>{};
}

void AoiMapTest::tilesFromNames() {
    QFETCH(QStringList, names);
    QFETCH(QList<int>, tiles);
    QList<int> found;
    for (const TileNumber& tile : TilesInNames(names)) {
        found << tile.first << tile.second;
    }
    QCOMPARE(found, tiles);
}

void AoiMapTest::theFoldersTilesAreShaded() {
    QTemporaryDir temp;
    QDir(temp.path()).mkpath(QStringLiteral("2009-001"));
    QDir(temp.path()).mkpath(QStringLiteral("2009-009"));
    for (const char* name : {"2009-001/MOD09Q1.A2009001.h20v02.006.hdf",
                             "2009-009/MOD09Q1.A2009009.h21v03.006.hdf", "2009-009/notes.txt"}) {
        // Opening for writing creates an empty file, which is enough because the tile is taken
        // from the name.
        QFile(temp.filePath(QString::fromLatin1(name))).open(QIODevice::WriteOnly);
    }
    h.start();
    // Typed before the dialog is opened, so the test covers the tiles found on opening, in dated
    // folders one level below the source folder.
    h.type("txtSourceDir", temp.path() + QStringLiteral("/"));
    AreaOfInterestWindow* aoi = openAoi();
    const std::set<TileNumber> expected{{20, 2}, {21, 3}};
    QCOMPARE(Find<AoiMap>(aoi, "mapAOI")->tiles(), expected);
}

void AoiMapTest::tileOutlinesFollowTheSinusoidalGrid() {
    // h18v04: the tile east of the prime meridian, 40 to 50 degrees north.
    const QPolygonF tile = AoiMap::TileOutline({18, 4});
    const QRectF box = tile.boundingRect();
    // The outline is in degrees with y growing northwards, so the rectangle's top is the smaller
    // latitude. Row 4 runs from 90 - 40 = 50 down to 40.
    QVERIFY(std::abs(box.top() - 40) < 1e-6 && std::abs(box.bottom() - 50) < 1e-6);
    // Column 18 starts at the prime meridian. The box's right edge comes from the northern side,
    // about 15.6 degrees at 50 north against about 13.1 at 40 north.
    QVERIFY(std::abs(box.left()) < 1e-6);
    // At 50 degrees north a tile spans 10 / cos(50 degrees) degrees of longitude.
    QVERIFY(std::abs(box.right() - 10 / std::cos(50 * 3.14159265358979 / 180)) < 1e-3);
    // The corner tiles of the 36 x 18 grid hold no land of the sphere.
    QVERIFY(AoiMap::TileOutline({0, 0}).isEmpty());
    // Row 8 lies just north of the equator, where the sphere reaches the full width of the grid,
    // so even its first column has an outline.
    QVERIFY(!AoiMap::TileOutline({0, 8}).isEmpty());
}

using KeptTiles = std::optional<std::set<TileNumber>>;
// Lets Qt Test keep the type in a data column. No value means that no filter is set, while an
// empty set means a filter that keeps no tile.
Q_DECLARE_METATYPE(KeptTiles)

void AoiMapTest::keptTilesFollowTheGranuleRow_data() {
    QTest::addColumn<QString>("tiles");
    QTest::addColumn<bool>("fromArea");
    QTest::addColumn<KeptTiles>("kept");
    // The stored area, 44 to 46 north and 4 to 6 east, lies inside h18v04.
    QTest::newRow("no filter outlines nothing") << QString() << false << KeptTiles();
    QTest::newRow("a range of tiles") << QStringLiteral("h20-21v02") << false
                                      << KeptTiles(std::set<TileNumber>{{20, 2}, {21, 2}});
    QTest::newRow("the area's tiles")
        << QString() << true << KeptTiles(std::set<TileNumber>{{18, 4}});
    // Both filters apply together: h20v02 is named, but the area does not touch it, so only h18v04
    // is left.
    QTest::newRow("tiles named and touched")
        << QStringLiteral("h18v04, h20v02") << true << KeptTiles(std::set<TileNumber>{{18, 4}});
    // A text that names no valid tile must not be taken for no filter, hence the empty set and not
    // an absent one.
    QTest::newRow("a text naming no tile keeps none")
        << QStringLiteral("h99") << false << KeptTiles(std::set<TileNumber>{});
}

void AoiMapTest::keptTilesFollowTheGranuleRow() {
    QFETCH(QString, tiles);
    QFETCH(bool, fromArea);
    QFETCH(KeptTiles, kept);
    // North 46, east 6, south 44, west 4. Times the cosine of the latitude, 4 to 6 degrees east
    // become about 2.8 to 4.3, inside column 18, which covers 0 to 10.
    h.start({{keys::Subset, "46;6;44;4"}});
    QTest::keyClicks(h.find<QLineEdit>("txtTiles"), tiles);
    if (fromArea) {
        QTest::mouseClick(h.find<QCheckBox>("chkTilesFromArea"), Qt::LeftButton);
    }
    AreaOfInterestWindow* aoi = openAoi();
    QCOMPARE(Find<AoiMap>(aoi, "mapAOI")->keptTiles(), kept);
}

void AoiMapTest::keptTilesFollowADrawnArea() {
    h.start();
    QTest::mouseClick(h.find<QCheckBox>("chkTilesFromArea"), Qt::LeftButton);
    AreaOfInterestWindow* aoi = openAoi();
    auto* map = Find<AoiMap>(aoi, "mapAOI");
    // The box is ticked but there is nothing to touch, so the set is present and empty.
    QCOMPARE(map->keptTiles(), KeptTiles(std::set<TileNumber>{})); // no area yet
    const QPoint from = map->toScreen(20, 65).toPoint();
    const QPoint to = map->toScreen(30, 58).toPoint();
    QTest::mousePress(map, Qt::LeftButton, {}, from);
    QTest::mouseMove(map, to);
    QTest::mouseRelease(map, Qt::LeftButton, {}, to);
    // The tiles of the area drawn, as the run will take them from the fields it set.
    std::set<TileNumber> expected;
    // Taken from the fields and not from the degrees aimed at, since the pixels move the edges a
    // little. The order here is north, south, west, east, unlike that of the stored text.
    for (const Tile& tile : TilesTouching(Field(aoi, "txtNorth"), Field(aoi, "txtSouth"),
                                          Field(aoi, "txtWest"), Field(aoi, "txtEast"))) {
        expected.insert({tile.h, tile.v});
    }
    // Without this, an area that never reached the map could pass, with both sides empty as at the
    // start.
    QVERIFY(!expected.empty());
    QCOMPARE(map->keptTiles(), KeptTiles(expected));
}

void AoiMapTest::theGranuleRowIsStoredAndRestored() {
    h.start();
    QTest::mouseClick(h.find<QCheckBox>("chkGroupByDate"), Qt::LeftButton);
    QTest::keyClicks(h.find<QLineEdit>("txtFromDate"), QStringLiteral("2009-01-01"));
    QTest::keyClicks(h.find<QLineEdit>("txtToDate"), QStringLiteral("2009-03-31"));
    QTest::keyClicks(h.find<QLineEdit>("txtTiles"), QStringLiteral("h20v02"));
    QTest::mouseClick(h.find<QCheckBox>("chkTilesFromArea"), Qt::LeftButton);
    // Nothing is saved explicitly before this: each change must reach the settings by itself.
    QCOMPARE(h.stored(keys::GroupByDate), std::string("1"));
    QCOMPARE(h.stored(keys::FromDate), std::string("2009-01-01"));
    QCOMPARE(h.stored(keys::ToDate), std::string("2009-03-31"));
    QCOMPARE(h.stored(keys::Tiles), std::string("h20v02"));
    QCOMPARE(h.stored(keys::TilesFromArea), std::string("1"));

    // From here on the widgets belong to the new window, so they are looked up again.
    MainWindow& again = h.restart();
    QVERIFY(h.find<QCheckBox>("chkGroupByDate")->isChecked());
    QCOMPARE(h.text("txtFromDate"), QStringLiteral("2009-01-01"));
    QCOMPARE(h.text("txtToDate"), QStringLiteral("2009-03-31"));
    QCOMPARE(h.text("txtTiles"), QStringLiteral("h20v02"));
    QVERIFY(h.find<QCheckBox>("chkTilesFromArea")->isChecked());
    // The restored row must also reach the settings of a run, not just show in the window.
    const GranuleChoice run = again.runSettings().granules;
    QVERIFY(run.groupByDate && run.tilesFromArea);
    QCOMPARE(run.from + " " + run.to + " " + run.tiles,
             std::string("2009-01-01 2009-03-31 h20v02"));

    // Emptied fields are stored empty, and a cleared box as such.
    h.find<QLineEdit>("txtFromDate")->clear();
    QTest::mouseClick(h.find<QCheckBox>("chkGroupByDate"), Qt::LeftButton);
    QCOMPARE(h.stored(keys::FromDate), std::string());
    QCOMPARE(h.stored(keys::GroupByDate), std::string("0"));
}

// Under QUARVEL_SCREENSHOTS the window is saved as a picture for the manual.
void AoiMapTest::screenshot() {
    const QByteArray folder = qgetenv("QUARVEL_SCREENSHOTS");
    if (folder.isEmpty()) {
        // QSKIP leaves the function, so an ordinary run creates neither files nor a window here.
        QSKIP("QUARVEL_SCREENSHOTS not set");
    }
    QTemporaryDir temp;
    for (const char* tile : {"h20v02", "h20v03", "h21v02", "h21v03", "h19v03"}) {
        QFile(temp.filePath(QStringLiteral("MOD09Q1.A2009001.%1.006.hdf").arg(QLatin1String(tile))))
            .open(QIODevice::WriteOnly);
    }
    // With the tiles taken from the area, the picture shows the kept tiles' outlines besides the
    // shaded ones.
    h.start({{keys::Subset, "68;60;55;30"}, {keys::TilesFromArea, "1"}});
    h.type("txtSourceDir", temp.path() + QStringLiteral("/"));
    AreaOfInterestWindow* aoi = openAoi();
    // Runs the event loop briefly, so that pending layout and painting can happen before the
    // window is grabbed.
    QTest::qWait(50);
    // save answers false when the picture cannot be written, for instance into a folder that does
    // not exist, and the test then fails.
    QVERIFY(aoi->grab().save(QString::fromLocal8Bit(folder) + QStringLiteral("/aoi-window.png")));
}

// The test class is defined in this source and not in a header, so its moc output is included
// after it.
QTEST_MAIN(AoiMapTest)
#include "AoiMapTest.moc"
