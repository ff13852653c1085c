#pragma once

#include <QLabel>

namespace quarvel {

// A label that reacts to a click, as the main window's web address does.
class LinkLabel : public QLabel {
    Q_OBJECT

public:
    using QLabel::QLabel;

signals:
    void clicked();

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;
};

} // namespace quarvel
