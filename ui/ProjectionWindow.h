#pragma once

#include "core/RunSettings.h"
#include "settings/SettingsStore.h"

#include <QDialog>

class QLineEdit;

namespace quarvel {

// "Projection parameters": the latitude of origin and false northing (Albers, Lambert
// azimuthal), the UTM zone, the polar stereographic latitude of true scale and the GDAL
// engine's own CRS, as typed. OK stores them (Projection/*); a run reads them as the fields
// stand, whether or not the window was opened.
class ProjectionWindow : public QDialog {
    Q_OBJECT

public:
    explicit ProjectionWindow(SettingsStore& store, QWidget* parent = nullptr);
    // Reads the stored parameters into the fields.
    void load();
    ProjectionParameters parameters() const;

private:
    void accept() override;

    SettingsStore& store_;
    QLineEdit* txtLatitudeOfOrigin = nullptr;
    QLineEdit* txtFalseNorthing = nullptr;
    QLineEdit* txtUtmZone = nullptr;
    QLineEdit* txtTrueScale = nullptr;
    QLineEdit* txtCrs = nullptr;
};

} // namespace quarvel
