#pragma once

#include "core/RunSettings.h"

#include <QWidget>

class QCheckBox;
class QComboBox;
class QLabel;

namespace quarvel {

class SettingsStore;

// The main window's row of the GDAL engine's quality step: the "Quality" list (none, good,
// good and marginal, or a rule typed into it), "Physical values", and the index list.
class QualityRow : public QWidget {
public:
    explicit QualityRow(QWidget* parent);

    // The choices as the row shows them; the program is left empty.
    QualityChoices choices() const;
    void load(const SettingsStore& store);
    void store(SettingsStore& store) const;

    QLabel* lblQuality = nullptr;
    QComboBox* cmbQuality = nullptr;
    QCheckBox* chkPhysical = nullptr;
    QLabel* lblIndex = nullptr;
    QComboBox* cmbIndex = nullptr;
};

} // namespace quarvel
