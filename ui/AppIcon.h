#pragma once

#include <QIcon>

namespace quarvel {

// The program's icon (packaging/icons), at the sizes a title bar, a task bar and a launcher
// ask for; every window shows it.
QIcon AppIcon();

} // namespace quarvel
