#pragma once

#include "ui/FourFieldWindow.h"

namespace quarvel {

// "Set Albers Parameters": central meridian, the two standard parallels and false easting of
// the Albers output, stored under "AlbersParams".
class AlbersWindow : public FourFieldWindow {
    Q_OBJECT

public:
    explicit AlbersWindow(SettingsStore& store, QWidget* parent = nullptr);
};

} // namespace quarvel
