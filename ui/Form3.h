#pragma once

#include "FourFieldWindow.h"

namespace quarvel {

// "Set Albers Parameters": central meridian, the two standard parallels and false easting of
// the Albers output, stored under "AlbersParams".
class Form3 : public FourFieldWindow {
    Q_OBJECT

public:
    explicit Form3(SettingsStore& store, QWidget* parent = nullptr);
};

} // namespace quarvel
