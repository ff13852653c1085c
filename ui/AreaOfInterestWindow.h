#pragma once

#include "core/RunSettings.h"
#include "ui/FourFieldWindow.h"

class QString;

namespace quarvel {

class AoiMap;

// "Set AOI": the area of interest as north, east, south and west edges in degrees, stored
// under "Subset".
class AreaOfInterestWindow : public FourFieldWindow {
    Q_OBJECT

public:
    explicit AreaOfInterestWindow(SettingsStore& store, QWidget* parent = nullptr);

    // The fields a window created now would hold: the stored area, or the initial texts.
    static FourFields startingFields(const SettingsStore& store);
    // Whether `fields` (north, east, south, west) give an area a run applies.
    static bool appliesArea(const FourFields& fields);

    // Shades on the map the tiles that the granules in `folder` and its subfolders name.
    void showTilesOf(const QString& folder);
    // Outlines on the map the tiles a run of `choice` keeps (AoiMap::setTileFilter); a tiles
    // text that names no tiles outlines none.
    void showKeptTiles(const GranuleChoice& choice);

private:
    // The map follows the fields: the area they hold, or none.
    void showAreaOnMap();
    void setAoi();
    void setNulls();

    AoiMap* map_ = nullptr;
};

} // namespace quarvel
