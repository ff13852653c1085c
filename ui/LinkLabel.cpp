/*
 * Emits clicked() only when the left button is released inside the label; dragging off cancels.
 */
#include "ui/LinkLabel.h"

#include <QMouseEvent>

namespace quarvel {

void LinkLabel::mouseReleaseEvent(QMouseEvent* event) {
    QLabel::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        emit clicked();
    }
}

} // namespace quarvel
