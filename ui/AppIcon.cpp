#include "ui/AppIcon.h"

namespace quarvel {

QIcon AppIcon() {
    // PNGs rather than the SVG, so that no SVG plugin is needed to show it.
    QIcon icon;
    for (const int size : {16, 32, 48, 256}) {
        icon.addFile(QStringLiteral(":/icons/org.example.quarvel-%1.png").arg(size),
                     QSize(size, size));
    }
    return icon;
}

} // namespace quarvel
