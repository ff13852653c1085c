/*
 * Lets the user set an area by typing four edges or by drawing on a map, and keeps the two in
 * step. Typed changes reach the map through fieldsChanged and showAreaOnMap, while a drawn area
 * comes back through areaDrawn and is written into the fields. The fields are the state that gets
 * stored; the map also shows the tiles found in a folder and those a run would keep. Field arrays
 * here run north, east, south, west, an order that the layout, the tab order and MapArea do not
 * share.
 */
#include "ui/AreaOfInterestWindow.h"

#include "core/BatchError.h"
#include "core/Defaults.h"
#include "core/engine/mrt/ParameterFile.h"
#include "core/plan/GranuleSelection.h"
#include "ui/AoiMap.h"
#include "ui/Controls.h"

#include <QDirIterator>

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>

namespace quarvel {

AreaOfInterestWindow::AreaOfInterestWindow(SettingsStore& store, QWidget* parent)
    : FourFieldWindow(store, keys::Subset, parent) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Set AOI"));

    const AreaOfInterest initial = InitialAreaOfInterest();
    QLabel* north = MakeLabel(this, "Label1", "North:");
    QLineEdit* txtNorth = MakeField(this, "txtNorth", initial.north.c_str());
    QLabel* west = MakeLabel(this, "Label2", "West:");
    QLineEdit* txtWest = MakeField(this, "txtWest", initial.west.c_str());
    QLineEdit* txtEast = MakeField(this, "txtEast", initial.east.c_str());
    QLabel* east = MakeLabel(this, "Label4", "East");
    QLabel* south = MakeLabel(this, "Label3", "South:");
    QLineEdit* txtSouth = MakeField(this, "txtSouth", initial.south.c_str());
    QPushButton* cmdSetNull = MakeButton(this, "cmdSetNull", "Set Nulls");
    QPushButton* cmdSetAOI = MakeButton(this, "cmdSetAOI", "Set AOI");
    QPushButton* cmdAOIclose = MakeButton(this, "cmdAOIclose", "Close");
    // This order fixes the index of each edge for the rest of the class: 0 north, 1 east, 2 south,
    // 3 west.
    setFields({txtNorth, txtEast, txtSouth, txtWest});

    // A compass: north above, west and east either side, south below.
    auto* grid = new QGridLayout;
    grid->addWidget(north, 0, 1, Qt::AlignRight);
    grid->addWidget(txtNorth, 0, 2, 1, 2);
    grid->addWidget(west, 1, 0);
    grid->addWidget(txtWest, 1, 1, 1, 2);
    grid->addWidget(txtEast, 1, 3, 1, 2);
    grid->addWidget(east, 1, 5);
    grid->addWidget(south, 2, 1, Qt::AlignRight);
    grid->addWidget(txtSouth, 2, 2, 1, 2);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(cmdSetNull);
    buttons->addWidget(cmdSetAOI);
    buttons->addWidget(cmdAOIclose);
    grid->addLayout(buttons, 3, 0, 1, 6);
    map_ = new AoiMap(this);
    grid->addWidget(map_, 4, 0, 1, 6);
    PinToTopLeft(this, grid);

    setTabOrder(txtNorth, txtEast);
    setTabOrder(txtEast, txtWest);
    setTabOrder(txtWest, txtSouth);
    setTabOrder(txtSouth, cmdSetAOI);
    setTabOrder(cmdSetAOI, cmdSetNull);
    setTabOrder(cmdSetNull, cmdAOIclose);

    // The fields were filled before the connection below exists, so the map needs this first call
    // to show them.
    showAreaOnMap();
    connect(this, &FourFieldWindow::fieldsChanged, this, &AreaOfInterestWindow::showAreaOnMap);
    connect(map_, &AoiMap::areaDrawn, this, [this](const MapArea& area) {
        // North, east, south, west: the stored order.
        const double edges[] = {area.north, area.east, area.south, area.west};
        for (std::size_t i = 0; i < 4; ++i) {
            // Up to ten significant digits without trailing zeros, so -123.45 is written as
            // "-123.45" and 10 as "10".
            setFieldText(i, QString::number(edges[i], 'g', 10));
        }
    });
    connect(cmdSetAOI, &QPushButton::clicked, this, &AreaOfInterestWindow::setAoi);
    connect(cmdSetNull, &QPushButton::clicked, this, &AreaOfInterestWindow::setNulls);
    connect(cmdAOIclose, &QPushButton::clicked, this, &AreaOfInterestWindow::leave);
    setEscapeButton(cmdAOIclose);
}

FourFields AreaOfInterestWindow::startingFields(const SettingsStore& store) {
    const AreaOfInterest initial = InitialAreaOfInterest();
    // The defaults go in first, and LoadFourFields then works on that same array.
    FourFields fields{initial.north, initial.east, initial.south, initial.west};
    LoadFourFields(store, keys::Subset, fields);
    return fields;
}

// Whether the four texts amount to an area at all; showAreaOnMap relies on this to decide between
// drawing one and clearing the map.
bool AreaOfInterestWindow::appliesArea(const FourFields& fields) {
    return HasWindow(CornersOf({fields[0], fields[1], fields[2], fields[3]}));
}

void AreaOfInterestWindow::showAreaOnMap() {
    const FourFields texts = fields();
    double edges[4] = {};
    for (std::size_t i = 0; i < 4; ++i) {
        bool number = false;
        // Spaces around a number are accepted. A single text that is not a number, such as a
        // half-typed "-", clears the area from the map until it can be read again.
        edges[i] = QString::fromStdString(texts[i]).trimmed().toDouble(&number);
        if (!number) {
            map_->setArea(std::nullopt);
            return;
        }
    }
    // MapArea lists north, west, south, east, hence the indices 0, 3, 2, 1: the fields 50, 10, 40,
    // -5 become north 50, west -5, south 40, east 10.
    map_->setArea(appliesArea(texts)
                      ? std::optional<MapArea>(MapArea{edges[0], edges[3], edges[2], edges[1]})
                      : std::nullopt);
}

void AreaOfInterestWindow::showTilesOf(const QString& folder) {
    // The granules lie in the folder's subfolders, or in the folder itself.
    QStringList names;
    if (folder.isEmpty()) {
        map_->setTiles({});
        return;
    }
    QDirIterator top(folder, QDir::Dirs | QDir::NoDotAndDotDot);
    // The folder itself and its direct subfolders are searched; neither iterator descends further.
    QStringList folders{folder};
    while (top.hasNext()) {
        folders << top.next();
    }
    for (const QString& each : folders) {
        QDirIterator files(each, {QStringLiteral("*.hdf"), QStringLiteral("*.HDF")}, QDir::Files);
        while (files.hasNext()) {
            files.next();
            names << files.fileName();
        }
    }
    map_->setTiles(TilesInNames(names));
}

void AreaOfInterestWindow::showKeptTiles(const GranuleChoice& choice) {
    // No value means no restriction by name, whereas an empty set lets no tile through. That is
    // why emplace comes before the parsing.
    std::optional<std::set<TileNumber>> named;
    if (!choice.tiles.empty()) {
        named.emplace();
        try {
            for (const Tile& tile : TilesNamed(choice.tiles)) {
                named->insert({tile.h, tile.v});
            }
        } catch (const BatchError&) {
            // Drops whatever was inserted, leaving an empty set and not an absent one, so
            // unreadable text outlines no tiles.
            named->clear(); // the run says what is wrong with the text
        }
    }
    map_->setTileFilter(std::move(named), choice.tilesFromArea);
}

void AreaOfInterestWindow::setAoi() {
    // Storing comes first, then the window is left.
    storeFields();
    leave();
}

void AreaOfInterestWindow::setNulls() {
    // North, south, west, east: the stored order is north, east, south, west.
    for (const std::size_t field : {0, 2, 3, 1}) {
        setFieldText(field, QStringLiteral("0"));
    }
    // Stores the zeros straight away but, unlike setAoi, does not leave the window.
    storeFields();
}

} // namespace quarvel
