#pragma once

#include "core/RunSettings.h"
#include "settings/SettingsStore.h"

#include <QWidget>

class QCheckBox;
class QLineEdit;

namespace quarvel {

// The main window's choice of granules: the first and last acquisition dates (YYYY-MM-DD,
// each may be empty), the tiles ("h20v02,h21-22v02-03") and "Tiles from the area" in two
// compact lines, and the "Group by date" box, which the window places beside "Mosaic then
// Reproject". It shows the stored choice once told to restore it, and stores every change after;
// the run checks the texts.
class GranuleChoiceRow : public QWidget {
    Q_OBJECT

public:
    explicit GranuleChoiceRow(SettingsStore& store, QWidget* parent = nullptr);

    GranuleChoice choice() const;
    QCheckBox* groupByDateBox() const { return chkGroupByDate; }
    void restore();

signals:
    // The tiles or "Tiles from the area" changed: what the map shades as kept.
    void tilesChanged();

private:
    void store();

    SettingsStore& store_;
    bool restoring_ = false;
    QCheckBox* chkGroupByDate = nullptr;
    QLineEdit* txtFromDate = nullptr;
    QLineEdit* txtToDate = nullptr;
    QLineEdit* txtTiles = nullptr;
    QCheckBox* chkTilesFromArea = nullptr;
};

} // namespace quarvel
