#pragma once

#include "ui/FourFieldWindow.h"

namespace quarvel {

// "Set AOI": the area of interest as north, east, south and west edges in degrees, stored
// under "Subset".
class AreaOfInterestWindow : public FourFieldWindow {
    Q_OBJECT

public:
    explicit AreaOfInterestWindow(SettingsStore& store, QWidget* parent = nullptr);

signals:
    // For the main window's AOI status label: true after "Set AOI", false after "Set Nulls".
    void aoiStatusChanged(bool set);

private:
    void setAoi();
    void setNulls();
};

} // namespace quarvel
